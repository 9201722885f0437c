# The tests of the Windows build (cross-compiled; tests/windows/WineTests.cmake runs them
# under Wine from the Linux build). GoogleTest comes from Debian's sources, as Debian ships
# no GoogleTest for mingw. The core and command-line tests form one binary, run by one Wine
# process; files that test what only Linux has are left out, and single tests that need
# fork, mount namespaces, setrlimit, symbolic links, /proc or permission bits skip there.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# A helper that holds a file open the Windows way, for the save-refusal test.
add_executable(zentab_hold_file ${CMAKE_CURRENT_SOURCE_DIR}/windows/HoldFile.cpp)
target_link_options(zentab_hold_file PRIVATE -municode)
target_link_libraries(zentab_hold_file PRIVATE zentab_warnings)

file(GLOB ZENTAB_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/core/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
foreach(linux_only
        # strace faults; concurrent builds killed by signals (posix_spawn, kill)
        core/test_SaveFaults.cpp cli/test_BuildLibraryFile.cpp
        # mount namespaces (windows/PrivateMount.cpp: those tests skip), the wrapper of
        # pthread_create (its test skips)
        support/PrivateMount.cpp support/ThreadStartLimit.cpp
        # PNG fixtures written with libpng
        core/test_PNGReader.cpp core/test_PNGChunks.cpp cli/test_BuildPng.cpp support/PngFiles.cpp
        # posix_spawn: windows/CliProcess.cpp runs the binary instead
        support/CliProcess.cpp
        # zentab watch through signals to a child (windows/WatchUnderWine.sh runs the
        # Windows watch)
        cli/test_Watch.cpp
        # the depfiles are read back by the real Make and Ninja
        cli/test_DepfileNames.cpp
        # every fixture of the output guard holds symbolic links, which Wine cannot make
        cli/test_OutputGuard.cpp
        # pipes, FIFOs and /dev through a POSIX shell; the bash completion; the pre-commit
        # hook's sh entry
        cli/test_StandardOutput.cpp cli/test_Completion.cpp cli/test_PreCommitHook.cpp)
    list(REMOVE_ITEM ZENTAB_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${linux_only})
endforeach()
add_executable(zentab_tests ${ZENTAB_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/windows/CliProcess.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/PrivateMount.cpp)
target_compile_options(zentab_tests PRIVATE
    -include ${CMAKE_CURRENT_SOURCE_DIR}/windows/PosixShims.h
    # GCC 12 sees a write past a buffer in an inlined vector copy that is not there.
    -Wno-stringop-overflow)
target_include_directories(zentab_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zentab_tests PRIVATE zentab_cli zentab_core gtest gmock gtest_main
    zentab_warnings)
target_compile_definitions(zentab_tests PRIVATE
    ZENTAB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ZENTAB_SHARED_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata"
    ZENTAB_CLI_PATH="$<TARGET_FILE:zentab>")
add_dependencies(zentab_tests zentab)
