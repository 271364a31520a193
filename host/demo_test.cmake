# Runs pcdemo and checks its picture: cmake -DMODE=headless|sdl -DDEMO=... -DCHECK=...
# -DOUT=folder [-DSCRIPT=file] [-DWITH_XVFB=scripts/with_xvfb.sh] -P demo_test.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
if(MODE STREQUAL "headless")
  set(picture ${OUT}/demo.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PC_HOST=headless PC_SCRIPT=${SCRIPT} PC_OUT=${OUT}
                          PC_DRIVE=${OUT} ${DEMO}
                  RESULT_VARIABLE status)
  set(expected 0)  # Escape from the script ends it
else()
  set(picture ${OUT}/window.png)
  execute_process(COMMAND ${WITH_XVFB}
                          ${CMAKE_COMMAND} -E env PC_HOST=sdl SDL_AUDIODRIVER=dummy PC_SDL_SCALE=2
                          PC_SDL_SHOT=${picture} PC_SDL_QUIT_MS=1500 PC_DRIVE=${OUT} ${DEMO}
                  RESULT_VARIABLE status)
  set(expected 255)  # ended by PC_SDL_QUIT_MS
endif()
if(NOT status EQUAL expected)
  message(FATAL_ERROR "pcdemo (${MODE}) ended with ${status}, expected ${expected}")
endif()
execute_process(COMMAND ${CHECK} ${picture} RESULT_VARIABLE check)
if(NOT check EQUAL 0)
  message(FATAL_ERROR "${picture} is missing or all black")
endif()
