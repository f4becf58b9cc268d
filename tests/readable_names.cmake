# Every case of a parameterised test prints as something a person can read:
# a type without a PrintTo would list as "N-byte object <...>", bytes that
# change from one link to the next.
# EMULATOR: what runs the binary in a cross build (empty elsewhere).
execute_process(COMMAND ${EMULATOR} ${BINARY} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed: ${status}")
endif()
string(REGEX MATCHALL "[^\n]*-byte object <[^\n]*" unreadable "${listing}")
if(unreadable)
  list(JOIN unreadable "\n  " lines)
  message(FATAL_ERROR "parameters shown as raw bytes (give their type a PrintTo):\n  ${lines}")
endif()
