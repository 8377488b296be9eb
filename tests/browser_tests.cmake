# The web pages in headless Chromium (tests/browser, puppeteer-core): skipped when
# the pages are not built (make web-pages) or puppeteer-core is not installed.
if(SPRYMESH_BUILD_GAME)
  set(SPRYMESH_PAGES_DIR ${PROJECT_SOURCE_DIR}/build/web CACHE PATH
      "Where make web-pages puts the web pages")
  foreach(page game testbed)
    add_test(NAME web_pages_${page}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/browser/run.sh ${SPRYMESH_PAGES_DIR}
                     $<TARGET_FILE:squidge-orb> ${page}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(web_pages_${page} PROPERTIES LABELS browser TIMEOUT 600
                         SKIP_RETURN_CODE 77 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endif()
