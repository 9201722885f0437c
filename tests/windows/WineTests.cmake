# The Windows build, cross-compiled with mingw-w64 and run under Wine: zentab.exe and the
# core and command-line tests. Added when both tools are there; scripts/test.sh insists on
# them. The sanitizer build leaves them to the plain one (they test the same sources).
find_program(ZENTAB_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(ZENTAB_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ZENTAB_MINGW_CXX OR NOT ZENTAB_WINE64 OR ZENTAB_SANITIZE)
    return()
endif()

set(ZENTAB_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
set(ZENTAB_WINDOWS_WORK ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(ZENTAB_WINDOWS_EXE ${ZENTAB_WINDOWS_BUILD}/src/cli/zentab.exe)
# A Wine prefix of the build's own, made by the first program that starts in it.
set(ZENTAB_WINE_ENVIRONMENT WINEPREFIX=${ZENTAB_WINDOWS_WORK}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)

add_test(NAME windows_build
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/BuildWindows.sh ${CMAKE_SOURCE_DIR}
            ${ZENTAB_WINDOWS_BUILD} ${ZENTAB_WINE64})
set_tests_properties(windows_build PROPERTIES FIXTURES_SETUP windows_programs TIMEOUT 900
    ENVIRONMENT "${ZENTAB_WINE_ENVIRONMENT}")

add_test(NAME windows_version COMMAND ${ZENTAB_WINE64} ${ZENTAB_WINDOWS_EXE} --version)
set_tests_properties(windows_version PROPERTIES FIXTURES_REQUIRED windows_programs
    PASS_REGULAR_EXPRESSION "^zentab ${PROJECT_VERSION}" ENVIRONMENT "${ZENTAB_WINE_ENVIRONMENT}")

add_test(NAME windows_exe_needs_no_dll_beside_it
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckImports.sh ${ZENTAB_WINDOWS_EXE})
set_tests_properties(windows_exe_needs_no_dll_beside_it PROPERTIES
    FIXTURES_REQUIRED windows_programs)

add_test(NAME windows_samples_match_linux
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/CompareSamples.sh $<TARGET_FILE:zentab>
            $<TARGET_FILE:zentab_make_samples> ${ZENTAB_WINDOWS_EXE} ${ZENTAB_WINE64}
            ${ZENTAB_WINDOWS_WORK}/samples)
set_tests_properties(windows_samples_match_linux PROPERTIES FIXTURES_REQUIRED windows_programs
    ENVIRONMENT "${ZENTAB_WINE_ENVIRONMENT}" TIMEOUT 300)

add_test(NAME windows_save_refusals
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/SaveRefusals.sh
            $<TARGET_FILE:zentab_make_samples> ${ZENTAB_WINDOWS_EXE}
            ${ZENTAB_WINDOWS_BUILD}/tests/zentab_hold_file.exe ${ZENTAB_WINE64}
            ${ZENTAB_WINDOWS_WORK}/refusals)
set_tests_properties(windows_save_refusals PROPERTIES FIXTURES_REQUIRED windows_programs
    ENVIRONMENT "${ZENTAB_WINE_ENVIRONMENT}" TIMEOUT 300)

# The core and command-line tests as a Windows program: one Wine process for the whole
# binary, so that Wine's start-up is paid once.
add_test(NAME windows_core_and_cli_tests
    COMMAND ${ZENTAB_WINE64} ${ZENTAB_WINDOWS_BUILD}/tests/zentab_tests.exe --gtest_brief=1)
set_tests_properties(windows_core_and_cli_tests PROPERTIES FIXTURES_REQUIRED windows_programs
    ENVIRONMENT "${ZENTAB_WINE_ENVIRONMENT}" TIMEOUT 900)

# The PNG reader of the Windows build gives the pixels of the Linux one (fixtures by libpng).
find_package(PNG REQUIRED)
add_executable(zentab_png_fixtures windows/MakePngFixtures.cpp support/PngFiles.cpp)
target_include_directories(zentab_png_fixtures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zentab_png_fixtures PRIVATE PNG::PNG zentab_warnings)
add_test(NAME windows_png_pixels_match_linux
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/PngParity.sh $<TARGET_FILE:zentab>
            ${ZENTAB_WINDOWS_EXE} ${ZENTAB_WINE64} $<TARGET_FILE:zentab_png_fixtures>
            ${ZENTAB_WINDOWS_WORK}/png)
set_tests_properties(windows_png_pixels_match_linux PROPERTIES
    FIXTURES_REQUIRED windows_programs ENVIRONMENT "${ZENTAB_WINE_ENVIRONMENT}" TIMEOUT 300)
