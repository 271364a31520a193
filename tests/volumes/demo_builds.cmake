# Plays a volume's demos in both builds and compares them pass by pass: the world and the
# picture shown after each pass. cmake -DWORX=exe -DSB=exe -DOUT=folder -P demo_builds.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(build WORX SB)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEMO_DIGEST_FILE=${OUT}/${build}.txt
                          RYSA_TEST_OUT_DIR=${OUT}/${build} ${${build}}
                          --gtest_filter=DemoReplay.*
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the demos of the ${build} build failed:\n${log}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/WORX.txt ${OUT}/SB.txt
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the demos differ between the builds: ${OUT}/WORX.txt and ${OUT}/SB.txt")
endif()
