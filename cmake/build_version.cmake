# The version that a build carries, so that a build of a later commit cannot
# pass for the release:
#
#   1.0.0                  the release itself (the commit tagged v1.0.0, or,
#                          without that tag, the commit that set
#                          project(VERSION 1.0.0)), and sources that are no
#                          git checkout (a tarball, an exported copy)
#   1.0.0+git.N.SHA        N commits after the release, SHA the commit's
#                          short name; both Debian and RPM order it after
#                          1.0.0 and before the next release
#   1.0.0+git.SHA          a checkout whose history does not reach the
#                          release (a shallow clone)
#
# Included by the top CMakeLists.txt after project(): sets
# TARNWICK_BUILD_VERSION, and TARNWICK_COMMIT_EPOCH to the time of the
# commit built (empty outside git), and makes configure run again when a
# commit is made or checked out. As a script it prints the version:
#
#   cmake -DSOURCE=folder -DRELEASE=1.0.0 [-DGIT=git] -P cmake/build_version.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)  # the policies of the project
endif()

# tarnwick_build_version(OUT SOURCE RELEASE GIT): the version of the sources
# in SOURCE, whose project(VERSION) is RELEASE, into OUT, and the time of
# their commit into OUT_epoch (both by the git program GIT, which may be
# empty).
function(tarnwick_build_version out source release git)
  set(${out} "${release}" PARENT_SCOPE)
  set(${out}_epoch "" PARENT_SCOPE)
  if(NOT git)
    return()
  endif()
  # The checkout must be SOURCE itself, not a repository that holds it.
  execute_process(COMMAND "${git}" -C "${source}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  file(REAL_PATH "${source}" source_path)
  file(REAL_PATH "${top}" top_path)
  if(NOT source_path STREQUAL top_path)
    return()
  endif()
  execute_process(COMMAND "${git}" -C "${source}" log -1 --format=%h%n%ct --abbrev=7 HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT head MATCHES "^([0-9a-f]+)\n([0-9]+)$")
    return()
  endif()
  set(sha "${CMAKE_MATCH_1}")
  set(${out}_epoch "${CMAKE_MATCH_2}" PARENT_SCOPE)

  # The release: its tag, else the last commit that changed how often the
  # project() line with this version stands in CMakeLists.txt.
  execute_process(COMMAND "${git}" -C "${source}" rev-parse -q --verify "refs/tags/v${release}^{commit}"
                  OUTPUT_VARIABLE release_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(tagged OFF)
  if(NOT release_commit STREQUAL "")
    set(tagged ON)
  else()
    string(REPLACE "." "\\." pattern "${release}")
    execute_process(COMMAND "${git}" -C "${source}" log -1 --format=%H --pickaxe-regex
                            "-Sproject\\([a-z]+ VERSION ${pattern}[ )]" HEAD -- CMakeLists.txt
                    OUTPUT_VARIABLE release_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(count "")
  # In a shallow clone the oldest commit there seems to add the project()
  # line: only a tag tells the release there.
  execute_process(COMMAND "${git}" -C "${source}" rev-parse --is-shallow-repository
                  OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(shallow STREQUAL "true" AND NOT tagged)
    set(release_commit "")
  endif()
  if(NOT release_commit STREQUAL "")
    execute_process(COMMAND "${git}" -C "${source}" rev-list --count "${release_commit}..HEAD"
                    OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(count "")
    endif()
  endif()
  if(count STREQUAL "0")
    return()
  elseif(count MATCHES "^[0-9]+$")
    set(${out} "${release}+git.${count}.${sha}" PARENT_SCOPE)
  else()
    set(${out} "${release}+git.${sha}" PARENT_SCOPE)
  endif()
endfunction()

# The files git changes when a commit is made or checked out: HEAD, and the
# branch it names, loose or packed. Configure runs again when one changes.
function(tarnwick_rerun_on_commit source git)
  set(files "")
  foreach(path HEAD packed-refs)
    execute_process(COMMAND "${git}" -C "${source}" rev-parse --path-format=absolute --git-path ${path}
                    OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    list(APPEND files "${file}")
  endforeach()
  execute_process(COMMAND "${git}" -C "${source}" symbolic-ref -q HEAD
                  OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT branch STREQUAL "")
    execute_process(COMMAND "${git}" -C "${source}" rev-parse --path-format=absolute --git-path "${branch}"
                    OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    list(APPEND files "${file}")
  endif()
  foreach(file IN LISTS files)
    if(NOT file STREQUAL "" AND EXISTS "${file}")
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT GIT)
    find_program(GIT git)
  endif()
  tarnwick_build_version(version "${SOURCE}" "${RELEASE}" "${GIT}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
else()
  find_package(Git QUIET)
  tarnwick_build_version(TARNWICK_BUILD_VERSION "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}"
                         "${GIT_EXECUTABLE}")
  set(TARNWICK_COMMIT_EPOCH "${TARNWICK_BUILD_VERSION_epoch}")
  if(TARNWICK_COMMIT_EPOCH)
    tarnwick_rerun_on_commit("${PROJECT_SOURCE_DIR}" "${GIT_EXECUTABLE}")
  endif()
  message(STATUS "Tarnwick ${TARNWICK_BUILD_VERSION}")
endif()
