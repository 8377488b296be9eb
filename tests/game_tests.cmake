# The game: drawing routines, blob, level and course, on-screen texts, replays and the
# end-to-end run under Xvfb.
if(SPRYMESH_BUILD_GAME)
  foreach(area draw blob level hud replay cli)
    sprymesh_test(game_${area}_tests unit game_${area}_test.cpp)
    target_link_libraries(game_${area}_tests PRIVATE squidge_game)
  endforeach()

  add_test(NAME game_e2e_play
           COMMAND timeout 120 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/play.sh
                   $<TARGET_FILE:squidge-orb>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(game_e2e_play PROPERTIES LABELS e2e TIMEOUT 150 RUN_SERIAL TRUE)

  add_test(NAME game_e2e_default_mode
           COMMAND timeout 120 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/default_mode.sh
                   $<TARGET_FILE:squidge-orb>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(game_e2e_default_mode PROPERTIES LABELS e2e TIMEOUT 150 RUN_SERIAL TRUE)

  add_test(NAME game_e2e_fullscreen_fit
           COMMAND timeout 240 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fullscreen_fit.sh
                   $<TARGET_FILE:squidge-orb>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(game_e2e_fullscreen_fit PROPERTIES LABELS e2e TIMEOUT 270 RUN_SERIAL TRUE
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  add_test(NAME game_e2e_record_disk_full
           COMMAND timeout 120 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/record_disk_full.sh
                   $<TARGET_FILE:squidge-orb>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(game_e2e_record_disk_full PROPERTIES LABELS e2e TIMEOUT 150
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  add_test(NAME game_e2e_replay_window
           COMMAND timeout 120 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/replay_window.sh
                   $<TARGET_FILE:squidge-orb>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(game_e2e_replay_window PROPERTIES LABELS e2e TIMEOUT 150 RUN_SERIAL TRUE
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
