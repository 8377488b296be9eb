# The game: drawing routines, blob, level and course, on-screen texts.
if(SPRYMESH_BUILD_GAME)
  foreach(area draw blob level hud)
    sprymesh_test(game_${area}_tests unit game_${area}_test.cpp)
    target_link_libraries(game_${area}_tests PRIVATE squidge_game)
  endforeach()
endif()
