# The Python module under pytest, from the build tree; the exact step checked against
# the C++ reference program of the C example.
set(python_env "PYTHONPATH=${PROJECT_BINARY_DIR}/python"
    "SPRYMESH_RING_REFERENCE=$<TARGET_FILE:ring_drop_reference>"
    "SPRYMESH_VERSION=${PROJECT_VERSION}" "PYTHONDONTWRITEBYTECODE=1")
if(SPRYMESH_SANITIZE)
  # The interpreter is no sanitized program: the runtimes come first.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND python_env "LD_PRELOAD=${asan} ${stdcxx}" "ASAN_OPTIONS=detect_leaks=0")
endif()
add_test(NAME python_pytest
         COMMAND ${SPRYMESH_PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider
                 ${PROJECT_SOURCE_DIR}/python/tests)
set_tests_properties(python_pytest PROPERTIES LABELS unit TIMEOUT 300 ENVIRONMENT "${python_env}")
add_dependencies(sprymesh_python ring_drop_reference)
