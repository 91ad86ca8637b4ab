# Runs one scenario file with yzhost on the real module and checks its outcome.
#   cmake -DYZHOST=... -DLIB=... -DDIR=... -DSCRIPT=relative/name.yzs [-DYZHOST_ARGS=a;b] -P run_scenario.cmake
# A scenario passes when yzhost exits 0. One meant to fail declares its outcome in comment lines
# before its first working line (docs/scripting.md, "Scenario files as tests"):
#   # expect: exit 1
#   # expect: stderr fails.yzs:3: expect session ward_name
# "exit N" is the exit code; each "stderr TEXT" is text (the rest of the line, taken as written)
# that standard error must hold.
cmake_minimum_required(VERSION 3.25)
foreach(var YZHOST LIB DIR SCRIPT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_scenario.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND "${YZHOST}" ${YZHOST_ARGS} --lib "${LIB}" "${SCRIPT}"
  WORKING_DIRECTORY "${DIR}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")  # the steps, shown by ctest --output-on-failure

# The header, read line by line without CMake lists (a line may hold ';' or brackets).
file(READ "${DIR}/${SCRIPT}" rest)
set(want_exit 0)
set(problems "")
set(line_no 0)
while(NOT rest STREQUAL "")
  math(EXPR line_no "${line_no} + 1")
  string(FIND "${rest}" "\n" end)
  if(end EQUAL -1)
    set(line "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endif()
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^#")
    break()  # the header ends at the first working line
  endif()
  if(NOT line MATCHES "^#[ \t]*expect:")
    continue()
  endif()
  string(REGEX REPLACE "^#[ \t]*expect:[ \t]*" "" header "${line}")
  if(header MATCHES "^exit[ \t]+([0-9]+)$")
    set(want_exit ${CMAKE_MATCH_1})
  elseif(header MATCHES "^stderr[ \t]+")
    string(REGEX REPLACE "^stderr[ \t]+" "" text "${header}")
    string(FIND "${err}" "${text}" at)
    if(at EQUAL -1)
      string(APPEND problems "standard error lacks: ${text}\n")
    endif()
  else()
    message(FATAL_ERROR "${SCRIPT}:${line_no}: unknown header \"# expect: ${header}\" "
                        "(expected \"# expect: exit N\" or \"# expect: stderr TEXT\")")
  endif()
endwhile()

if(NOT rc STREQUAL "${want_exit}")
  string(APPEND problems "exit ${rc}, expected ${want_exit}\n")
endif()
if(err MATCHES "Sanitizer|runtime error:")
  string(APPEND problems "a sanitizer reported an error\n")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${SCRIPT}: ${problems}standard error:\n${err}")
endif()
