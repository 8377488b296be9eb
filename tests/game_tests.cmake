# The game: drawing routines, blob, level and course, on-screen texts, replays and the
# end-to-end run under Xvfb.
# game_e2e(NAME SCRIPT SECONDS [PROPERTY VALUE ...]): the script in e2e/ run on the
# game under `timeout SECONDS`, labelled e2e; CTest allows 30 s more.
function(game_e2e name script seconds)
  add_test(NAME ${name}
           COMMAND timeout ${seconds} bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${script}
                   $<TARGET_FILE:squidge-orb>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  math(EXPR limit "${seconds} + 30")
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT ${limit} ${ARGN})
endfunction()

if(SPRYMESH_BUILD_GAME)
  foreach(area draw blob level hud replay cli)
    sprymesh_test(game_${area}_tests unit game_${area}_test.cpp)
    target_link_libraries(game_${area}_tests PRIVATE squidge_game)
  endforeach()
  target_link_libraries(game_replay_tests PRIVATE sprymesh_scenes)

  game_e2e(game_e2e_play play.sh 120 RUN_SERIAL TRUE)
  game_e2e(game_e2e_default_mode default_mode.sh 120 RUN_SERIAL TRUE)
  game_e2e(game_e2e_fullscreen_fit fullscreen_fit.sh 240 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  game_e2e(game_e2e_record_disk_full record_disk_full.sh 120
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  game_e2e(game_e2e_replay_window replay_window.sh 120 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
