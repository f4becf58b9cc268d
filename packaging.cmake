# Install rules and the packages (`make install`, `make package`): a Debian
# package, and an RPM package where rpmbuild is installed.

# A package is made from what is built already (`make package` builds the
# program, its man page and these documents first), not from a build of the
# whole tree with its tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(maintainer "The Tarnwick authors <authors@tarnwick.invalid>")
set(TARNWICK_MAINTAINER "${maintainer}"
    CACHE STRING "Maintainer of the packages, as \"Name <address>\"")
if(TARNWICK_MAINTAINER STREQUAL "The Tarnwick authors")  # the old default, without an address
  set(TARNWICK_MAINTAINER "${maintainer}" CACHE STRING "" FORCE)
endif()
if(NOT TARNWICK_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "TARNWICK_MAINTAINER is '${TARNWICK_MAINTAINER}': "
                      "give it as \"Name <address>\", as the packages need it")
endif()

# The copyright file (machine-readable) and the changelog of a Debian
# package, from LICENSE and CHANGELOG.md, in every install: they are the
# same texts in other words.
set(docs ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${docs})
if(TARNWICK_GZIP)  # found for the man page (man/)
  add_custom_command(
    OUTPUT ${docs}/copyright ${docs}/changelog.gz ${docs}/source_date_epoch
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${docs}
            -DNAME=${PROJECT_NAME} -DMAINTAINER=${TARNWICK_MAINTAINER} -DGZIP=${TARNWICK_GZIP}
            -P ${PROJECT_SOURCE_DIR}/packaging/debian_docs.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian_docs.cmake
            ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
    COMMENT "Making the copyright file and changelog.gz"
    VERBATIM)
  add_custom_target(package_docs ALL DEPENDS ${docs}/copyright ${docs}/changelog.gz)
  install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  add_custom_target(package_docs)
  tarnwick_missing("gzip (the changelog of the packages)" gzip gzip gzip)
endif()

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where bash-completion looks for a command's completion when it is first
# needed (its completionsdir, below the data folder of the prefix).
install(FILES packaging/tarnwick.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarnwick)

set(CPACK_GENERATOR DEB)
if(TARNWICK_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_MAINTAINER}")
if(TARNWICK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the libraries the binary uses
endif()
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
# The folders of the man pages and of bash-completion belong to the system,
# not to this package. The files are those of the Debian package, byte for
# byte: rpmbuild's own work on them after the install is left out (it strips
# the binary again and adds links of its build id, which are for a
# debug-information package), and their times are SOURCE_DATE_EPOCH too.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1
    /usr/share/bash-completion /usr/share/bash-completion/completions)
string(CONCAT CPACK_RPM_SPEC_MORE_DEFINE
       "%define __os_install_post %{nil}\n%define _build_id_links none\n"
       "%define clamp_mtime_to_source_date_epoch 1\n"
       "%define use_source_date_epoch_as_buildtime 1")
# The long description, below the summary line; CPack indents it as Debian
# wants.
set(CPACK_PACKAGE_DESCRIPTION
"Tarnwick copies the event lines of a TBBS 2.2m bulletin board's daily
activity log (the dayfile) to a new dayfile, in their order, and leaves out
the events of Ghost Task sessions. It shows its progress on an 80 x 25 text
screen, or writes it as a plain stream when standard output is not a
terminal, and tells a batch file by its exit code how the run went. The
input dayfile is never changed.")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

# The same sources make the same package: its files' times are those of the
# last commit (SOURCE_DATE_EPOCH, unless it is set already), read when cpack
# runs (packaging/cpack_options.cmake).
set(CPACK_TARNWICK_GIT "${GIT_EXECUTABLE}")
set(CPACK_TARNWICK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TARNWICK_DOCS_DIR ${docs})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)
include(CPack)

