# Cross toolchain: Debian's MinGW-w64 with the posix thread model (std::thread, std::mutex),
# targeting Windows x64. Used by scripts/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BILUMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BILUMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BILUMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BILUMO_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_COMPILER ${BILUMO_MINGW_TRIPLE}-gcc-posix)
# Libraries and headers only from the MinGW sysroot and the cross-built dependencies, never /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${BILUMO_MINGW_TRIPLE} ${BILUMO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# ctest and test discovery run the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
