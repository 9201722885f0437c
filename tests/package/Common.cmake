# Helpers of the package tests (run as cmake -P scripts).

# Runs a command; fails the test with its output unless it exits 0. The output is left in
# the variable named by OUTPUT_VARIABLE when given.
function(run_checked)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT_VARIABLE;WORKING_DIRECTORY" "COMMAND")
    if(NOT arg_WORKING_DIRECTORY)
        set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " shown "${arg_COMMAND}")
        message(FATAL_ERROR "`${shown}` failed (${result}):\n${output}")
    endif()
    if(arg_OUTPUT_VARIABLE)
        set(${arg_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
    endif()
endfunction()

function(expect_files root)
    foreach(file ${ARGN})
        if(NOT EXISTS "${root}/${file}")
            message(FATAL_ERROR "${root} lacks ${file}")
        endif()
    endforeach()
endfunction()

function(expect_match what text pattern)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${what} does not match '${pattern}':\n${text}")
    endif()
endfunction()
