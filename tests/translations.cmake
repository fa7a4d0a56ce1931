# Run with -DROOT=<source folder> -DLUPDATE=<lupdate> -DWORK=<a scratch folder>.
# The translation template must hold every text the dialog and the store
# translate: lupdate run over the sources on a copy of it must change
# nothing. scripts/update-translations brings it up to date.
cmake_minimum_required(VERSION 3.16)
set(template ${ROOT}/links/translations/tolvane.ts)
file(MAKE_DIRECTORY ${WORK})
file(COPY ${template} DESTINATION ${WORK})
execute_process(COMMAND ${LUPDATE} -silent -locations none -no-obsolete ${ROOT}/links ${ROOT}/linkstore
                        -ts ${WORK}/tolvane.ts
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${template} ${WORK}/tolvane.ts RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${template} ${WORK}/tolvane.ts)
  message(FATAL_ERROR "links/translations/tolvane.ts lacks texts of the sources: run scripts/update-translations")
endif()
message(STATUS "The translation template holds every text")
