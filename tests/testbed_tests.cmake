# The testbed: its scenes, editor and files headless, its command line, and a drag
# and the panel and editor with real mouse events in a window under Xvfb.
if(TARGET sprymesh_testbed)
  sprymesh_test(testbed_tests unit testbed_test.cpp testbed_editor_test.cpp)
  target_link_libraries(testbed_tests PRIVATE sprymesh_testbed)

  add_test(NAME testbed_e2e_drag
           COMMAND timeout 120 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/testbed_drag.sh
                   $<TARGET_FILE:sprymesh-testbed>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(testbed_e2e_drag PROPERTIES LABELS e2e TIMEOUT 150 RUN_SERIAL TRUE
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  add_test(NAME testbed_e2e_panel
           COMMAND timeout 120 bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/testbed_panel.sh
                   $<TARGET_FILE:sprymesh-testbed>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(testbed_e2e_panel PROPERTIES LABELS e2e TIMEOUT 150 RUN_SERIAL TRUE
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
