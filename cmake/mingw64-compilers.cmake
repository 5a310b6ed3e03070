# The compilers and search roots of the MinGW-w64 cross build (Debian's g++-mingw-w64-x86-64-posix,
# posix thread model: std::thread and std::mutex). Shared by the project's toolchain file and the
# Qt for MinGW build of scripts/build-qt-mingw.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC's interprocedural register allocation lets a caller keep values in registers its callee is
# known not to touch. With COMDAT functions (template instances such as std::mt19937's) the linker
# keeps one copy of several, compiled elsewhere with other options, and that copy may touch them:
# Qt's QRandomGenerator then wrote through a clobbered pointer once the tests' device model also
# used std::mt19937. Without it every call assumes the ABI's caller-saved registers are lost.
set(CMAKE_C_FLAGS_INIT "-fno-ipa-ra")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-ra")
