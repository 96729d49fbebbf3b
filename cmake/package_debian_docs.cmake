# Run by CPack on the staged files before it packs them: the copyright and
# changelog files Debian asks of a package go into the .deb alone, so that
# `cmake --install` puts no Debian file beneath another prefix. file(COPY),
# since file(INSTALL) would put DESTDIR, which CPack sets, before the path.
file(COPY ${CPACK_HANKAKU_DEBIAN_DOCS}
  DESTINATION "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_HANKAKU_DOC_DIR}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
