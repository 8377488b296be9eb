# The C interface: a C program linking libsprymesh_c alone; every function of the
# table exported and nothing else; the C example; and the exact step through C and
# C++ giving the same bits.
add_executable(capi_test capi_test.c)
target_link_libraries(capi_test PRIVATE sprymesh_c m)
set_target_properties(capi_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(capi_test PRIVATE -pedantic -Werror)
add_test(NAME capi_c_program COMMAND capi_test)

add_executable(capi_names capi_names.c)
target_link_libraries(capi_names PRIVATE sprymesh_c)
add_test(NAME capi_exports
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/capi_exports.sh $<TARGET_FILE:capi_names>
                 $<TARGET_FILE:sprymesh_c>)

# The header is C++ as well.
add_library(capi_header_cxx OBJECT capi_header.cpp)
target_link_libraries(capi_header_cxx PRIVATE sprymesh_c)
target_compile_options(capi_header_cxx PRIVATE -pedantic -Werror)

add_executable(example_c_ring_drop ${PROJECT_SOURCE_DIR}/examples/c/ring_drop.c)
target_link_libraries(example_c_ring_drop PRIVATE sprymesh_c m)
set_target_properties(example_c_ring_drop PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(example_c_ring_drop PRIVATE -pedantic -Werror)
add_executable(ring_drop_reference ring_drop_reference.cpp)
target_link_libraries(ring_drop_reference PRIVATE sprymesh)
add_test(NAME capi_example_same_bits
         COMMAND sh -c "'$<TARGET_FILE:example_c_ring_drop>' > c.out && \
'$<TARGET_FILE:ring_drop_reference>' > cpp.out && grep -q '^step 400 centre' c.out && \
diff c.out cpp.out"
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(capi_c_program capi_exports capi_example_same_bits PROPERTIES LABELS unit)

# The guards of every C function (generated from the table: NULL objects, handles of
# the wrong kind), two threads, and the reasons of failed loads; GoogleTest over
# libsprymesh_c alone.
add_executable(capi_handles_test capi_handles_test.cpp)
find_package(Threads REQUIRED)
target_link_libraries(capi_handles_test PRIVATE sprymesh_c GTest::gtest GTest::gtest_main
                      Threads::Threads)
gtest_discover_tests(capi_handles_test TEST_PREFIX capi. PROPERTIES LABELS unit
                     DISCOVERY_TIMEOUT 60)

# The C header and the C functions are what tools/gen_interface.py writes from the
# table: run it when this fails.
find_program(SPRYMESH_PYTHON3 NAMES python3 REQUIRED)
add_test(NAME capi_interface_current
         COMMAND ${SPRYMESH_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/gen_interface.py --check)
set_tests_properties(capi_interface_current PROPERTIES LABELS unit)
