# The runnable data: data/ holds the sources, the build makes the data folder from them
# (build/data) and packs it into main.pak beside the program. By extension:
#   .svg   art, rendered to .png by rsvg-convert at the size the drawing declares
#   .sfx   sound effect recipe, rendered to .wav by tolvane-sfxgen
#   .tune  music recipe, rendered to .ogg by tolvane-musicgen
#   other  copied as it is
# Each output is its own build step, so only changed sources are made again.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(TOLVANE_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(data_source_dir ${CMAKE_SOURCE_DIR}/data)

file(GLOB_RECURSE data_sources CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${data_source_dir}
     ${data_source_dir}/*)
list(SORT data_sources)
set(data_outputs "")
foreach(rel IN LISTS data_sources)
  set(src ${data_source_dir}/${rel})
  get_filename_component(dir "${rel}" DIRECTORY)
  get_filename_component(stem "${rel}" NAME_WLE)
  get_filename_component(ext "${rel}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  if(dir)
    set(stem "${dir}/${stem}")
  endif()
  if(ext STREQUAL ".svg")
    set(out ${TOLVANE_DATA_DIR}/${stem}.png)
    # Rendered beside the target and renamed, so a failed render leaves no half image.
    set(step ${RSVG_CONVERT} --format=png --output=${out}.part ${src} COMMAND ${CMAKE_COMMAND} -E rename ${out}.part
             ${out})
    set(tool "")
  elseif(ext STREQUAL ".sfx")
    set(out ${TOLVANE_DATA_DIR}/${stem}.wav)
    set(step tolvane-sfxgen ${src} ${out})
    set(tool tolvane-sfxgen)
  elseif(ext STREQUAL ".tune")
    set(out ${TOLVANE_DATA_DIR}/${stem}.ogg)
    set(step tolvane-musicgen ${src} ${out})
    set(tool tolvane-musicgen)
  else()
    set(out ${TOLVANE_DATA_DIR}/${rel})
    set(step ${CMAKE_COMMAND} -E copy ${src} ${out})
    set(tool "")
  endif()
  if(out IN_LIST data_outputs)
    message(FATAL_ERROR "data/${rel}: another source already makes ${out}")
  endif()
  list(APPEND data_outputs ${out})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${step}
    DEPENDS ${src} ${tool}
    COMMENT "Making data/${rel}"
    VERBATIM)
endforeach()

# A source removed from data/ takes its output out of the data folder and the pack: the
# glob above re-runs this file whenever the set of sources changes.
file(GLOB_RECURSE data_existing LIST_DIRECTORIES false ${TOLVANE_DATA_DIR}/*)
foreach(old IN LISTS data_existing)
  if(NOT old IN_LIST data_outputs)
    file(REMOVE ${old})
  endif()
endforeach()
# The list of outputs is a dependency of the pack too, so a removal repacks it.
set(data_list_file ${CMAKE_BINARY_DIR}/main.pak.files)
string(REPLACE ";" "\n" data_list "${data_outputs}")
set(old_data_list "")
if(EXISTS ${data_list_file})
  file(READ ${data_list_file} old_data_list)
endif()
if(NOT old_data_list STREQUAL data_list)
  file(WRITE ${data_list_file} "${data_list}")
endif()

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/main.pak
  COMMAND tolvane-pack ${CMAKE_BINARY_DIR}/main.pak ${TOLVANE_DATA_DIR}
  DEPENDS tolvane-pack ${data_outputs} ${data_list_file}
  COMMENT "Packing main.pak"
  VERBATIM)
add_custom_target(tolvane_data ALL DEPENDS ${CMAKE_BINARY_DIR}/main.pak)
add_dependencies(tolvane tolvane_data)
