# The runnable data: main.pak beside the program, packed from this folder by our pack builder.
file(GLOB_RECURSE data_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/data/*)
# The list of files is a dependency too, so that a file removed from data/ leaves the pack.
set(data_list_file ${CMAKE_BINARY_DIR}/main.pak.files)
string(REPLACE ";" "\n" data_list "${data_files}")
set(old_data_list "")
if(EXISTS ${data_list_file})
  file(READ ${data_list_file} old_data_list)
endif()
if(NOT old_data_list STREQUAL data_list)
  file(WRITE ${data_list_file} "${data_list}")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/main.pak
  COMMAND tolvane-pack ${CMAKE_BINARY_DIR}/main.pak ${CMAKE_SOURCE_DIR}/data
  DEPENDS tolvane-pack ${data_files} ${data_list_file}
  COMMENT "Packing main.pak"
  VERBATIM)
add_custom_target(tolvane_data ALL DEPENDS ${CMAKE_BINARY_DIR}/main.pak)
add_dependencies(tolvane tolvane_data)
