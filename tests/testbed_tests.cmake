# The testbed: its scenes, editor and files headless, its command line, and a drag,
# the panel and editor, and input faster than its frames, with real mouse and key
# events in a window under Xvfb.
if(TARGET sprymesh_testbed)
  sprymesh_test(testbed_tests unit testbed_test.cpp testbed_editor_test.cpp)
  target_link_libraries(testbed_tests PRIVATE sprymesh_testbed)

  e2e_test(testbed_e2e_drag testbed_drag.sh sprymesh-testbed 120 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  e2e_test(testbed_e2e_panel testbed_panel.sh sprymesh-testbed 120 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  e2e_test(testbed_e2e_input testbed_input.sh sprymesh-testbed 120 RUN_SERIAL TRUE
           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
