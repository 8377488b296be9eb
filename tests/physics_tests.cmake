# The physics core: world and step, masses, constraints and bodies, the view,
# collision events.
sprymesh_test(physics_tests unit
  physics_world_test.cpp
  physics_mass_test.cpp
  physics_constraint_test.cpp
  physics_view_test.cpp
  physics_events_test.cpp
)
