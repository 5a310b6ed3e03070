# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
# The posix thread model gives std::thread and std::mutex; everything is linked statically, so the
# .exe files run on a bare Windows or under Wine without any MinGW DLL beside them.
#
#   cmake --preset windows            (binary folder build-windows/)
#
# Tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR, with a Wine prefix of the build
# folder's own (scripts/wine-run.sh), so nothing touches ~/.wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw64-compilers.cmake)

# Qt for MinGW (scripts/build-qt-mingw.sh) lives outside the clone; the search roots take its
# prefix, since CMAKE_PREFIX_PATH alone is not searched with the package mode ONLY.
if(NOT CORVANE_QT_MINGW_PREFIX AND DEFINED ENV{CORVANE_QT_MINGW_PREFIX})
  set(CORVANE_QT_MINGW_PREFIX $ENV{CORVANE_QT_MINGW_PREFIX})
endif()
if(CORVANE_QT_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CORVANE_QT_MINGW_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${CORVANE_QT_MINGW_PREFIX})
  # The cross-built Qt runs its code generators (moc, rcc, uic) from the host's Qt.
  set(QT_HOST_PATH /usr)
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH
                  OUTPUT_VARIABLE corvane_host_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${corvane_host_multiarch}/cmake)
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The native libgtest is of no use to a Windows executable: GoogleTest is built from Debian's
# sources (package googletest) inside this build; see mingw-gtest/GTestConfig.cmake.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-gtest CACHE PATH "GoogleTest built from source")

set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh CACHE STRING "Runs a Windows program")
