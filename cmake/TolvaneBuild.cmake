# Compiler flags and the helpers that turn a source folder into a library,
# a test program, a benchmark program or a fuzz target.

set(TOLVANE_WARNINGS -Wall -Wextra)
if(TOLVANE_WERROR)
  list(APPEND TOLVANE_WARNINGS -Werror)
endif()

if(TOLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOLVANE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
elseif(TOLVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
elseif(TOLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(TOLVANE_SRC ${CMAKE_SOURCE_DIR}/src)

# tolvane_library(NAME FOLDER [DEPS ...]): a static library of every source
# below src/FOLDER (an interface target while the folder is still empty). FOLDER
# may be a list: folders whose classes call each other make one library.
function(tolvane_library name folders)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS
         ${TOLVANE_SRC}/${folder}/*.cpp ${TOLVANE_SRC}/${folder}/*.c)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${TOLVANE_SRC})
    target_compile_options(${name} PRIVATE ${TOLVANE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${TOLVANE_SRC})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
