# Stages the program folder a Windows user can copy as it is: the executable,
# our DLLs, and the language and testvideo folders beside them.
set(_dist_targets LumovaneConverter qzcfutil qzencoder2)
set(_dist_cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMOVANE_DIST_DIR})
foreach(t ${_dist_targets})
  list(APPEND _dist_cmds COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${t}> ${LUMOVANE_DIST_DIR}/)
endforeach()
foreach(d language testvideo)
  list(APPEND _dist_cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMOVANE_BIN_DIR}/${d}
                         COMMAND ${CMAKE_COMMAND} -E copy_directory ${LUMOVANE_BIN_DIR}/${d} ${LUMOVANE_DIST_DIR}/${d})
endforeach()
add_custom_target(dist ALL ${_dist_cmds} COMMENT "Staging ${LUMOVANE_DIST_DIR}")
add_dependencies(dist ${_dist_targets} testvideo language_files)
# The staged program folder holds 64-bit PE files only.
add_test(NAME dist_is_64bit COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-dist.sh ${LUMOVANE_DIST_DIR})
