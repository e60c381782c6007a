# Build helpers shared by every folder.
#
# halvik_library(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
#   One static library from the folder's *.cpp (and *.c). Includes are
#   written from the repository root ("storage/btree/ZBTree.h"), which is the
#   one include folder of every target. Tests: tests/*.cpp become <target>_tests, labelled with the
#   folder's path; tests/slow/*.cpp become <target>_slow_tests, labelled
#   "slow" (CI runs those apart, with bounded sizes).
# halvik_program(<target> [SOURCES <files...>] [DEPS <libs...>])
# halvik_fuzz_target(<target> SOURCES <files...> DEPS <libs...> [CORPUS <folder>])
#   A libFuzzer program (only with -DHALVIK_FUZZ=ON and clang). CORPUS names
#   its seed folder; scripts/run-fuzz.sh finds each target and its seeds
#   through fuzz-targets/<target>.txt in the build folder.
# halvik_resources(<target> OUTPUT <file> SOURCES <files...>)
#   Compiles rez sources into a resource file (data fork) at build time; a
#   relative OUTPUT is in the current binary folder, relative SOURCES in the
#   current source folder. The target's HALVIK_RESOURCE_FILE property holds
#   the output's full path.
# halvik_program_resources(<program>)
#   The program's resource file <program>.rsrc beside its executable, from
#   resources/<program>/*.r and resources/shared/*.r; the program opens it
#   with OpenApplicationResourceFile (platform/resources/ApplicationResources.h).

# Programs and test programs start with the platform's system resources at
# the bottom of the resource chain (platform/resources/CMakeLists.txt).
function(_halvik_link_system_resources target)
  if(TARGET platform_system_resources)
    target_link_libraries(${target} PRIVATE platform_system_resources)
  endif()
endfunction()

function(_halvik_label out)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Test programs are compiled without optimisation: their time goes into the
# libraries they drive, which keep the build's optimisation, while optimising
# the test code itself (GoogleTest's templates above all) doubled the build.
function(halvik_test_program target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

function(_halvik_tests target label)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(tsrcs)
    add_executable(${target}_tests ${tsrcs})
    target_link_libraries(${target}_tests PRIVATE ${target} ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    halvik_test_program(${target}_tests)
    _halvik_link_system_resources(${target}_tests)
    target_compile_definitions(${target}_tests PRIVATE
      HALVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      HALVIK_SHARED_DIR="${HALVIK_SHARED_DIR}"
      HALVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${target}_tests
      PROPERTIES LABELS "${label}"
      DISCOVERY_TIMEOUT 120)
  endif()
  file(GLOB ssrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/slow/*.cpp")
  if(ssrcs)
    add_executable(${target}_slow_tests ${ssrcs})
    target_link_libraries(${target}_slow_tests PRIVATE ${target} ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    halvik_test_program(${target}_slow_tests)
    _halvik_link_system_resources(${target}_slow_tests)
    target_compile_definitions(${target}_slow_tests PRIVATE
      HALVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      HALVIK_SHARED_DIR="${HALVIK_SHARED_DIR}"
      HALVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${target}_slow_tests
      PROPERTIES LABELS slow
      DISCOVERY_TIMEOUT 120)
  endif()
endfunction()

function(halvik_library target)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
  _halvik_label(label)
  _halvik_tests(${target} "${label}" DEPS ${A_TEST_DEPS})
endfunction()

function(halvik_program target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS})
  if(NOT target STREQUAL "rez")  # rez compiles the system resources
    _halvik_link_system_resources(${target})
  endif()
endfunction()

function(halvik_fuzz_target target)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(HALVIK_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${target} ${A_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY HALVIK_FUZZ_TARGETS ${target})
    set(corpus "")
    if(A_CORPUS)
      cmake_path(ABSOLUTE_PATH A_CORPUS BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE corpus)
    endif()
    # Line 1 the program, line 2 the seed folder (may be empty).
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz-targets/${target}.txt"
      CONTENT "$<TARGET_FILE:${target}>\n${corpus}\n")
  endif()
endfunction()

function(halvik_resources target)
  cmake_parse_arguments(A "" "OUTPUT" "SOURCES" ${ARGN})
  if(NOT A_OUTPUT OR NOT A_SOURCES)
    message(FATAL_ERROR "halvik_resources(${target}) needs OUTPUT and SOURCES")
  endif()
  cmake_path(ABSOLUTE_PATH A_OUTPUT BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" OUTPUT_VARIABLE out)
  set(srcs "")
  foreach(src IN LISTS A_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE abs)
    list(APPEND srcs "${abs}")
  endforeach()
  cmake_path(GET out PARENT_PATH outdir)
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND rez -o "${out}" ${srcs}
    DEPENDS rez ${srcs}
    COMMENT "Compiling resources ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${out}")
  set_property(TARGET ${target} PROPERTY HALVIK_RESOURCE_FILE "${out}")
endfunction()

function(halvik_program_resources program)
  file(GLOB own CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/${program}/*.r")
  file(GLOB shared CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/shared/*.r")
  # Executables stay in their folder's binary folder, so the file lands beside it.
  halvik_resources(${program}_resources OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${program}.rsrc" SOURCES ${own} ${shared})
  add_dependencies(${program} ${program}_resources)
endfunction()
