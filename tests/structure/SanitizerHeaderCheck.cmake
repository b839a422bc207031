# The test sanitizer_header_check (cmake -P): the sanitizer header check (mx_add_sanitizer_header_check)
# of the fixture header fixtures/sanitizer/RowLookup.h must fail on its static_assert, which the
# sanitizers' flags keep GCC from evaluating; the fixture's ordinary unit (PLAIN, outside a sanitizer
# build) must compile, so that the failure is the flags' and not the fixture's.
# Variables: BUILD_DIR, CHECK (the check's target), PLAIN (the ordinary unit's target, or empty).
if(PLAIN)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PLAIN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The fixture does not compile with the ordinary flags:\n${output}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The sanitizer header check compiled a header that the sanitizer build cannot compile")
endif()
if(NOT output MATCHES "non-constant condition for static assertion")
  message(FATAL_ERROR "The sanitizer header check failed, but not on the fixture's static_assert:\n${output}")
endif()
message(STATUS "The sanitizer header check stops at the fixture's static_assert")
