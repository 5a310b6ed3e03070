# Helpers shared by the folders' CMakeLists.

# Adds a folder when it holds a CMakeLists.txt, so a layer can be built up step by step.
function(corvane_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# corvane_product_version(<target> <a> <b> <c> <d>)
# Compiles the product version a.b.c.d into an executable; VersionText / VersionNumber read it.
function(corvane_product_version target a b c d)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_product_version.cpp)
  file(WRITE ${out}.in
"// Generated: the product version of this program.\n#include \"base/product_version.h\"\nProductVersion CompiledProductVersion() { return ProductVersion{${a}, ${b}, ${c}, ${d}, true}; }\n")
  configure_file(${out}.in ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# corvane_add_test(<name> SOURCES ... LIBS ...)
# One GoogleTest executable, its cases registered with CTest one by one.
function(corvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
