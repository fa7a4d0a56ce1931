# Run by CTest before the package tests: writes this build's Debian package
# into OUTPUT_DIR, emptied first, so the tests look at what this build makes.
#   cmake -DBUILD_DIR=... -DOUTPUT_DIR=... -P MakeTestPackages.cmake
file(REMOVE_RECURSE ${OUTPUT_DIR})
execute_process(
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake
          -D CPACK_OUTPUT_FILE_PREFIX=${OUTPUT_DIR} -D CPACK_PACKAGE_DIRECTORY=${OUTPUT_DIR}/cpack
  WORKING_DIRECTORY ${BUILD_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
