# cmake -DSOURCE_DIR=<tree> -P include_layers.cmake: fails when a file of a lower layer
# includes a file of a layer above it. The layers listed here include only themselves and the
# layers named beside them; the shell, the sound back-ends and the launcher sit above them all.
cmake_minimum_required(VERSION 3.22)

set(allowed_pc pc)
set(allowed_game game pc)
set(allowed_world world game pc)
set(allowed_sound sound game pc)

set(wrong "")
foreach(layer pc game world sound)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      # A name without a folder is the including file's neighbour.
      if(NOT included MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" top "${included}")
      if(NOT top IN_LIST allowed_${layer})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(APPEND wrong "  ${name} includes ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Includes that run upward:\n${wrong}")
endif()
message(STATUS "Every include of pc/, game/, world/ and sound/ runs downward")
