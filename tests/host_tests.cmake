# tests of this area are listed here
sprymesh_test(host_io_tests unit host_io_test.cpp)
