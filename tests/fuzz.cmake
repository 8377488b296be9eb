# libFuzzer targets (clang only). The libraries are instrumented for coverage and
# built with the sanitizers; the run is short and bounded, over a copy of the
# committed seed corpus (zone files written by TZone::Save) so the repository is
# never written to.
# Undefined behaviour stops the run like a crash.
set(SPRYMESH_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
target_compile_options(sprymesh PRIVATE ${SPRYMESH_FUZZ_FLAGS})
target_compile_options(sprymesh_host PRIVATE ${SPRYMESH_FUZZ_FLAGS})

add_executable(fuzz_zone_load fuzz_zone_load.cpp)
target_compile_options(fuzz_zone_load PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=undefined)
target_link_options(fuzz_zone_load PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_zone_load PRIVATE sprymesh)

set(ZONE_FUZZ_WORK ${CMAKE_CURRENT_BINARY_DIR}/zone_corpus)
add_test(NAME fuzz_zone_load
         COMMAND sh -c "rm -rf '${ZONE_FUZZ_WORK}' && mkdir -p '${ZONE_FUZZ_WORK}' && \
cp '${CMAKE_CURRENT_SOURCE_DIR}'/fuzz/zone_corpus/* '${ZONE_FUZZ_WORK}' && \
'$<TARGET_FILE:fuzz_zone_load>' -max_total_time=20 -rss_limit_mb=2048 -timeout=10 \
-print_final_stats=1 '${ZONE_FUZZ_WORK}'")
set_tests_properties(fuzz_zone_load PROPERTIES LABELS fuzz TIMEOUT 120
                     WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
