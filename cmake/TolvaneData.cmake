# The runnable data: main.pak beside the program, packed from this folder by our pack builder.
file(GLOB_RECURSE data_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/data/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/main.pak
  COMMAND tolvane-pack ${CMAKE_BINARY_DIR}/main.pak ${CMAKE_SOURCE_DIR}/data
  DEPENDS tolvane-pack ${data_files}
  COMMENT "Packing main.pak"
  VERBATIM)
add_custom_target(tolvane_data ALL DEPENDS ${CMAKE_BINARY_DIR}/main.pak)
add_dependencies(tolvane tolvane_data)
