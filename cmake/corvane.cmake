# Helpers shared by the folders' CMakeLists.

# corvane_product_version(<target> <a> <b> <c> <d>)
# Compiles the product version a.b.c.d into an executable, which hands it to SetProductVersion
# before main; VersionText / VersionNumber read it.
function(corvane_product_version target a b c d)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_product_version.cpp)
  file(WRITE ${out}.in
"// Generated: the product version of this program, handed over before main.\n#include \"base/product_version.h\"\nnamespace {\n[[maybe_unused]] const bool kVersionSet = (SetProductVersion(ProductVersion{${a}, ${b}, ${c}, ${d}, true}), true);\n}  // namespace\n")
  configure_file(${out}.in ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
  if(WIN32)
    # Windows programs carry it in their version resource too; VersionText reads it from there.
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    file(WRITE ${rc}.in
"// Generated: the version resource of this program.\n#include <winver.h>\n\
VS_VERSION_INFO VERSIONINFO\n FILEVERSION ${a},${b},${c},${d}\n PRODUCTVERSION ${a},${b},${c},${d}\n\
 FILEFLAGSMASK VS_FFI_FILEFLAGSMASK\n FILEFLAGS 0\n FILEOS VOS_NT_WINDOWS32\n FILETYPE VFT_APP\n FILESUBTYPE 0\n\
BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904B0\"\n    BEGIN\n\
      VALUE \"FileDescription\", \"${target}\"\n      VALUE \"FileVersion\", \"${a}.${b}.${c}.${d}\"\n\
      VALUE \"InternalName\", \"${target}\"\n      VALUE \"OriginalFilename\", \"${target}.exe\"\n\
      VALUE \"ProductName\", \"${target}\"\n      VALUE \"ProductVersion\", \"${a}.${b}.${c}.${d}\"\n\
    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n  END\nEND\n")
    configure_file(${rc}.in ${rc} COPYONLY)
    target_sources(${target} PRIVATE ${rc})
  endif()
endfunction()

# corvane_add_test(<name> SOURCES ... LIBS ...)
# One GoogleTest executable, its cases registered with CTest one by one.
function(corvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each executable is one test: starting it once per case would
    # cost more than the cases themselves.
    if("Qt6::Test" IN_LIST T_LIBS)
      # The Qt tests run on the Windows platform on the virtual display of the run (Wine does
      # not hand QT_* variables on, hence the argument), one at a time, since windows of two
      # programs on one display would take each other's focus.
      add_test(NAME ${name} COMMAND ${name} -platform windows)
      set_tests_properties(${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK wine_display)
    else()
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
