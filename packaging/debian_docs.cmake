# The documents of a Debian package, made from the project's own (cmake -P,
# by the target package_docs):
#
#   copyright        the machine-readable form (DEP-5) of LICENSE
#   changelog.gz     CHANGELOG.md in the form of a Debian changelog, each
#                    release an entry, compressed as Debian wants it. It is
#                    the changelog of a native package (the version has no
#                    Debian revision), hence its name.
#   NEWS.Debian.gz   packaging/NEWS.md in the same form: what a user must know
#                    who upgrades, shown by apt-listchanges
#   source_date_epoch  the date of the latest release, in seconds since
#                    1970: the packages' file times where the sources are no
#                    git checkout (packaging/cpack_options.cmake)
#
# A build of a commit after the release (VERSION is not RELEASE) has the
# Unreleased section of each as its first entry, under VERSION, dated by
# SOURCE_DATE_EPOCH where it is set, else by EPOCH (the commit's time).
#
# Input: SOURCE (the source folder), OUT (the folder to write to), NAME,
# MAINTAINER ("Name <address>"), VERSION, RELEASE, EPOCH (may be empty) and
# GZIP (the gzip program; without it only the copyright file is made).
# VERSION and EPOCH may come instead from VERSION_FILE, a file that holds
# "VERSION EPOCH" (the build's stamp): a build's command line then stays the
# same from commit to commit, and a changed command is what would make the
# build tool remove the files made by the old one when configure runs again.
#
# Only strings are used, no CMake lists: the texts hold brackets and
# semicolons, which a list would take apart.
cmake_minimum_required(VERSION 3.20)  # the policies of the project, in a script too

if(DEFINED VERSION_FILE)
  file(READ "${VERSION_FILE}" stamp)
  if(NOT stamp MATCHES "^([^ \n]+) ([0-9]*)\n?$")
    message(FATAL_ERROR "${VERSION_FILE} holds no \"VERSION EPOCH\": '${stamp}'")
  endif()
  set(VERSION "${CMAKE_MATCH_1}")
  set(EPOCH "${CMAKE_MATCH_2}")
endif()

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
  math(EXPR epoch "${days} * 86400")
  rfc_time(text ${epoch})
  set(${out} "${text}" PARENT_SCOPE)
  set(${out}_epoch ${epoch} PARENT_SCOPE)
endfunction()

# The time EPOCH (seconds since 1970) as a changelog's trailer writes it, in
# UTC, into `out`.
function(rfc_time out epoch)
  math(EXPR days "${epoch} / 86400")
  math(EXPR seconds "${epoch} % 86400")
  # The civil date of a day count since 1970-01-01.
  math(EXPR z "${days} + 719468")
  math(EXPR era "${z} / 146097")
  math(EXPR doe "${z} - ${era} * 146097")
  math(EXPR yoe "(${doe} - ${doe} / 1460 + ${doe} / 36524 - ${doe} / 146096) / 365")
  math(EXPR doy "${doe} - (365 * ${yoe} + ${yoe} / 4 - ${yoe} / 100)")
  math(EXPR mp "(5 * ${doy} + 2) / 153")
  math(EXPR day "${doy} - (153 * ${mp} + 2) / 5 + 1")
  if(mp LESS 10)
    math(EXPR month "${mp} + 3")
  else()
    math(EXPR month "${mp} - 9")
  endif()
  math(EXPR year "${yoe} + ${era} * 400")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} + 1")
  endif()
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  math(EXPR hour "${seconds} / 3600")
  math(EXPR minute "${seconds} / 60 % 60")
  math(EXPR second "${seconds} % 60")
  foreach(part day hour minute second)
    if(${part} LESS 10)
      set(${part} "0${${part}}")
    endif()
  endforeach()
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} ${hour}:${minute}:${second} +0000"
      PARENT_SCOPE)
endfunction()

# --- changelog.gz and NEWS.Debian.gz ---------------------------------------
set(unreleased_trailer "")
if(NOT VERSION STREQUAL RELEASE)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch "${EPOCH}")
  endif()
  if(epoch MATCHES "^[0-9]+$")
    rfc_time(unreleased_trailer ${epoch})
  endif()
endif()

# The gathered paragraph or item, if any, appended to the entry.
macro(flush_item)
  if(NOT item STREQUAL "")
    wrap(entry "${item}" "${item_first}" "${item_rest}")
  endif()
  set(item "")
endmacro()

# The entry gathered, if any, appended to `log`. An empty one says that there
# is nothing of note in a changelog, and is left out of a NEWS file.
macro(close_entry)
  flush_item()
  if(entry_open)
    if(entry STREQUAL "" AND style STREQUAL "changelog")
      wrap(entry "Built from a commit after ${RELEASE}, with no change of note yet." "  * " "    ")
    endif()
    if(NOT entry STREQUAL "")
      if(NOT log STREQUAL "")
        string(APPEND log "\n")
      endif()
      string(APPEND log "${NAME} (${version}) unstable; urgency=medium\n\n"
                        "${entry}\n -- ${MAINTAINER}  ${trailer}\n")
    endif()
  endif()
  set(entry_open OFF)
  set(entry "")
endmacro()

# debian_log(OUT FILE STYLE): the Markdown FILE (## [version] - date headings,
# ### subheadings, paragraphs and "- " items) as a Debian changelog, into
# OUT, and the date of its latest release in seconds since 1970 into
# OUT_epoch. STYLE "changelog" writes a paragraph as a "* " item, "news" as a
# plain paragraph, as a NEWS.Debian file has them.
function(debian_log out file style)
  file(READ "${file}" markdown)
  string(APPEND markdown "\n")
  set(log "")
  set(entry "")         # the entry being gathered, without its heading
  set(entry_open OFF)   # inside an entry
  set(item "")          # the paragraph or list item being gathered
  set(item_first "")
  set(item_rest "")
  set(latest_epoch "")
  set(skipping OFF)     # in a section that is no entry
  while(NOT markdown STREQUAL "")
    string(FIND "${markdown}" "\n" end)
    string(SUBSTRING "${markdown}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${markdown}" ${next} -1 markdown)

    if(line MATCHES "^## \\[([^]]*)\\]( - ([0-9-]+))?")
      close_entry()
      set(version "${CMAKE_MATCH_1}")
      set(date "${CMAKE_MATCH_3}")
      set(skipping ON)
      if(NOT version STREQUAL "Unreleased")
        if(NOT date)
          message(FATAL_ERROR "${file}: release ${version} has no date")
        endif()
        rfc_date(trailer "${date}")
        if(latest_epoch STREQUAL "")
          set(latest_epoch ${trailer_epoch})
        endif()
        set(skipping OFF)
      elseif(NOT unreleased_trailer STREQUAL "")
        set(version "${VERSION}")
        set(trailer "${unreleased_trailer}")
        set(skipping OFF)
      endif()
      if(skipping)
        set(entry_open OFF)
      else()
        set(entry_open ON)
      endif()
    elseif(skipping OR NOT entry_open OR line MATCHES "^\\[[^]]*\\]: ")
      # before the first entry, in a section that is none, or a link target
    elseif(line MATCHES "^### (.*)")
      flush_item()
      string(APPEND entry "  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.*)")
      flush_item()
      set(item "${CMAKE_MATCH_1}")
      set(item_first "    - ")
      set(item_rest "      ")
    elseif(line STREQUAL "")
      flush_item()
    elseif(NOT item STREQUAL "")
      string(APPEND item " ${line}")
    elseif(style STREQUAL "news")
      if(NOT entry STREQUAL "")
        string(APPEND entry "\n")
      endif()
      set(item "${line}")
      set(item_first "  ")
      set(item_rest "  ")
    else()
      set(item "${line}")
      set(item_first "  * ")
      set(item_rest "    ")
    endif()
  endwhile()
  close_entry()
  if(latest_epoch STREQUAL "")
    message(FATAL_ERROR "${file} has no release (## [version] - date)")
  endif()
  set(${out} "${log}" PARENT_SCOPE)
  set(${out}_epoch ${latest_epoch} PARENT_SCOPE)
endfunction()

# write_compressed(NAME TEXT): TEXT into OUT/NAME.gz, compressed as Debian
# wants it (gzip -9, no name or time in it).
function(write_compressed name text)
  file(WRITE "${OUT}/${name}" "${text}")
  execute_process(COMMAND "${GZIP}" -9 -n -f "${name}" WORKING_DIRECTORY "${OUT}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} could not compress ${OUT}/${name}")
  endif()
endfunction()

debian_log(changelog "${SOURCE}/CHANGELOG.md" changelog)
file(WRITE "${OUT}/source_date_epoch" "${changelog_epoch}\n")
if(GZIP)
  write_compressed(changelog "${changelog}")
  debian_log(news "${SOURCE}/packaging/NEWS.md" news)
  write_compressed(NEWS.Debian "${news}")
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
