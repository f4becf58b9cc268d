# The include check itself, on small trees of its own: one it must pass; one
# in which a library reaches another's private header (spelled either way),
# a public header includes a private one, and a library includes a header of
# a library it does not link; and one in which a library links one above it
# and a header lies in the folder of another library than its own.
#
# -DCHECK: include_graph.cmake; -DWORK: a scratch folder.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${WORK})

# A tree under ${WORK}/<name>/src of two libraries, lower and upper (upper
# links lower), with the given text of upper/upper.cc and lower/lower.h.
function(make_tree name upper_cc lower_h)
  set(src ${WORK}/${name}/src)
  file(WRITE ${src}/lower/lower.h "${lower_h}")
  file(WRITE ${src}/lower/lower.cc "#include \"lower/lower.h\"\n#include \"internal/secret.h\"\n")
  file(WRITE ${src}/lower/internal/secret.h "#pragma once\n")
  file(WRITE ${src}/upper/upper.h "#pragma once\n")
  file(WRITE ${src}/upper/upper.cc "${upper_cc}")
  file(WRITE ${WORK}/${name}/graph.cmake
       "set(tarnwick_targets lower upper)\n"
       "set(lower_files \"${src}/lower/lower.h;${src}/lower/lower.cc;${src}/lower/internal/secret.h\")\n"
       "set(lower_links \"\")\n"
       "set(upper_files \"${src}/upper/upper.h;${src}/upper/upper.cc\")\n"
       "set(upper_links \"lower\")\n")
endfunction()

function(run_check name result_variable output_variable)
  execute_process(COMMAND ${CMAKE_COMMAND} -DGRAPH=${WORK}/${name}/graph.cmake
                          -DSOURCE=${WORK}/${name}/src -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_variable} ${result} PARENT_SCOPE)
  set(${output_variable} "${out}${err}" PARENT_SCOPE)
endfunction()

make_tree(sound "#include \"lower/lower.h\"\n" "#pragma once\n")
run_check(sound result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check fails on a sound tree:\n${output}")
endif()

make_tree(broken
  "#include \"lower/lower.h\"\n#include \"internal/secret.h\"\n#include \"lower/internal/secret.h\"\n"
  "#pragma once\n#include \"internal/secret.h\"\n")
file(WRITE ${WORK}/broken/src/lower/lower.cc "#include \"upper/upper.h\"\n")
run_check(broken result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passes a broken tree:\n${output}")
endif()
set(expected
  "upper.cc includes \"internal/secret.h\", a private header of lower"
  "upper.cc includes \"lower/internal/secret.h\", a private header of lower"
  "lower.h, a public header, includes the private \"internal/secret.h\""
  "lower does not link upper, yet ${WORK}/broken/src/lower/lower.cc includes \"upper/upper.h\"")
foreach(problem IN LISTS expected)
  string(FIND "${output}" "${problem}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the check does not say: ${problem}\nIt says:\n${output}")
  endif()
endforeach()
make_tree(upside_down "#include \"lower/lower.h\"\n" "#pragma once\n")
set(src ${WORK}/upside_down/src)
file(WRITE ${src}/lower/lower.cc "#include \"upper/upper.h\"\n#include \"internal/secret.h\"\n")
file(WRITE ${src}/upper/stray.h "#pragma once\n")
file(APPEND ${WORK}/upside_down/graph.cmake
     "set(lower_files \"${src}/lower/lower.h;${src}/lower/lower.cc;${src}/lower/internal/secret.h;"
     "${src}/upper/stray.h\")\n"
     "set(lower_links \"upper\")\n"
     "set(upper_links \"\")\n")
file(WRITE ${src}/upper/upper.cc "#include \"upper/upper.h\"\n")
run_check(upside_down result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passes a tree upside down:\n${output}")
endif()
foreach(problem IN ITEMS "lower links upper, which stands above it"
                         "${src}/upper/stray.h lies in upper/ but belongs to lower")
  string(FIND "${output}" "${problem}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the check does not say: ${problem}\nIt says:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
message(STATUS "the include check passes the sound tree and names each fault of the others")
