# Small helpers shared by every folder's build file.

# Registers VTK's object factories (rendering back ends and the like) for a target that uses VTK.
function(mx_vtk_autoinit target)
  vtk_module_autoinit(TARGETS ${target} MODULES ${VTK_LIBRARIES})
endfunction()

# mx_add_test_pch(KIND <kind> HEADERS <headers...>)
# Precompiles the headers once for every test program of a kind (see mx_add_gtest). The header is
# built by a small program, mx_pch_<kind>, with the usage requirements of the kind, so that the
# flags of the test programs match it; the test programs reuse it. Kinds: free (the Qt-free
# programs: GoogleTest), qt (the programs on the Qt harness: GoogleTest and Qt), gui (the programs
# on the harness without widgets: the tests of a feature's logic).
function(mx_add_test_pch)
  cmake_parse_arguments(P "" "KIND" "HEADERS" ${ARGN})
  set(usage mx_pch_${P_KIND}_usage)
  add_library(${usage} INTERFACE)
  if(P_KIND STREQUAL "free")
    target_link_libraries(${usage} INTERFACE GTest::gtest)
  elseif(P_KIND STREQUAL "qt")
    target_link_libraries(${usage} INTERFACE mx_testmain)
  elseif(P_KIND STREQUAL "gui")
    target_link_libraries(${usage} INTERFACE mx_testmain_gui)
  else()
    message(FATAL_ERROR "mx_add_test_pch: unknown kind ${P_KIND}")
  endif()
  set(exe mx_pch_${P_KIND})
  add_executable(${exe} ${CMAKE_SOURCE_DIR}/tests/support/PchAnchor.cpp)
  target_link_libraries(${exe} PRIVATE ${usage})
  target_precompile_headers(${exe} PRIVATE ${P_HEADERS})
  mx_test_code_flags(${exe})
  mx_vtk_autoinit(${exe})
endfunction()

# The test programs' own code is compiled without optimisation: it is mostly assertions and
# fixtures, which the optimiser makes no faster to run but several times slower to compile, while
# the code under test (the libraries, the test support libraries) keeps the build type's level.
# The precompiled headers get the same flag, since a header precompiled at another level is not
# used (the __OPTIMIZE__ macro differs).
function(mx_test_code_flags target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()

# mx_add_test_program(<exe> SOURCES <files...> [LIBS <libs...>] [QT_FREE|WIDGETS_FREE] [PCH <kind>|NONE])
# Builds the test program <exe> (in <build>/tests). Test programs use the shared harness
# (QApplication, virtual clock, scripted alerts, temporary home, config and database folders);
# WIDGETS_FREE programs (the tests of a feature's logic) the same harness on a QGuiApplication;
# QT_FREE programs use GoogleTest's plain main instead. Every program reuses the precompiled
# header of its kind (see mx_add_test_pch): free for QT_FREE programs, gui for WIDGETS_FREE ones,
# qt for the others; PCH NONE for a program whose flags differ from its kind's.
function(mx_add_test_program exe)
  cmake_parse_arguments(T "QT_FREE;WIDGETS_FREE" "PCH" "SOURCES;LIBS" ${ARGN})
  if(NOT T_PCH)
    if(T_QT_FREE)
      set(T_PCH free)
    elseif(T_WIDGETS_FREE)
      set(T_PCH gui)
    else()
      set(T_PCH qt)
    endif()
  endif()
  add_executable(${exe} ${T_SOURCES})
  if(T_QT_FREE)
    target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  elseif(T_WIDGETS_FREE)
    target_link_libraries(${exe} PRIVATE mx_testmain_gui GTest::gmock ${T_LIBS})
  else()
    target_link_libraries(${exe} PRIVATE mx_testmain GTest::gmock ${T_LIBS})
  endif()
  if(NOT T_PCH STREQUAL "NONE" AND TARGET mx_pch_${T_PCH})
    target_link_libraries(${exe} PRIVATE mx_pch_${T_PCH}_usage)
    target_precompile_headers(${exe} REUSE_FROM mx_pch_${T_PCH})
  endif()
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  mx_test_code_flags(${exe})
  mx_vtk_autoinit(${exe})
endfunction()

# mx_add_test_entry(NAME <name> LABEL <label> COMMAND <program> [<arguments...>] [TIMEOUT <s>])
# Registers a ctest entry under the layer's label, with the environment every test gets (the
# source and build folders; the sanitizers' options in a sanitizer build). The time-out is a last
# resort against a hung program, never a speed limit: the tests run on a busy shared machine (and
# several times slower under the sanitizers), and their own waits end on completion, with a guard
# of minutes (tests/support/Waits.h). By default 30 minutes, an hour in a sanitizer build.
function(mx_add_test_entry)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT T_NAME OR NOT T_LABEL OR NOT T_COMMAND)
    message(FATAL_ERROR "mx_add_test_entry needs NAME, LABEL and COMMAND")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1800)
    if(MX_SANITIZE)
      set(T_TIMEOUT 3600)
    endif()
  endif()
  set(env "MX_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "MX_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(MX_SANITIZE)
    # The fast (frame-pointer) unwinder on every allocation: the slow one takes a lock of the
    # system unwinder that Mesa's rendering threads also take, and rendering tests then hang. The
    # leak suppressions (tests/support/lsan.supp) name the frame nearest to the allocation.
    list(APPEND env "ASAN_OPTIONS=fast_unwind_on_malloc=1:detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# mx_add_gtest(NAME <name> LABEL <label> SOURCES <files...> [LIBS <libs...>] [QT_FREE] [TIMEOUT <s>]
#              [PCH <kind>|NONE])
# A test program of its own, test_<name> (mx_add_test_program), run whole by the ctest entry
# <name> under the layer's label. For the programs that are not one of a test folder's (the
# structure test, the generators' tests, the host application's test).
function(mx_add_gtest)
  cmake_parse_arguments(T "QT_FREE" "NAME;LABEL;TIMEOUT;PCH" "SOURCES;LIBS" ${ARGN})
  if(NOT T_NAME OR NOT T_LABEL)
    message(FATAL_ERROR "mx_add_gtest needs NAME and LABEL")
  endif()
  set(options)
  if(T_QT_FREE)
    list(APPEND options QT_FREE)
  endif()
  if(T_PCH)
    list(APPEND options PCH ${T_PCH})
  endif()
  mx_add_test_program(test_${T_NAME} ${options} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  mx_add_test_entry(NAME ${T_NAME} LABEL ${T_LABEL} TIMEOUT "${T_TIMEOUT}" COMMAND test_${T_NAME})
endfunction()

# The number of test files compiled together in one translation unit of a test folder's program.
# Most of what a test file compiles is the headers it includes (tens of thousands of lines for a
# few hundred of its own): a batch parses them once for all its files.
set(MX_TEST_UNITY_BATCH 8 CACHE STRING "Test files per translation unit of a test folder's program")

# mx_add_test_folder(PREFIX <prefix> LABEL <label> [QT_FREE|WIDGETS_FREE] [LIBS <libs...>])
# One test program per test folder, test_<prefix>, built from every <Topic>Test.cpp file of the
# calling folder as a unity build (MX_TEST_UNITY_BATCH files per translation unit), with the
# libraries given; and one ctest entry per file, <prefix>_<topic> under the label, which runs the
# program on that file's test suites only (--gtest_filter; the suites are read from the file when
# the build is configured). Each file's tests thus run in a process of their own, as they would in
# a program of their own (the plug-in's singleton and load-refusal tests need a fresh process).
# A suite's name belongs to one file of the folder (checked here). Test files added later are
# picked up when the build is configured again (the glob is checked on every build); a file's
# suites are read again whenever it changes. Per-file needs go on the folder's program
# (test_<prefix>) or on the file's entry (<prefix>_<topic>).
# Files of one batch share a translation unit: names at namespace scope, anonymous namespaces
# included, must differ between the files of a folder (shared helpers belong in tests/support).
function(mx_add_test_folder)
  cmake_parse_arguments(F "QT_FREE;WIDGETS_FREE" "PREFIX;LABEL" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(NOT tests)
    return()
  endif()
  set(kind)
  if(F_QT_FREE)
    set(kind QT_FREE)
  elseif(F_WIDGETS_FREE)
    set(kind WIDGETS_FREE)
  endif()
  set(exe test_${F_PREFIX})
  mx_add_test_program(${exe} ${kind} SOURCES ${tests} LIBS ${F_LIBS})
  # The folder's own headers (its fixtures) compile on their own with what the program links.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(headers)
    get_target_property(program_libs ${exe} LINK_LIBRARIES)
    add_library(${exe}_usage INTERFACE)
    target_link_libraries(${exe}_usage INTERFACE ${program_libs})
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    mx_add_header_check(${exe}_usage ${folder})
  endif()
  set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${MX_TEST_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes the test files a unity unit includes for headers, and warns of every test class
    # derived from a fixture of the file's anonymous namespace.
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
  set(seen)
  foreach(src ${tests})
    get_filename_component(file ${src} NAME)
    string(REGEX REPLACE "Test\\.cpp$" "" name ${file})
    string(TOLOWER ${name} name)
    # Reconfigure when the file changes, so that a new suite is run.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} lines REGEX "^[ \t]*TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*,")
    set(suites)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*).*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      message(FATAL_ERROR "${src}: no test suite found")
    endif()
    set(patterns)
    foreach(suite ${suites})
      if(suite IN_LIST seen)
        message(FATAL_ERROR "${src}: the suite ${suite} is also another file's of ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
      list(APPEND seen ${suite})
      # Parameterised suites run as <instantiation>/<suite>.
      list(APPEND patterns "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN patterns ":" filter)
    mx_add_test_entry(NAME ${F_PREFIX}_${name} LABEL ${F_LABEL} COMMAND ${exe} --gtest_filter=${filter})
  endforeach()
endfunction()

# mx_add_bench(NAME <name> SOURCES <files...> [LIBS <libs...>])
# Builds the Google Benchmark program bench_<name>; `./run bench` builds and runs every one.
# Benchmarks stay out of the default build (`./run build`); `./run test` builds the `benchmarks`
# target beside it, compile only.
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
# only the named ones, compiles on its own with the usage requirements of <target>. A header that
# is the first include of its own .cpp (X.h of X.cpp in the same folder, a source of <target>) is
# proven self-contained by the build of that .cpp and is not compiled again here. For every other
# header one generated translation unit includes it twice (the second include catches a missing
# #pragma once; the structure test's text rule requires #pragma once of every header). The units are
# compiled in the object library <target>_headers (for a further folder of the same target:
# <target>_headers_<folder>); nothing is linked. The checks are not part of the default build: the
# target `header_checks` builds them all, and the test of that name (label structure,
# tests/structure) runs it; `./run test` builds them beside the default targets.
# Outside a sanitizer build, the same headers, all of them, are also compiled with the sanitizers'
# flags (mx_add_sanitizer_header_check), in the same target header_checks.
function(mx_add_header_check target folder)
  if(ARGN)
    set(headers)
    foreach(name ${ARGN})
      list(APPEND headers ${folder}/${name})
    endforeach()
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endif()
  if(NOT MX_SANITIZE AND headers)
    mx_add_sanitizer_header_check(sanitizer_check ${target} ${folder} ${headers})
    if(NOT TARGET header_checks)
      add_custom_target(header_checks)
    endif()
    add_dependencies(header_checks ${sanitizer_check})
  endif()
  # The sources of the target, as absolute paths (none for an interface library).
  get_target_property(target_sources ${target} SOURCES)
  if(NOT target_sources)
    set(target_sources)
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(compiled)
  foreach(src ${target_sources})
    if(src MATCHES "\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${target_dir}/${src})
    endif()
    list(APPEND compiled ${src})
  endforeach()
  set(unproven)
  foreach(header ${headers})
    get_filename_component(stem ${header} NAME_WE)
    get_filename_component(name ${header} NAME)
    set(own ${CMAKE_SOURCE_DIR}/${folder}/${stem}.cpp)
    if(own IN_LIST compiled AND EXISTS ${own})
      file(STRINGS ${own} first REGEX "^[ \t]*#[ \t]*include" LIMIT_COUNT 1)
      if(first MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(${folder}/)?${name}\"")
        continue()
      endif()
    endif()
    list(APPEND unproven ${header})
  endforeach()
  set(headers ${unproven})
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
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources})
  # Files of the tree are included by their full path from the root, which each target has as its
  # own (private) include directory.
  target_include_directories(${check} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${check} PRIVATE ${target})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(NOT TARGET header_checks)
    add_custom_target(header_checks)
  endif()
  add_dependencies(header_checks ${check})
endfunction()

# mx_add_sanitizer_header_check(<out> <target> <folder> <headers...>)
# Compiles the headers given (paths from the source root), with the usage requirements of <target>
# and the sanitizers' flags (MX_SANITIZER_FLAGS), in one generated translation unit that includes
# them all: the object library <target>_sanitizer_headers (for a further folder of the same target:
# <target>_sanitizer_headers_<folder>), named in <out>, EXCLUDE_FROM_ALL, nothing linked; the target
# header_checks builds those of mx_add_header_check. With the undefined-behaviour sanitizer's flags
# GCC evaluates less at compile time (it does not take an object's address compared with null as a
# constant), so a header whose static_assert or constexpr table holds in an ordinary build can stop
# the sanitizer build: this check shows it in the ordinary tests, at the cost of one unit per folder
# (whether each header compiles on its own is the ordinary header check's business).
function(mx_add_sanitizer_header_check out target folder)
  set(content "// Every header of ${folder} checked by ${target}, compiled with the sanitizers' flags.\n")
  foreach(header ${ARGN})
    string(APPEND content "#include \"${header}\"\n")
  endforeach()
  string(MAKE_C_IDENTIFIER ${folder} folder_id)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${target}/sanitizer_${folder_id}.cpp)
  # Written only when the text changes, so that a new configure run recompiles nothing.
  file(CONFIGURE OUTPUT ${source} CONTENT "${content}")
  set(check ${target}_sanitizer_headers)
  if(TARGET ${check})
    set(check ${target}_sanitizer_headers_${folder_id})
  endif()
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${source})
  target_include_directories(${check} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${check} PRIVATE ${target})
  target_compile_options(${check} PRIVATE ${MX_SANITIZER_FLAGS})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  set(${out} ${check} PARENT_SCOPE)
endfunction()

# The plug-in bundle is staged in the build tree, in MX_BUNDLE_DIR (<build>/resources): the files of
# the source tree's resources/ are copied there, and the resources the build generates are written
# there (mx_bundle_generate); the source tree is never written. The programs of the build find the
# bundle beside their own folder (<build>/<folder>/../resources), the plug-in library through
# <build>/plugins/Maxillon.resources, a link to it. The target `bundle` (default build) stages it all.
set(MX_BUNDLE_DIR ${CMAKE_BINARY_DIR}/resources)

# mx_bundle_generate(<name> OUTPUTS <paths in the bundle...> COMMAND <command...> [DEPENDS <files
#                    or targets...>] [COMMENT <text>])
# A resource the build generates into the staged bundle: the command writes the outputs (paths
# relative to the bundle; the command is given the folder, for example ${MX_BUNDLE_DIR}/Blank_CT).
# A missing output, or one older than the command's program or DEPENDS, is written again. A file
# of the same path in the source tree's resources/ is not staged: the generated one wins.
function(mx_bundle_generate name)
  cmake_parse_arguments(G "" "COMMENT" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
  if(NOT G_OUTPUTS OR NOT G_COMMAND)
    message(FATAL_ERROR "mx_bundle_generate needs OUTPUTS and COMMAND")
  endif()
  set(outputs)
  foreach(output ${G_OUTPUTS})
    list(APPEND outputs ${MX_BUNDLE_DIR}/${output})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MX_BUNDLE_GENERATED ${G_OUTPUTS})
  if(NOT G_COMMENT)
    set(G_COMMENT "Generating ${name} into the bundle")
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${G_COMMAND}
    DEPENDS ${G_DEPENDS}
    COMMENT "${G_COMMENT}"
    VERBATIM)
  add_custom_target(bundle_${name} DEPENDS ${outputs})
  add_dependencies(bundle bundle_${name})
endfunction()

# mx_stage_bundle_sources(<folder>)
# Copies every file of <folder> (the source tree's resources/) into the staged bundle, at the same
# relative path, except those a generator writes (call it after every mx_bundle_generate). An edited
# file is copied again; a new one is picked up when the build is configured again (the glob is
# checked on every build).
function(mx_stage_bundle_sources folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*)
  get_property(generated GLOBAL PROPERTY MX_BUNDLE_GENERATED)
  set(outputs)
  foreach(file ${files})
    if(file IN_LIST generated)
      continue()
    endif()
    add_custom_command(OUTPUT ${MX_BUNDLE_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${folder}/${file} ${MX_BUNDLE_DIR}/${file}
      DEPENDS ${folder}/${file}
      VERBATIM)
    list(APPEND outputs ${MX_BUNDLE_DIR}/${file})
  endforeach()
  add_custom_target(bundle_sources DEPENDS ${outputs})
  add_dependencies(bundle bundle_sources)
endfunction()

# Turns on Qt's automatic moc for the targets that need it, and only those: a target needs it when
# one of its sources declares a Q_OBJECT, Q_GADGET or Q_NAMESPACE class or Q_PLUGIN_METADATA. Every
# other target would only run an empty moc step and compile an empty file. Call once, after every
# folder has been added.
function(mx_automoc_where_needed)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(count 0)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(needed OFF)
      foreach(src ${sources})
        if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(h|hpp|cpp|cxx|cc)$")
          continue()
        endif()
        if(NOT IS_ABSOLUTE ${src})
          set(src ${source_dir}/${src})
        endif()
        # moc also reads the header beside a source file (same name) when it is not listed.
        get_filename_component(stem ${src} NAME_WLE)
        get_filename_component(folder ${src} DIRECTORY)
        foreach(file ${src} ${folder}/${stem}.h ${folder}/${stem}.hpp)
          if(EXISTS ${file})
            file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
            if(hits)
              set(needed ON)
              break()
            endif()
          endif()
        endforeach()
        if(needed)
          break()
        endif()
      endforeach()
      set_target_properties(${target} PROPERTIES AUTOMOC ${needed})
      if(needed)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endwhile()
  message(STATUS "Automatic moc on ${count} targets")
endfunction()

# mx_structure_target(<target> <folder> [QT_FREE|WIDGETS_FREE] [LINKED] [FIXTURE])
# Declares a target built from the sources of <folder> (relative to the source root, as in the rule
# table tests/structure/layers.txt) to the structure test. The test reads every declared target from
# <build>/structure/targets.txt (mx_write_structure_manifest) and checks, after the build, that the
# objects of each folder need no symbol that only a folder above it defines (nm on the object files),
# that a QT_FREE target has no Qt include path and its files include no Qt header, and that a
# WIDGETS_FREE target (Qt Core and Gui only: a feature's logic/ folder) has no Qt Widgets include
# path and its files include no Qt Widgets header. LINKED: the target's links to other declared
# targets are its folder's dependencies, which the test compares with the folder's line of the rule
# table (the folder targets of platform/, host/ and plugin/). FIXTURE: a target of the structure
# test's own fixtures, not one of the tree's.
function(mx_structure_target target folder)
  cmake_parse_arguments(S "QT_FREE;WIDGETS_FREE;LINKED;FIXTURE" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES MX_STRUCTURE_FOLDER ${folder} MX_QT_FREE ${S_QT_FREE}
    MX_WIDGETS_FREE ${S_WIDGETS_FREE} MX_LINKED ${S_LINKED})
  if(NOT S_FIXTURE)
    set_property(GLOBAL APPEND PROPERTY MX_STRUCTURE_TARGETS ${target})
  endif()
endfunction()

# mx_linked_targets(<out> <target>)
# The targets <target> links (its LINK_LIBRARIES, those linked for their objects only with
# $<LINK_ONLY:...> among them; an interface library's INTERFACE_LINK_LIBRARIES), in <out>; names
# that are not targets (system libraries, flags) and other generator expressions are left out.
function(mx_linked_targets out target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(found)
  if(links)
    foreach(link ${links})
      if(link MATCHES "^\\$<LINK_ONLY:([^<>$]+)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      if(TARGET ${link})
        list(APPEND found ${link})
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# mx_write_structure_manifest(<file> <targets...>)
# Writes, when the build is generated, what the structure test needs of each target declared with
# mx_structure_target: its folder, whether it is Qt-free, its source files (relative to the source
# root), its include directories (its own and those of what it links) and its object files; for a
# LINKED target, the declared targets it links ("links") and the other targets of the tree it links
# ("other_links": a library that bundles several folders, such as host or Maxillon, hides which
# folders are used). Lists are separated by ';'.
function(mx_write_structure_manifest file)
  set(content "# The folder targets, for the structure test (tests/structure). Written by the build.\nnm ${CMAKE_NM}\n")
  foreach(target ${ARGN})
    get_target_property(folder ${target} MX_STRUCTURE_FOLDER)
    get_target_property(qt_free ${target} MX_QT_FREE)
    get_target_property(widgets_free ${target} MX_WIDGETS_FREE)
    get_target_property(linked ${target} MX_LINKED)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files)
    foreach(src ${sources})
      if(src MATCHES "\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${src})
        set(src ${source_dir}/${src})
      endif()
      # Sources of the tree only: none the build generates.
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${src})
      file(RELATIVE_PATH in_build ${CMAKE_BINARY_DIR} ${src})
      if(NOT relative MATCHES "^\\.\\./" AND in_build MATCHES "^\\.\\./")
        list(APPEND files ${relative})
      endif()
    endforeach()
    if(qt_free)
      set(qt_free 1)
    else()
      set(qt_free 0)
    endif()
    if(widgets_free)
      set(widgets_free 1)
    else()
      set(widgets_free 0)
    endif()
    string(APPEND content "target ${target}\nfolder ${folder}\nqt_free ${qt_free}\nwidgets_free ${widgets_free}\nsources ${files}\n"
      "includes $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>\nobjects $<TARGET_OBJECTS:${target}>\n")
    if(linked)
      mx_linked_targets(links ${target})
      set(folder_links)
      set(other_links)
      foreach(link ${links})
        get_target_property(imported ${link} IMPORTED)
        get_target_property(link_folder ${link} MX_STRUCTURE_FOLDER)
        if(link_folder)
          list(APPEND folder_links ${link})
        elseif(NOT imported)
          list(APPEND other_links ${link})
        endif()
      endforeach()
      string(APPEND content "links ${folder_links}\nother_links ${other_links}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()

# mx_link_folders(<program> <folder targets...>)
# Links a program (a test of a feature's logic) with the objects of the folder targets named and of
# every folder target they link, directly or through others: the object libraries of plugin/ are
# linked directly (an object library's objects join only a program that links it directly), the
# host's folders through the host library that holds them (MX_HOST_LIBRARY: hostcore below the
# windows, host for the windows), the other folder libraries as they are. Such a program never
# links the plug-in library too (mx_check_folder_programs): each object would then be twice in the
# process, static state included. A program of widget-free folder targets (a feature's logic) links
# no widget either: neither the library of the host's windows nor Qt Widgets (checked there too).
function(mx_link_folders program)
  set(pending ${ARGN})
  set(seen)
  set(libraries)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(folder ${target} MX_STRUCTURE_FOLDER)
    if(NOT folder)
      message(FATAL_ERROR "mx_link_folders(${program}): ${target} is not a folder target")
    endif()
    if(folder MATCHES "^host/")
      get_target_property(library ${target} MX_HOST_LIBRARY)
      list(APPEND libraries ${library})
      continue()
    endif()
    list(APPEND libraries ${target})
    mx_linked_targets(links ${target})
    foreach(link ${links})
      get_target_property(link_folder ${link} MX_STRUCTURE_FOLDER)
      if(link_folder)
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES libraries)
  target_link_libraries(${program} PRIVATE ${libraries})
  set_property(GLOBAL APPEND PROPERTY MX_FOLDER_PROGRAMS ${program})
  set(widgets_free TRUE)
  foreach(target ${ARGN})
    get_target_property(target_widgets_free ${target} MX_WIDGETS_FREE)
    get_target_property(target_qt_free ${target} MX_QT_FREE)
    if(NOT target_widgets_free AND NOT target_qt_free)
      set(widgets_free FALSE)
    endif()
  endforeach()
  set_target_properties(${program} PROPERTIES MX_WIDGETS_FREE_PROGRAM ${widgets_free})
endfunction()

# mx_widget_link(<out> <target>)
# The chain of links by which <target> reaches a widget (empty when it reaches none): the library of
# the host's windows (host) or a folder target it holds (MX_HOST_LIBRARY host), or Qt Widgets itself,
# directly or through any library it links (imported ones included, such as VTK's Qt widget). The
# walk does not enter the platform layer, which every folder stands on and whose alerts and events
# are Qt Widgets': above it, nothing may bring a widget (the tests of a feature's logic run on the
# harness's main without widgets, mx_testmain_gui).
function(mx_widget_link out target)
  # The chain that reached each target, by the target's name made an identifier (chain_<name>).
  set(pending ${target})
  set(seen)
  string(MAKE_C_IDENTIFIER ${target} key)
  set(chain_${key} ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    string(MAKE_C_IDENTIFIER ${current} current_key)
    set(widget FALSE)
    if(current STREQUAL "host" OR current STREQUAL "Qt5::Widgets")
      set(widget TRUE)
    else()
      get_target_property(library ${current} MX_HOST_LIBRARY)
      if(library STREQUAL "host")
        set(widget TRUE)
      endif()
    endif()
    if(widget)
      string(REPLACE ";" " -> " chain "${chain_${current_key}}")
      set(${out} "${chain}" PARENT_SCOPE)
      return()
    endif()
    if(current STREQUAL "platform")
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface_links})
      if(link MATCHES "^\\$<LINK_ONLY:([^<>$]+)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      if(TARGET ${link})
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        string(MAKE_C_IDENTIFIER ${link} link_key)
        if(NOT DEFINED chain_${link_key})
          set(chain_${link_key} ${chain_${current_key}} ${link})
        endif()
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Fails the configuration when a program linked with folder objects (mx_link_folders) also links
# the plug-in library, directly or through the libraries it links; and when a widget-free folder
# target (a feature's logic) or a program of widget-free folder targets (the tests of a feature's
# logic) reaches a widget (mx_widget_link). Call once, after every folder.
function(mx_check_folder_programs)
  get_property(programs GLOBAL PROPERTY MX_FOLDER_PROGRAMS)
  foreach(program ${programs})
    mx_linked_targets(pending ${program})
    set(seen)
    while(pending)
      list(POP_FRONT pending target)
      if(target IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${target})
      if(target STREQUAL "Maxillon")
        message(FATAL_ERROR "${program} links the objects of folder targets and the plug-in library Maxillon that holds them too")
      endif()
      get_target_property(imported ${target} IMPORTED)
      if(imported)
        continue()
      endif()
      mx_linked_targets(links ${target})
      list(APPEND pending ${links})
    endwhile()
    get_target_property(widgets_free ${program} MX_WIDGETS_FREE_PROGRAM)
    if(widgets_free)
      mx_widget_link(chain ${program})
      if(chain)
        message(FATAL_ERROR "${program} tests widget-free folder targets but links a widget: ${chain}")
      endif()
    endif()
  endforeach()
  get_property(targets GLOBAL PROPERTY MX_STRUCTURE_TARGETS)
  foreach(target ${targets})
    get_target_property(widgets_free ${target} MX_WIDGETS_FREE)
    if(widgets_free)
      mx_widget_link(chain ${target})
      if(chain)
        message(FATAL_ERROR "${target} is widget-free but links a widget: ${chain}")
      endif()
    endif()
  endforeach()
endfunction()

# The rule table of the layers, which the folder targets link by (mx_layer_links).
include(${CMAKE_CURRENT_LIST_DIR}/MxLayers.cmake)
