# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
#
# The files in a package get the time of the last commit of the sources,
# SOURCE_DATE_EPOCH, so that the same sources make the same package: that of
# the environment where it is set, else the last commit's, else (sources that
# are no git checkout) the date of the latest release in CHANGELOG.md.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "")
  if(CPACK_TARNWICK_GIT)
    execute_process(COMMAND "${CPACK_TARNWICK_GIT}" -C "${CPACK_TARNWICK_SOURCE_DIR}"
                            log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$" AND EXISTS "${CPACK_TARNWICK_DOCS_DIR}/source_date_epoch")
    file(STRINGS "${CPACK_TARNWICK_DOCS_DIR}/source_date_epoch" epoch LIMIT_COUNT 1)
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
