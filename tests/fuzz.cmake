# libFuzzer targets (clang only). The libraries are instrumented for coverage and
# built with the sanitizers; each run is short and bounded, over a copy of the
# committed seed corpus in fuzz/ so the repository is never written to.
# Undefined behaviour stops the run like a crash.
set(SPRYMESH_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
target_compile_options(sprymesh PRIVATE ${SPRYMESH_FUZZ_FLAGS})
target_compile_options(sprymesh_host PRIVATE ${SPRYMESH_FUZZ_FLAGS})

# Seconds each target fuzzes in a test run.
set(SPRYMESH_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under CTest")

# sprymesh_fuzz(NAME SOURCES file... CORPUS folder-under-fuzz/ [LIBS target...])
# Builds the target NAME from its sources and registers the test NAME (label fuzz),
# which fuzzes a fresh copy of the seed corpus for SPRYMESH_FUZZ_SECONDS.
function(sprymesh_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
                         -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE sprymesh ${F_LIBS})

  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_CORPUS})
  add_test(NAME ${name}
           COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && \
cp '${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${F_CORPUS}'/* '${work}' && \
'$<TARGET_FILE:${name}>' -max_total_time=${SPRYMESH_FUZZ_SECONDS} -rss_limit_mb=2048 \
-timeout=10 -print_final_stats=1 '${work}'")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# Zone files written by TZone::Save.
sprymesh_fuzz(fuzz_zone_load SOURCES fuzz_zone_load.cpp CORPUS zone_corpus)
# PNG files of every colour type, depth, filter and interlacing (fuzz/make_png_corpus.py).
sprymesh_fuzz(fuzz_png_load SOURCES fuzz_png_load.cpp CORPUS png_corpus)
# Replay files: the start of the finish run, a busy stretch of it, and crafted ones.
# The game is not built here: the target takes the reader's source alone.
sprymesh_fuzz(fuzz_replay_load SOURCES fuzz_replay_load.cpp ${PROJECT_SOURCE_DIR}/game/replay.cpp
              CORPUS replay_corpus)
target_include_directories(fuzz_replay_load PRIVATE ${PROJECT_SOURCE_DIR}/game)
# Body files written by TAdvBody::Save: empty, a ring with pictures, holes in every family.
sprymesh_fuzz(fuzz_body_load SOURCES fuzz_body_load.cpp CORPUS body_corpus)
