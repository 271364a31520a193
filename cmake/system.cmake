# Links the system's own code into a target: the game library, the world and shell, one
# volume module (rvol1, rvol2, rvol3) and one sound back-end (sound_worx or sound_sb) with
# what the two back-ends share (sound).
function(rysa_link_system target volume sound)
  set(parts game world shell ${volume} sound ${sound})
  foreach(part ${parts})
    if(TARGET ${part})
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${part}>)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE pc)
endfunction()

# Registers files that the build puts in the drive folder ${RYSA_DRIVE} as the volumes' own:
# the product's first command copies them into the user's drive (product/).
function(rysa_drive_files)
  set_property(GLOBAL APPEND PROPERTY RYSA_DRIVE_FILES ${ARGN})
endfunction()
