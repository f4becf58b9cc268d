# The two documents a Debian package must carry, made from the project's own
# (cmake -P, by the target package_docs):
#
#   copyright      the machine-readable form (DEP-5) of LICENSE
#   changelog.gz   CHANGELOG.md in the form of a Debian changelog, each
#                  release an entry, compressed as Debian wants it. It is
#                  the changelog of a native package (the version has no
#                  Debian revision), hence its name.
#   source_date_epoch  the date of the latest release, in seconds since
#                  1970: the packages' file times where the sources are no
#                  git checkout (packaging/cpack_options.cmake)
#
# Input: SOURCE (the source folder), OUT (the folder to write to), NAME,
# MAINTAINER ("Name <address>") and GZIP (the gzip program).
#
# Only strings are used, no CMake lists: the texts hold brackets and
# semicolons, which a list would take apart.

# text wrapped at 78 columns, the first line after `first`, the others after
# `rest`; appended to the variable named by `out`.
function(wrap out text first rest)
  set(result "${${out}}")
  set(prefix "${first}")
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  string(STRIP "${text}" text)
  while(NOT text STREQUAL "")
    string(LENGTH "${prefix}" used)
    math(EXPR room "78 - ${used}")
    string(LENGTH "${text}" length)
    if(length LESS_EQUAL room)
      string(APPEND result "${prefix}${text}\n")
      break()
    endif()
    # The last blank that leaves the line within the margin, else the first
    # blank at all (a word longer than the line stands alone).
    math(EXPR head_length "${room} + 1")
    string(SUBSTRING "${text}" 0 ${head_length} head)
    string(FIND "${head}" " " cut REVERSE)
    if(cut LESS 1)
      string(FIND "${text}" " " cut)
    endif()
    if(cut LESS 1)
      string(APPEND result "${prefix}${text}\n")
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${cut} line)
    math(EXPR next "${cut} + 1")
    string(SUBSTRING "${text}" ${next} -1 text)
    string(APPEND result "${prefix}${line}\n")
    set(prefix "${rest}")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The date YYYY-MM-DD as a changelog's trailer writes it (RFC 5322, midnight
# UTC), into `out`, and in seconds since 1970 into `out`_epoch.
function(rfc_date out date)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" valid "${date}")
  if(NOT valid)
    message(FATAL_ERROR "CHANGELOG.md: '${date}' is not a date YYYY-MM-DD")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  # Days since 1970-01-01 (a Thursday), by the civil calendar.
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(${out} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
  math(EXPR epoch "${days} * 86400")
  set(${out}_epoch ${epoch} PARENT_SCOPE)
endfunction()

# --- changelog.gz ---------------------------------------------------------
file(READ "${SOURCE}/CHANGELOG.md" markdown)
string(APPEND markdown "\n")
set(changelog "")
set(entry_open OFF)   # inside a release's section
set(item "")          # the paragraph or list item being gathered
set(item_first "")
set(item_rest "")
set(trailer "")

# Writes the gathered paragraph or item, if any.
macro(flush_item)
  if(NOT item STREQUAL "")
    wrap(changelog "${item}" "${item_first}" "${item_rest}")
  endif()
  set(item "")
endmacro()

macro(close_entry)
  flush_item()
  if(entry_open)
    string(APPEND changelog "\n -- ${MAINTAINER}  ${trailer}\n")
  endif()
  set(entry_open OFF)
endmacro()

set(releases 0)
set(skipping OFF)  # an [Unreleased] section has no version of its own
while(NOT markdown STREQUAL "")
  string(FIND "${markdown}" "\n" end)
  string(SUBSTRING "${markdown}" 0 ${end} line)
  math(EXPR next "${end} + 1")
  string(SUBSTRING "${markdown}" ${next} -1 markdown)

  if(line MATCHES "^## \\[([^]]*)\\]( - ([0-9-]+))?")
    close_entry()
    set(version "${CMAKE_MATCH_1}")
    set(skipping ON)
    if(NOT version STREQUAL "Unreleased")
      if(NOT CMAKE_MATCH_3)
        message(FATAL_ERROR "CHANGELOG.md: release ${version} has no date")
      endif()
      rfc_date(trailer "${CMAKE_MATCH_3}")
      if(releases GREATER 0)
        string(APPEND changelog "\n")
      else()
        set(latest_epoch ${trailer_epoch})
      endif()
      string(APPEND changelog "${NAME} (${version}) unstable; urgency=medium\n\n")
      math(EXPR releases "${releases} + 1")
      set(entry_open ON)
      set(skipping OFF)
    endif()
  elseif(skipping OR NOT entry_open OR line MATCHES "^\\[[^]]*\\]: ")
    # before the first release, in an unreleased section, or a link target
  elseif(line MATCHES "^### (.*)")
    flush_item()
    string(APPEND changelog "  * ${CMAKE_MATCH_1}:\n")
  elseif(line MATCHES "^- (.*)")
    flush_item()
    set(item "${CMAKE_MATCH_1}")
    set(item_first "    - ")
    set(item_rest "      ")
  elseif(line STREQUAL "")
    flush_item()
  elseif(NOT item STREQUAL "")
    string(APPEND item " ${line}")
  else()
    set(item "${line}")
    set(item_first "  * ")
    set(item_rest "    ")
  endif()
endwhile()
close_entry()
if(releases EQUAL 0)
  message(FATAL_ERROR "CHANGELOG.md has no release (## [version] - date)")
endif()
file(WRITE "${OUT}/changelog" "${changelog}")
file(WRITE "${OUT}/source_date_epoch" "${latest_epoch}\n")
execute_process(COMMAND "${GZIP}" -9 -n -f changelog WORKING_DIRECTORY "${OUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} could not compress ${OUT}/changelog")
endif()

# --- copyright ------------------------------------------------------------
file(READ "${SOURCE}/LICENSE" license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]*)\n")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...'")
endif()
set(holder "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" start)
if(start LESS 0 OR NOT license MATCHES "^MIT License")
  message(FATAL_ERROR "LICENSE is no longer the MIT license: write packaging/debian_docs.cmake anew")
endif()
string(SUBSTRING "${license}" ${start} -1 terms)
string(STRIP "${terms}" terms)
# In a field's text every line starts with a blank, an empty line is " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE "${OUT}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${NAME}
Upstream-Contact: ${MAINTAINER}

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
