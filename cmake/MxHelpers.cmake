# Small helpers shared by every folder's build file.

# Registers VTK's object factories (rendering back ends and the like) for a target that uses VTK.
function(mx_vtk_autoinit target)
  vtk_module_autoinit(TARGETS ${target} MODULES ${VTK_LIBRARIES})
endfunction()

# mx_add_gtest(NAME <name> LABEL <label> SOURCES <files...> [LIBS <libs...>] [QT_FREE] [TIMEOUT <s>])
# Builds the test program test_<name> and registers it with ctest under the layer's label.
# Test programs use the shared harness (QApplication, virtual clock, scripted alerts, temporary
# home, config and database folders); QT_FREE programs use GoogleTest's plain main instead.
function(mx_add_gtest)
  cmake_parse_arguments(T "QT_FREE" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_NAME OR NOT T_LABEL)
    message(FATAL_ERROR "mx_add_gtest needs NAME and LABEL")
  endif()
  set(exe test_${T_NAME})
  add_executable(${exe} ${T_SOURCES})
  if(T_QT_FREE)
    target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  else()
    target_link_libraries(${exe} PRIVATE mx_testmain GTest::gmock ${T_LIBS})
  endif()
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  mx_vtk_autoinit(${exe})
  add_test(NAME ${T_NAME} COMMAND ${exe})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(env "MX_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "MX_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(MX_SANITIZE)
    # Full stacks for leak reports, so that the suppressions of Qt's own leaks match by library.
    list(APPEND env "ASAN_OPTIONS=fast_unwind_on_malloc=0:detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# mx_add_bench(NAME <name> SOURCES <files...> [LIBS <libs...>])
# Builds the Google Benchmark program bench_<name>; `./run bench` builds and runs every one.
# Benchmarks stay out of the default build so that `./run test` does not compile them.
function(mx_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(exe bench_${B_NAME})
  add_executable(${exe} EXCLUDE_FROM_ALL ${B_SOURCES})
  add_dependencies(benchmarks ${exe})
  target_link_libraries(${exe} PRIVATE benchmark::benchmark ${B_LIBS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  mx_vtk_autoinit(${exe})
endfunction()

# mx_add_header_check(<target> <folder> [<header names...>])
# Checks that every header of <folder> (relative to the source root, for example host/view2d), or
# only the named ones, compiles on its own with the usage requirements of <target>: one generated
# translation unit per header includes it twice (the second include catches a missing
# #pragma once). The units are compiled in the object library <target>_headers (for a further
# folder of the same target: <target>_headers_<folder>), part of the default build; nothing is
# linked.
function(mx_add_header_check target folder)
  if(ARGN)
    set(headers)
    foreach(name ${ARGN})
      list(APPEND headers ${folder}/${name})
    endforeach()
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endif()
  if(NOT headers)
    return()
  endif()
  set(sources)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER ${header} unit)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${target}/${unit}.cpp)
    # Written only when the text changes, so that a new configure run recompiles nothing.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  set(check ${target}_headers)
  if(TARGET ${check})
    string(MAKE_C_IDENTIFIER ${folder} folder_id)
    set(check ${target}_headers_${folder_id})
  endif()
  add_library(${check} OBJECT ${sources})
  target_link_libraries(${check} PRIVATE ${target})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
