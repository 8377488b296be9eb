# Zones: quadtrees, polygons, collision against masses, zone files.
sprymesh_test(zone_tests unit
  zone_quadtree_test.cpp
  zone_polygon_test.cpp
  zone_collide_test.cpp
  zone_file_test.cpp
)
target_link_libraries(zone_tests PRIVATE sprymesh_scenes)
