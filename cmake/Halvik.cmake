# Build helpers shared by every folder.
#
# halvik_library(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
#   One static library from the folder's *.cpp (and *.c). Includes are
#   written from the repository root ("storage/btree/ZBTree.h"), which is the
#   one include folder of every target. Tests: tests/*.cpp become <target>_tests, labelled with the
#   folder's path; tests/slow/*.cpp become <target>_slow_tests, labelled
#   "slow" (CI runs those apart, with bounded sizes).
# halvik_program(<target> [SOURCES <files...>] [DEPS <libs...>])
# halvik_application(<target> NAME <name> SIGNATURE <code> [TYPE <code>]
#                    [VERSION <x.y.z[stage n]>] [SHORT_VERSION <text>] [IDENTIFIER <id>]
#                    [TEST_TOOL] SOURCES <files...> [DEPS <libs...>])
#   A program of the suite: its executable in a folder of its own inside the
#   suite's folder (<build>/Applications/Halvik Utilities/<target>/<target>,
#   laid out as installed, so that it finds the suite resource file there),
#   whose AppleDouble companion the build and install steps stamp with TYPE
#   (default APPL) and SIGNATURE. The main bundle's information (CFBundle.h)
#   is generated from these arguments. A TEST_TOOL is built the same way but
#   never installed.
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

# The suite's folder in the build tree and under the install prefix.
set(HALVIK_SUITE_FOLDER_NAME "Applications/Halvik Utilities")
set(HALVIK_SUITE_FOLDER "${CMAKE_BINARY_DIR}/${HALVIK_SUITE_FOLDER_NAME}")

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
# No fuzzer coverage either: nothing fuzzes the test code.
function(halvik_test_program target)
  target_compile_options(${target} PRIVATE -O0)
  if(HALVIK_FUZZ AND HALVIK_FUZZ_COMPARISONS)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  elseif(HALVIK_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize-coverage=inline-8bit-counters,pc-table)
  endif()
endfunction()

# The folders' test programs share one precompiled header of GoogleTest,
# GoogleMock and the standard library. With clang it takes about a third off
# the compile time of the test programs; g++ spends as long loading its much
# larger header as it saves, so its builds go without. Every test program is
# compiled with the same options (_halvik_test_options), as sharing requires.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_halvik_pch_default ON)
else()
  set(_halvik_pch_default OFF)
endif()
option(HALVIK_TEST_PCH "Share a precompiled header among the test programs" ${_halvik_pch_default})

# The options of every folder's test program, and of the header they share.
function(_halvik_test_options target)
  halvik_test_program(${target})
  target_compile_definitions(${target} PRIVATE
    HALVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HALVIK_SHARED_DIR="${HALVIK_SHARED_DIR}"
    HALVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(HALVIK_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)  # for ccache
  endif()
endfunction()

# The test programs' unity batches hold 32 sources: their files share the
# GoogleTest and platform headers, parsed once a batch.
function(_halvik_test_compile target)
  _halvik_test_options(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 32)
  if(HALVIK_TEST_PCH)
    if(NOT TARGET halvik_test_pch)
      add_library(halvik_test_pch OBJECT "${CMAKE_SOURCE_DIR}/tests/fixtures/TestHeaders.cpp")
      target_link_libraries(halvik_test_pch PRIVATE GTest::gtest GTest::gmock)
      _halvik_test_options(halvik_test_pch)
      target_precompile_headers(halvik_test_pch PRIVATE "${CMAKE_SOURCE_DIR}/tests/fixtures/TestHeaders.h")
      set_target_properties(halvik_test_pch PROPERTIES UNITY_BUILD OFF)
    endif()
    target_precompile_headers(${target} REUSE_FROM halvik_test_pch)
  endif()
endfunction()

# Each test program as one test run whole, its tests in one process in a
# shuffled order, in place of a test for each suite: a test that leans on
# state another test left fails there (CI's gcc pass runs them so).
option(HALVIK_WHOLE_PROGRAM_TESTS "Run each test program whole, shuffled, as one test" OFF)

# halvik_gtest_suites(<test program> LABELS <labels...> [RESOURCE_LOCK <name>])
#   Registers each test suite of a GoogleTest program as one ctest test named
#   after the suite, found after each link (cmake/GTestSuites.cmake); with
#   HALVIK_WHOLE_PROGRAM_TESTS, the program as one test named after it.
function(halvik_gtest_suites target)
  cmake_parse_arguments(G "" "RESOURCE_LOCK" "LABELS" ${ARGN})
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  string(REPLACE ";" "|" labels "${G_LABELS}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "WORKDIR=${CMAKE_CURRENT_BINARY_DIR}" -D "OUTPUT=${suites}"
      -D "LABELS=${labels}" -D "RESOURCE_LOCK=${G_RESOURCE_LOCK}" -D "WHOLE=${HALVIK_WHOLE_PROGRAM_TESTS}"
      -P "${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake"
    BYPRODUCTS "${suites}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS [==[${suites}]==])\n"
    "  include([==[${suites}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# halvik_screen_tests(<test program> SOURCES <files...> PROGRAM <target>
#                     LABELS <labels...>)
#   A screen test of an installed program: run in a pseudo-terminal, its
#   screens read through a terminal emulator library (libvterm, from
#   scripts/install-deps.sh), on a root the install step lays out with
#   sample disks attached (tests/fixtures/SuiteScreen.h); skipped without
#   root.
function(halvik_screen_tests target)
  cmake_parse_arguments(S "" "PROGRAM" "SOURCES;LABELS" ${ARGN})
  find_path(VTERM_INCLUDE_DIR vterm.h)
  find_library(VTERM_LIBRARY vterm)
  if(NOT VTERM_INCLUDE_DIR OR NOT VTERM_LIBRARY)
    message(FATAL_ERROR "libvterm is missing: run scripts/install-deps.sh")
  endif()
  add_executable(${target} ${S_SOURCES})
  target_include_directories(${target} PRIVATE ${VTERM_INCLUDE_DIR})
  target_link_libraries(${target} PRIVATE testsupport platform_ui_terminal ${VTERM_LIBRARY} GTest::gtest
    halvik_test_main)
  _halvik_test_options(${target})
  target_compile_definitions(${target} PRIVATE
    INSTALL_SUITE="${CMAKE_SOURCE_DIR}/scripts/install-suite.sh"
    MAKE_SAMPLE_DISK="$<TARGET_FILE:make-sample-disk>" HDIUTIL="$<TARGET_FILE:hdiutil>")
  add_dependencies(${target} ${S_PROGRAM} make-sample-disk hdiutil VekHelper Snapwarden)
  halvik_gtest_suites(${target} LABELS ${S_LABELS})
endfunction()

function(_halvik_tests target label)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(tsrcs)
    add_executable(${target}_tests ${tsrcs})
    target_link_libraries(${target}_tests PRIVATE ${target} ${T_DEPS} GTest::gtest GTest::gmock halvik_test_main)
    _halvik_test_compile(${target}_tests)
    _halvik_link_system_resources(${target}_tests)
    halvik_gtest_suites(${target}_tests LABELS "${label}")
  endif()
  file(GLOB ssrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/slow/*.cpp")
  if(ssrcs)
    add_executable(${target}_slow_tests ${ssrcs})
    target_link_libraries(${target}_slow_tests PRIVATE ${target} ${T_DEPS} GTest::gtest GTest::gmock halvik_test_main)
    _halvik_test_compile(${target}_slow_tests)
    _halvik_link_system_resources(${target}_slow_tests)
    halvik_gtest_suites(${target}_slow_tests LABELS slow)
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

# The packed form of a version "1.2.3b4" ('vers' layout: BCD major, minor and
# bug-fix digits, stage, pre-release number); 0 when it does not parse.
function(_halvik_pack_version version out)
  set(packed 0)
  if(version MATCHES "^([0-9][0-9]?)(\\.([0-9]))?(\\.([0-9]))?(([dabf]c?)([0-9]+))?$")
    set(major ${CMAKE_MATCH_1})
    set(minor 0)
    set(fix 0)
    if(CMAKE_MATCH_3)
      set(minor ${CMAKE_MATCH_3})
    endif()
    if(CMAKE_MATCH_5)
      set(fix ${CMAKE_MATCH_5})
    endif()
    set(stage 128)
    set(release 0)
    if(CMAKE_MATCH_6)
      string(SUBSTRING "${CMAKE_MATCH_7}" 0 1 s)
      if(s STREQUAL "d")
        set(stage 32)
      elseif(s STREQUAL "a")
        set(stage 64)
      elseif(s STREQUAL "b")
        set(stage 96)
      endif()
      set(release ${CMAKE_MATCH_8})
    endif()
    if(release LESS 256)
      math(EXPR packed "(((${major} / 10) * 16 + ${major} % 10) << 24) | (${minor} << 20) | (${fix} << 16) | (${stage} << 8) | ${release}")
    endif()
  endif()
  set(${out} ${packed} PARENT_SCOPE)
endfunction()

function(halvik_application target)
  cmake_parse_arguments(A "TEST_TOOL" "NAME;SIGNATURE;TYPE;VERSION;SHORT_VERSION;IDENTIFIER" "SOURCES;DEPS" ${ARGN})
  if(NOT A_NAME OR NOT A_SIGNATURE OR NOT A_SOURCES)
    message(FATAL_ERROR "halvik_application(${target}) needs NAME, SIGNATURE and SOURCES")
  endif()
  if(NOT A_TYPE)
    set(A_TYPE APPL)
  endif()
  string(LENGTH "${A_SIGNATURE}" siglen)
  string(LENGTH "${A_TYPE}" typelen)
  if(NOT siglen EQUAL 4 OR NOT typelen EQUAL 4)
    message(FATAL_ERROR "halvik_application(${target}): SIGNATURE and TYPE are four characters")
  endif()
  if(NOT A_SHORT_VERSION)
    set(A_SHORT_VERSION "${A_VERSION}")
  endif()
  set(packed 0)
  if(A_VERSION)
    _halvik_pack_version("${A_VERSION}" packed)
  endif()
  foreach(field NAME IDENTIFIER VERSION SHORT_VERSION)
    if(A_${field})
      string(REPLACE "\\" "\\\\" v "${A_${field}}")
      string(REPLACE "\"" "\\\"" v "${v}")
      set(c_${field} "\"${v}\"")
    else()
      set(c_${field} "nullptr")
    endif()
  endforeach()
  set(info "${CMAKE_CURRENT_BINARY_DIR}/${target}_MainBundleInfo.cpp")
  file(GENERATE OUTPUT "${info}" CONTENT "// Generated by halvik_application: the main bundle's information.
#include \"platform/system/CFBundle.h\"

namespace {
const MainBundleInfo kInfo = {'${A_SIGNATURE}', '${A_TYPE}', ${c_NAME}, ${c_IDENTIFIER}, ${c_VERSION},
                              ${c_SHORT_VERSION}, ${packed}u};
const bool kSet = (SetMainBundleInfo(&kInfo), true);
}  // namespace
")
  add_executable(${target} ${A_SOURCES} "${info}")
  target_link_libraries(${target} PRIVATE platform_system ${A_DEPS})
  _halvik_link_system_resources(${target})
  set(folder "${HALVIK_SUITE_FOLDER}/${target}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${folder}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND finder-info-stamp "${A_TYPE}" "${A_SIGNATURE}" "$<TARGET_FILE:${target}>"
    VERBATIM)
  add_dependencies(${target} finder-info-stamp)
  if(A_TEST_TOOL)
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION "${HALVIK_SUITE_FOLDER_NAME}/${target}")
  install(CODE "execute_process(COMMAND \"$<TARGET_FILE:finder-info-stamp>\" \"${A_TYPE}\" \"${A_SIGNATURE}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HALVIK_SUITE_FOLDER_NAME}/${target}/${target}\" COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

function(halvik_program_resources program)
  file(GLOB own CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/${program}/*.r")
  file(GLOB shared CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/shared/*.r")
  # Beside the executable: a program of the suite has a folder of its own.
  get_target_property(dir ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  halvik_resources(${program}_resources OUTPUT "${dir}/${program}.rsrc" SOURCES ${own} ${shared})
  add_dependencies(${program} ${program}_resources)
endfunction()
