# Run by cpack twice for each package, so that the builder's umask does not
# reach into it (CPACK_PRE_BUILD_SCRIPTS and CPACK_POST_BUILD_SCRIPTS):
#
# - before the package is made, every folder of the staged install gets mode
#   0755: cmake makes them with the umask taken off, 0700 under umask 077,
#   and the packages would hand those modes to the installed system;
# - after a Debian package is made, each member of its ar archive has the
#   mode 0644 in its header, as dpkg-deb writes it: cpack takes the mode of
#   the file it wrote, which the umask decides too.
if(DEFINED CPACK_PACKAGE_FILES)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
      continue()
    endif()
    file(READ "${package}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
      message(FATAL_ERROR "${package} is no ar archive")
    endif()
    file(SIZE "${package}" size)
    set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar_member_mode")
    file(WRITE "${mode_file}" "100644  ")
    # Each member: a header of 60 bytes (the mode at 40, 8 bytes; the size at
    # 48, 10 bytes), its data, and a pad byte after data of odd length.
    set(header 8)
    while(header LESS size)
      file(READ "${package}" fields OFFSET ${header} LIMIT 60)
      string(SUBSTRING "${fields}" 40 8 mode)
      string(SUBSTRING "${fields}" 48 10 length)
      string(STRIP "${length}" length)
      if(NOT length MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${package}: no ar member header at byte ${header}")
      endif()
      if(NOT mode STREQUAL "100644  ")
        math(EXPR at "${header} + 40")
        execute_process(COMMAND dd "if=${mode_file}" "of=${package}" bs=1 seek=${at} count=8
                                conv=notrunc status=none
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR "dd could not set the mode of a member of ${package}")
        endif()
      endif()
      math(EXPR header "${header} + 60 + ${length} + ${length} % 2")
    endwhile()
  endforeach()
else()
  file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endif()
