# The include graph of the program's code is its link graph. A header belongs
# to the target that lists it (src/CMakeLists.txt); every file of a target
# includes, beside the system's headers, only headers of its own target and of the
# targets it links, and a target links no target whose headers it does not
# include. Every file under src/ belongs to exactly one target.
#
# The targets are listed bottom up: a target links only targets listed
# before it, so that no library includes from one above it. A library is its
# folder: a file in src/<folder>/ belongs to the target named <folder> or
# ending in _<folder> (tarnwick_console for src/console/).
#
# A header in a folder's internal/ is private to its target: it is included
# as "internal/<name>.h", by files of that target only, and never by one of
# the target's public headers (whoever includes that would reach it too).
#
# -DGRAPH: the targets' files and links as the build has them
# (library_graph.cmake); -DSOURCE: the src/ folder.
cmake_minimum_required(VERSION 3.20)
include(${GRAPH})  # tarnwick_targets, <target>_files, <target>_links

set(problems "")

# Which target lists each file, and each header by the name it is included
# by, its last two path components ("run/dayfile_reader.h", and
# "internal/errno_map.h" for a private one). Parallel lists, so that any path
# can be a key.
set(files "")
set(file_owners "")
set(headers "")
set(header_owners "")
foreach(target IN LISTS tarnwick_targets)
  foreach(file IN LISTS ${target}_files)
    list(FIND files "${file}" index)
    if(index GREATER_EQUAL 0)
      list(GET file_owners ${index} other)
      list(APPEND problems "${file} is listed by ${other} and by ${target}")
    endif()
    list(APPEND files "${file}")
    list(APPEND file_owners ${target})
    if(file MATCHES "/([^/]+/[^/]+\\.h)$")
      if(CMAKE_MATCH_1 IN_LIST headers)
        list(APPEND problems "two headers are included as \"${CMAKE_MATCH_1}\"")
      endif()
      list(APPEND headers "${CMAKE_MATCH_1}")
      list(APPEND header_owners ${target})
    endif()
  endforeach()
endforeach()

foreach(target IN LISTS tarnwick_targets)
  foreach(file IN LISTS ${target}_files)
    string(FIND "${file}" "${SOURCE}/" at)
    if(NOT at EQUAL 0)
      continue()  # a generated file
    endif()
    file(RELATIVE_PATH relative ${SOURCE} ${file})
    if(relative MATCHES "^([^/]+)/")
      set(folder ${CMAKE_MATCH_1})
      if(NOT target STREQUAL folder AND NOT target MATCHES "_${folder}$")
        list(APPEND problems "${file} lies in ${folder}/ but belongs to ${target}")
      endif()
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE source_files ${SOURCE}/*.cc ${SOURCE}/*.h)
foreach(file IN LISTS source_files)
  if(NOT file IN_LIST files)
    list(APPEND problems "${file} belongs to no target")
  endif()
endforeach()

set(picture "")
foreach(target IN LISTS tarnwick_targets)
  set(included "")
  foreach(file IN LISTS ${target}_files)
    set(public_header FALSE)
    if(file MATCHES "\\.h$" AND NOT file MATCHES "/internal/[^/]+$")
      set(public_header TRUE)
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1;\\2"
             parts "${line}")
      list(GET parts 0 delimiter)
      list(GET parts 1 header)
      if(header MATCHES "(^|/)internal/([^/]+)$")
        # A private header, however it is spelled.
        set(private "internal/${CMAKE_MATCH_2}")
        list(FIND headers "${private}" index)
        if(index GREATER_EQUAL 0)
          list(GET header_owners ${index} owner)
          if(NOT owner STREQUAL target)
            list(APPEND problems "${file} includes \"${header}\", a private header of ${owner}")
          elseif(NOT header STREQUAL private)
            list(APPEND problems "${file} includes \"${header}\": a private header is \"${private}\"")
          elseif(public_header)
            list(APPEND problems "${file}, a public header, includes the private \"${header}\"")
          endif()
          continue()
        endif()
      endif()
      list(FIND headers "${header}" index)
      if(index LESS 0)
        if(delimiter STREQUAL "\"")
          list(APPEND problems "${file} includes \"${header}\", a header of no target")
        endif()
        continue()  # <...>: the system's and the standard library's
      endif()
      list(GET header_owners ${index} owner)
      if(NOT owner STREQUAL target)
        list(APPEND included ${owner})
        list(APPEND reached_${target}_${owner} "${file} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES included)

  set(linked "")
  list(FIND tarnwick_targets ${target} level)
  foreach(link IN LISTS ${target}_links)
    list(FIND tarnwick_targets "${link}" link_level)
    if(link_level GREATER_EQUAL 0)
      list(APPEND linked ${link})
      if(link_level GREATER level)
        list(APPEND problems "${target} links ${link}, which stands above it")
      endif()
    endif()
  endforeach()

  foreach(owner IN LISTS included)
    if(NOT owner IN_LIST linked)
      list(JOIN reached_${target}_${owner} ", " where)
      list(APPEND problems "${target} does not link ${owner}, yet ${where}")
    endif()
  endforeach()
  foreach(link IN LISTS linked)
    if(NOT link IN_LIST included)
      list(APPEND problems "${target} links ${link} but includes none of its headers")
    endif()
  endforeach()
  list(SORT linked)
  list(JOIN linked " " linked_text)
  string(APPEND picture "  ${target} -> ${linked_text}\n")
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the include graph is not the link graph:\n  ${text}")
endif()
message(STATUS "include graph = link graph:\n${picture}")
