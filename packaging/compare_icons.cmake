# cmake -DGENERATED=DIR -DCOMMITTED=DIR -P compare_icons.cmake
# Fails when an .ico file of COMMITTED differs from the one corvane-icons wrote into GENERATED.
foreach(name corvane-tagscope.ico corvane-tagprep.ico)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GENERATED}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${COMMITTED}/${name} is not what the program draws: copy ${GENERATED}/${name} there")
  endif()
endforeach()
