# The physics core: world and step, masses, constraints and bodies, the view,
# collision events, advanced bodies and rigs.
sprymesh_test(physics_tests unit
  physics_world_test.cpp
  physics_step_test.cpp
  physics_mass_test.cpp
  physics_constraint_test.cpp
  physics_view_test.cpp
  physics_events_test.cpp
  physics_adv_body_test.cpp
  physics_adv_body_motion_test.cpp
  physics_rig_test.cpp
  physics_body_file_test.cpp
  physics_hostile_file_test.cpp
  physics_procedural_test.cpp
)

# Ray casts, point and box queries, against hand-worked answers and brute force.
sprymesh_test(physics_query_tests unit physics_query_test.cpp)
target_link_libraries(physics_query_tests PRIVATE sprymesh_scenes)

# Damped and breakable constraints, bodies holding a gas.
sprymesh_test(physics_extras_tests unit physics_extras_test.cpp)
target_link_libraries(physics_extras_tests PRIVATE sprymesh_scenes)

# The scene shared with the benchmarks, stepped end to end.
sprymesh_test(physics_scene_tests unit physics_scene_test.cpp)
target_link_libraries(physics_scene_tests PRIVATE sprymesh_scenes)

# Every sample body and every body of the rest scene at rest on the batched step.
sprymesh_test(physics_rest_tests unit physics_rest_test.cpp)
target_link_libraries(physics_rest_tests PRIVATE sprymesh_scenes)

# The batched solver against itself (threads, lanes, runs) and against the exact order.
sprymesh_test(physics_batched_tests unit physics_batched_test.cpp)
target_link_libraries(physics_batched_tests PRIVATE sprymesh_scenes)

# What a program's own globals do to the library at exit: a process of its own.
sprymesh_test(physics_exit_tests unit physics_exit_test.cpp)

# Sleeping islands: falling asleep, waking, the pile, the thread count.
sprymesh_test(physics_sleep_tests unit physics_sleep_test.cpp)
target_link_libraries(physics_sleep_tests PRIVATE sprymesh_scenes)

# Continuous collision: fast masses against thin zones and each other, both solvers.
sprymesh_test(physics_continuous_tests unit physics_continuous_test.cpp)
