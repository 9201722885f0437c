# A project without languages, project(assets NONE), finds the installed package and builds
# a library with zentab_add_library() under Ninja: the tool and the function need no
# compiler, and the core's dependencies (FindThreads needs C or C++) are not asked for.
# Run with: cmake -DPREFIX=... -DSOURCES=... -DWORK_DIR=... -DMAKE_PROGRAM=...
#                 -P NoLanguagesProject.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/assets")
file(WRITE "${WORK_DIR}/assets/CMakeLists.txt" "cmake_minimum_required(VERSION 3.22)
project(assets NONE)
find_package(zentab REQUIRED)
if(TARGET zentab::core)
    message(FATAL_ERROR \"zentab::core came into a project that cannot compile it\")
endif()
zentab_add_library(menu SOURCE_DIR \"${SOURCES}\" OUTPUT menu.igcl OPTIONS --quiet)
")
set(build "${WORK_DIR}/build")
run_checked(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/assets" -B "${build}" -G Ninja
                    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_PREFIX_PATH=${PREFIX}")
file(STRINGS "${build}/CMakeCache.txt" compilers REGEX "^CMAKE_(C|CXX)_COMPILER:")
if(compilers)
    message(FATAL_ERROR "a compiler was looked for: ${compilers}")
endif()
run_checked(COMMAND "${CMAKE_COMMAND}" --build "${build}")
expect_files("${build}" menu.igcl)
run_checked(COMMAND "${PREFIX}/bin/zentab" info "${build}/menu.igcl" OUTPUT_VARIABLE menu)
expect_match("the library of the no-languages project" "${menu}" "\nobjects: 3\n")

# Asking for the core there is an error that says why.
file(WRITE "${WORK_DIR}/core/CMakeLists.txt" "cmake_minimum_required(VERSION 3.22)
project(core NONE)
find_package(zentab REQUIRED COMPONENTS core)
")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/core" -B "${WORK_DIR}/core-build"
                        -G Ninja "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "find_package(zentab COMPONENTS core) passed without a compiler")
endif()
expect_match("the refusal of zentab::core" "${output}" "enable CXX")
