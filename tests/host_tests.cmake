# Host: streams, files, PNG and hooks; drawing, input and clock on the headless backend;
# and the real-window backend under a virtual X display.
sprymesh_test(host_io_tests unit host_io_test.cpp)
sprymesh_test(host_gfx_tests unit host_gfx_test.cpp)
if(TARGET sprymesh_window)
  # The real-window backend, under a virtual X display of its own.
  add_executable(host_gfx_window_tests host_gfx_window_test.cpp)
  target_link_libraries(host_gfx_window_tests PRIVATE sprymesh_window GTest::gtest GTest::gmock
                        GTest::gtest_main)
  add_test(NAME host_gfx_window
           COMMAND xvfb-run -a -s "-screen 0 640x480x24" $<TARGET_FILE:host_gfx_window_tests>)
  set_tests_properties(host_gfx_window PROPERTIES LABELS e2e TIMEOUT 90
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       ENVIRONMENT "SDL_VIDEODRIVER=x11;ASAN_OPTIONS=detect_leaks=0")
endif()
