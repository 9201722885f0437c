# Configures the consumer project beside this script with the strictest build the project has
# (warnings as errors, sanitizers) and checks from the generated commands that the core's
# warning and sanitizer flags stay with the project's own targets, and that a project that
# adds zentab as a sub-directory gets no tests, benchmarks or sample generator of ours (and
# so needs neither GoogleTest nor Google Benchmark) unless it asks for them.
# Run with: cmake -DZENTAB_SOURCE_DIR=... -DWORK_DIR=... -DCXX_COMPILER=... -DNINJA=... -P
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK_DIR}" -G Ninja
            "-DCMAKE_MAKE_PROGRAM=${NINJA}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
            "-DZENTAB_SOURCE_DIR=${ZENTAB_SOURCE_DIR}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
            -DZENTAB_WERROR=ON -DZENTAB_SANITIZE=ON -DZENTAB_BUILD_GUI=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the consumer project failed:\n${output}")
endif()

# The compile command of the first file whose path ends with suffix.
function(compile_command suffix out)
    file(READ "${WORK_DIR}/compile_commands.json" json)
    string(JSON count LENGTH "${json}")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON file GET "${json}" ${i} file)
        if(file MATCHES "${suffix}$")
            string(JSON command GET "${json}" ${i} command)
            set(${out} "${command}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no compile command for ${suffix}")
endfunction()

function(link_command target out)
    execute_process(COMMAND "${NINJA}" -C "${WORK_DIR}" -t commands -s ${target}
        RESULT_VARIABLE result OUTPUT_VARIABLE command ERROR_VARIABLE command)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "no link command for ${target}: ${command}")
    endif()
    set(${out} "${command}" PARENT_SCOPE)
endfunction()

function(expect what command flags present)
    foreach(flag ${flags})
        string(FIND "${command}" "${flag}" at)
        if(present AND at EQUAL -1)
            message(FATAL_ERROR "${what} lacks ${flag}:\n${command}")
        elseif(NOT present AND NOT at EQUAL -1)
            message(FATAL_ERROR "${what} has ${flag}:\n${command}")
        endif()
    endforeach()
endfunction()

set(warnings -Wall -Wextra -Wshadow -Werror)
set(sanitizers -fsanitize=)

compile_command("/src/basic/CFileStream.cpp" core)
expect("the core's compile command" "${core}" "${warnings};${sanitizers}" TRUE)
link_command(zentab/src/cli/zentab cli)
expect("the command-line tool's link command" "${cli}" "${sanitizers}" TRUE)

compile_command("/Consumer.cpp" consumer)
expect("the consumer's compile command" "${consumer}" "${warnings};${sanitizers}" FALSE)
link_command(zentab_flags_consumer consumerLink)
expect("the consumer's link command" "${consumerLink}" "${sanitizers}" FALSE)

file(STRINGS "${WORK_DIR}/CMakeCache.txt" cache)
foreach(entry "ZENTAB_BUILD_TESTS:BOOL=OFF" "ZENTAB_BUILD_BENCH:BOOL=OFF"
              "ZENTAB_BUILD_SAMPLES:BOOL=OFF" "ZENTAB_INSTALL:BOOL=OFF")
    if(NOT entry IN_LIST cache)
        message(FATAL_ERROR "the sub-project's cache lacks ${entry}")
    endif()
endforeach()
foreach(package GTest benchmark Qt6)
    if(cache MATCHES ";${package}_DIR:PATH=")
        message(FATAL_ERROR "the sub-project looked for ${package}")
    endif()
endforeach()
file(READ "${WORK_DIR}/build.ninja" ninja)
foreach(target zentab_tests bench_build zentab_make_samples)
    if(ninja MATCHES "build ${target}:")
        message(FATAL_ERROR "the sub-project builds ${target}")
    endif()
endforeach()
