# What `cmake --install` puts beneath its prefix (hankaku-cli, its manual
# pages in English and Japanese, its bash completion), and the Debian package
# that CPack makes of those files and the copyright and changelog files
# Debian asks for.
include(GNUInstallDirs)

# Folders of mode 0755 whatever the umask of the machine that builds, both
# for cmake --install and in the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_debian_docs.cmake
  ${PROJECT_SOURCE_DIR}/cmake/package_folder_modes.cmake)
# An Installed-Size that does not depend on the file system built on.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_installed_size.cmake)

set(hankaku_package hankaku-cli)
set(hankaku_maintainer "The hankaku developers <hankaku@example.org>")
set(hankaku_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${hankaku_package})
set(hankaku_package_dir ${PROJECT_BINARY_DIR}/package)

# The copyright file in Debian's machine-readable form, around LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE hankaku_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" hankaku_license "${hankaku_license}")
string(REGEX REPLACE "\n+$" "" hankaku_license "${hankaku_license}")
string(REPLACE "\n\n" "\n.\n" hankaku_license "${hankaku_license}")
string(REPLACE "\n" "\n " hankaku_license "${hankaku_license}")
# The changelog's date: the commit's time when SOURCE_DATE_EPOCH gives it,
# which string(TIMESTAMP) honours.
string(TIMESTAMP hankaku_release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${hankaku_package_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${hankaku_package_dir}/changelog @ONLY)

# The Japanese manual page with the break points groff needs in Japanese
# text, which it cannot find itself.
add_executable(japanese_line_breaks ${PROJECT_SOURCE_DIR}/packaging/japanese_line_breaks.cc
  ${PROJECT_SOURCE_DIR}/packaging/japanese_line_breaks_main.cc)
hankaku_target(japanese_line_breaks)
set(hankaku_japanese_page ${hankaku_package_dir}/ja/hankaku-cli.1)
add_custom_command(OUTPUT ${hankaku_japanese_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${hankaku_package_dir}/ja
  COMMAND japanese_line_breaks ${PROJECT_SOURCE_DIR}/docs/ja/hankaku-cli.1 ${hankaku_japanese_page}
  DEPENDS japanese_line_breaks ${PROJECT_SOURCE_DIR}/docs/ja/hankaku-cli.1
  VERBATIM)

# Debian keeps manual pages and changelogs gzipped; -n leaves the file's name
# and time out of the archive, so that it is the same on every build.
set(hankaku_gzipped)
function(hankaku_gzip source gzipped)
  get_filename_component(folder ${gzipped} DIRECTORY)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
    COMMAND gzip -9nf ${folder}/${name}
    DEPENDS ${source}
    VERBATIM)
  set(hankaku_gzipped ${hankaku_gzipped} ${gzipped} PARENT_SCOPE)
endfunction()
hankaku_gzip(${PROJECT_SOURCE_DIR}/docs/hankaku-cli.1 ${hankaku_package_dir}/gz/hankaku-cli.1.gz)
hankaku_gzip(${hankaku_package_dir}/changelog ${hankaku_package_dir}/gz/changelog.gz)
hankaku_gzip(${hankaku_japanese_page} ${hankaku_package_dir}/gz/ja/hankaku-cli.1.gz)
add_custom_target(hankaku_package_files ALL DEPENDS ${hankaku_gzipped})

install(TARGETS hankaku-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${hankaku_package_dir}/gz/hankaku-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${hankaku_package_dir}/gz/ja/hankaku-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cli/hankaku-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME hankaku-cli)
# The Debian files, staged by cmake/package_debian_docs.cmake.
set(CPACK_HANKAKU_DEBIAN_DOCS ${hankaku_package_dir}/copyright ${hankaku_package_dir}/gz/changelog.gz)
set(CPACK_HANKAKU_DOC_DIR ${hankaku_doc_dir})
# The prefix the .deb installs to, which CPack gives Debian packages anyway.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${hankaku_package})
set(CPACK_PACKAGE_VERSION ${HANKAKU_VERSION_TEXT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename files from full-width to half-width ASCII")
# The lines of the long description as Debian shows them, each under 80
# characters; CPack indents them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "hankaku-cli renames the files and folders beneath a folder whose names\n"
  "hold full-width ASCII forms (U+FF01..U+FF5D) or the ideographic space, as\n"
  "Japanese input methods type them, to their half-width forms. Characters\n"
  "that would become path syntax, wildcards or shell metacharacters stay\n"
  "full-width. A taken name is never replaced, links are never followed, and\n"
  "a dry run shows what would change.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${hankaku_maintainer})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
