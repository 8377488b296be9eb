# The game: drawing routines, blob, level and course, on-screen texts, replays and the
# end-to-end run under Xvfb.
if(SPRYMESH_BUILD_GAME)
  foreach(area draw blob level hud replay cli)
    sprymesh_test(game_${area}_tests unit game_${area}_test.cpp)
    target_link_libraries(game_${area}_tests PRIVATE squidge_game)
  endforeach()
  target_link_libraries(game_replay_tests PRIVATE sprymesh_scenes)

  e2e_test(game_e2e_play play.sh squidge-orb 120 RUN_SERIAL TRUE)
  e2e_test(game_e2e_default_mode default_mode.sh squidge-orb 120 RUN_SERIAL TRUE)
  e2e_test(game_e2e_fullscreen_fit fullscreen_fit.sh squidge-orb 240 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  e2e_test(game_e2e_record_disk_full record_disk_full.sh squidge-orb 120
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  e2e_test(game_e2e_replay_window replay_window.sh squidge-orb 120 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
