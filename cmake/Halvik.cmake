# Build helpers shared by every folder.
#
# halvik_library(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
#   One static library from the folder's *.cpp (and *.c), its folder on the
#   include path. Tests: tests/*.cpp become <target>_tests, labelled with the
#   folder's path; tests/slow/*.cpp become <target>_slow_tests, labelled
#   "<folder>;slow" (CI runs those with bounded sizes).
# halvik_program(<target> [SOURCES <files...>] [DEPS <libs...>])
# halvik_fuzz_target(<target> SOURCES <files...> DEPS <libs...>)

function(_halvik_label out)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

function(_halvik_tests target label)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(tsrcs)
    add_executable(${target}_tests ${tsrcs})
    target_link_libraries(${target}_tests PRIVATE ${target} ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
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
    target_include_directories(${target}_slow_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_compile_definitions(${target}_slow_tests PRIVATE
      HALVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      HALVIK_SHARED_DIR="${HALVIK_SHARED_DIR}"
      HALVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${target}_slow_tests
      PROPERTIES LABELS "${label};slow"
      DISCOVERY_TIMEOUT 120)
  endif()
endfunction()

function(halvik_library target)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
  _halvik_label(label)
  _halvik_tests(${target} "${label}" DEPS ${A_TEST_DEPS})
endfunction()

function(halvik_program target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS})
endfunction()

function(halvik_fuzz_target target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(HALVIK_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${target} ${A_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY HALVIK_FUZZ_TARGETS ${target})
  endif()
endfunction()
