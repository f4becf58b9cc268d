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
if(NOT TARNWICK_HOMEPAGE MATCHES "^https?://[^ <>\"]+$")
  message(FATAL_ERROR "TARNWICK_HOMEPAGE is '${TARNWICK_HOMEPAGE}': give it as a URL, https://...")
endif()

# The copyright file (machine-readable), the changelog and the NEWS file of
# a Debian package, from LICENSE, CHANGELOG.md and packaging/NEWS.md, in
# every install: they are the same texts in other words. The licence is
# installed once, as the copyright file. A build after the release has the
# unreleased changes as the first entry of its changelog, under its version:
# the stamp file, which the script reads the version from, makes them again
# when the version changes.
set(docs ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${docs})
file(WRITE ${docs}/build_version.new "${TARNWICK_BUILD_VERSION} ${TARNWICK_COMMIT_EPOCH}\n")
configure_file(${docs}/build_version.new ${docs}/build_version COPYONLY)
set(doc_outputs ${docs}/copyright ${docs}/source_date_epoch)
if(TARNWICK_GZIP)  # found for the man page (man/)
  list(APPEND doc_outputs ${docs}/changelog.gz ${docs}/NEWS.Debian.gz)
else()
  set(TARNWICK_GZIP "")
  tarnwick_missing("gzip (the changelog and NEWS file of the packages)" gzip gzip gzip)
endif()
add_custom_command(
  OUTPUT ${doc_outputs}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${docs}
          -DNAME=${PROJECT_NAME} -DMAINTAINER=${TARNWICK_MAINTAINER}
          -DVERSION_FILE=${docs}/build_version -DRELEASE=${PROJECT_VERSION} -DGZIP=${TARNWICK_GZIP}
          -P ${PROJECT_SOURCE_DIR}/packaging/debian_docs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian_docs.cmake ${docs}/build_version
          ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/NEWS.md
          ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making the copyright file, changelog.gz and NEWS.Debian.gz"
  VERBATIM)
list(REMOVE_ITEM doc_outputs ${docs}/source_date_epoch)
add_custom_target(package_docs ALL DEPENDS ${doc_outputs})
install(FILES ${doc_outputs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The README of the doc folder is the user's (the developer's README.md stays
# with the sources), short enough to stand uncompressed. The examples: the
# sample dayfile and its output, the nightly job and its systemd units.
configure_file(packaging/README.in ${docs}/README @ONLY)
install(FILES ${docs}/README DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/DAYFILE.LST examples/DAYFILE.OUT examples/tarnwick-nightly@.service
              examples/tarnwick-nightly@.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS examples/tarnwick-nightly DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Where bash-completion looks for a command's completion when it is first
# needed (its completionsdir, below the data folder of the prefix).
install(FILES packaging/tarnwick.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarnwick)

set(CPACK_GENERATOR DEB)
if(TARNWICK_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${TARNWICK_BUILD_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TARNWICK_HOMEPAGE}")  # Homepage, and the RPM's URL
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
# The bash completion is read by bash-completion only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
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
# The host name of the build is not recorded: the RPM of the same sources is
# the same on any machine. The Packager is the maintainer, and the bash
# completion's need is a weak dependency, as in the .deb (the header of
# the RPM's build file takes these tags here, which CPack has no variables
# for).
string(CONCAT CPACK_RPM_SPEC_MORE_DEFINE
       "%define __os_install_post %{nil}\n%define _build_id_links none\n"
       "%define clamp_mtime_to_source_date_epoch 1\n"
       "%define use_source_date_epoch_as_buildtime 1\n"
       "%define _buildhost reproducible\n"
       "Packager: ${TARNWICK_MAINTAINER}\n"
       "Recommends: bash-completion")
# The copyright file, the licence's text, is marked as the licence where it
# stands (rpm -qL), so that both packages carry the same files.
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/tarnwick/copyright")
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
# Nor does the builder's umask reach the packages: their folders and the
# members of the .deb get the usual modes.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack_modes.cmake)
include(CPack)

