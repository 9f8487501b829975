# Helpers shared by every folder's CMakeLists: the warning and float flags of
# our own code, sanitizer options, and a library made from all the sources of
# one folder.

set(KT_WARNINGS -Wall -Wextra -Werror)
set(KT_FLOAT_FLAGS -ffp-contract=off)

# Debug information as line tables only: backtraces, the debugger's stack
# and the sanitizers' reports name functions, files and lines, and the
# build is a fifth faster and its folder a quarter of the size.
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)

if(KT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KT_FUZZ)
  # Without UndefinedBehaviorSanitizer: clang 14 cannot emit coroutines with
  # both it and the fuzzer instrumentation ("Cannot represent a difference
  # across sections"). The g++ sanitizer build covers it.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
if(KT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Applies the flags of our own code to a target.
function(kt_own_code target)
  target_compile_options(${target} PRIVATE ${KT_WARNINGS} ${KT_FLOAT_FLAGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14 warns about its own experimental coroutine header.
    target_compile_options(${target} PRIVATE -Wno-error=deprecated-experimental-coroutine)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fcoroutines>)
  endif()
endfunction()

# The folder libraries are shared by default: every test, benchmark and
# executable links them all, and one copy of each on disk keeps a build
# folder small. KT_SHARED=OFF makes them static.
option(KT_SHARED "Build the folder libraries as shared libraries" ON)

# kt_folder_library(NAME DEPS dep...): a library of every .cpp and .c
# file below the current folder, except those of a subfolder that is a
# library of its own (has its own CMakeLists.txt). Headers are included as
# "folder/File.h" from the source root. DEPS names only libraries of lower
# layers (docs/architecture.md; scripts/check-layers.sh checks it).
function(kt_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE sublists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sublist IN LISTS sublists)
    get_filename_component(subdir ${sublist} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  if(NOT srcs)
    # A folder whose first sources are still to come.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  if(KT_SHARED)
    add_library(${name} SHARED ${srcs})
    # A library names every library it uses. Not under the fuzz build:
    # clang leaves its sanitizer runtime to the executables.
    if(NOT KT_FUZZ)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kt_own_code(${name})
endfunction()
