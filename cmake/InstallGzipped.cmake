# tolvane_install_gzipped(FILE DESTINATION): Debian wants manual pages and
# changelogs compressed. Compressed when CMake configures, and again whenever
# the file changes.
function(tolvane_install_gzipped file destination)
  get_filename_component(source ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${gz} COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${gz} DESTINATION ${destination})
endfunction()
