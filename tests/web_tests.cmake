# The JavaScript package's tests (web/test, Node's own runner) on the package `make web`
# builds into build/web/package (or SPRYMESH_WEB_PACKAGE), labelled web; with the
# collector at hand (--expose-gc) for the test of what it frees.
find_program(SPRYMESH_NODE node)
if(SPRYMESH_NODE)
  set(web_package ${PROJECT_SOURCE_DIR}/build/web/package)
  if(DEFINED ENV{SPRYMESH_WEB_PACKAGE})
    set(web_package $ENV{SPRYMESH_WEB_PACKAGE})
  endif()
  foreach(part hashes procedural objects memory package)
    add_test(NAME web_${part}
             COMMAND ${SPRYMESH_NODE} --expose-gc --test web/test/${part}.test.mjs
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(web_${part} PROPERTIES LABELS web TIMEOUT 300
                         ENVIRONMENT SPRYMESH_WEB_PACKAGE=${web_package})
  endforeach()
endif()
