# Run by CPack on the staged files before it packs them. CPack 3.25 makes the
# staged folders with the umask's modes, whatever the install's default
# folder permissions, and packs them as they are: under umask 077 dpkg would
# then create /usr/share/bash-completion/completions and the like readable by
# root alone. Every staged folder gets mode 0755; files keep theirs.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(CHMOD "${folder}" PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
