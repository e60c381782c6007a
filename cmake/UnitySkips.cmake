# Files compiled on their own in a unity build (HALVIK_UNITY_BUILD): each
# defines a file-local name (anonymous namespace, static function, macro)
# that another file of its batch defines too. Paths from the repository root.
# A new clash: add the file here, or give the file-local name a distinct one.
# A clash can also be silent: a file-local helper (PostKeys) hides the one a
# batch-mate takes in through a using-directive, so a test then fails.
set(HALVIK_UNITY_SKIPS
  # tinfo's term.h defines a macro for every capability name (columns, lines...)
  platform/ui/terminal/TerminalCapabilities.cpp
)

# Marks each listed file in the folder whose target compiles it: the nearest
# folder above it with a CMakeLists.txt.
function(halvik_apply_unity_skips)
  foreach(file IN LISTS HALVIK_UNITY_SKIPS)
    set(path "${CMAKE_SOURCE_DIR}/${file}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    cmake_path(GET path PARENT_PATH dir)
    while(NOT EXISTS "${dir}/CMakeLists.txt" AND NOT dir STREQUAL CMAKE_SOURCE_DIR)
      cmake_path(GET dir PARENT_PATH dir)
    endwhile()
    set_source_files_properties("${path}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
