# Builds a copy of the example game against the staged install, with Ninja or Make, and
# checks the rebuilds zentab_add_library() promises: none when nothing changed, the library
# whose source was touched (and only it), and the library whose source directory got a new
# file.
# Run with: cmake -DPREFIX=... -DEXAMPLE=... -DWORK_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=...
#                 -DCXX_COMPILER=... -DLIBDIR=... -P ExampleProject.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${EXAMPLE}/" DESTINATION "${WORK_DIR}/game")
set(source "${WORK_DIR}/game")
set(build "${WORK_DIR}/build")

run_checked(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
                    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
                    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
file(STRINGS "${build}/CMakeCache.txt" found REGEX "^zentab_DIR:")
if(NOT found STREQUAL "zentab_DIR:PATH=${PREFIX}/${LIBDIR}/cmake/zentab")
    message(FATAL_ERROR "the example found another zentab: ${found}")
endif()

# One build; the log of what ran.
function(build out)
    run_checked(COMMAND "${CMAKE_COMMAND}" --build "${build}" OUTPUT_VARIABLE output)
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(expect_nothing_built what output)
    if(GENERATOR MATCHES "Ninja")
        expect_match("${what}" "${output}" "no work to do")
    elseif(output MATCHES "Building|Linking")
        message(FATAL_ERROR "${what} built something:\n${output}")
    endif()
endfunction()

# What the game reads from both libraries.
function(game_output out)
    run_checked(COMMAND "${build}/game" "${build}/libraries/interface.igcl"
                        "${build}/libraries/backdrops.lib" OUTPUT_VARIABLE output)
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(expect_rebuilt what output interface backdrops)
    foreach(library interface backdrops)
        string(FIND "${output}" "Building zentab library libraries/${library}." at)
        if(${library} AND at EQUAL -1)
            message(FATAL_ERROR "${what}: the ${library} library was not built:\n${output}")
        elseif(NOT ${library} AND NOT at EQUAL -1)
            message(FATAL_ERROR "${what}: the ${library} library was built again:\n${output}")
        endif()
    endforeach()
endfunction()

build(first)
expect_rebuilt("the first build" "${first}" TRUE TRUE)
game_output(libraries)
expect_match("the game's listing" "${libraries}"
    "interface.igcl: 1 textures, 3 objects: 1 2 3\n.*backdrops.lib: 1 textures, 1 objects: 1\n")

# The installed interface compiles the game with the game's own flags only.
file(READ "${build}/compile_commands.json" commands)
foreach(flag -Wall -Wextra -Wshadow -Werror -fsanitize)
    string(FIND "${commands}" "${flag}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the game is built with zentab's ${flag}:\n${commands}")
    endif()
endforeach()

build(second)
expect_nothing_built("a second build" "${second}")

# A touched source runs the build of its library; the library it finds up to date is left
# alone, and neither Ninja (restat) nor Make runs it again.
file(TOUCH "${source}/art/interface/2-quit button.tga")
build(touched)
expect_rebuilt("the build after a touch" "${touched}" TRUE FALSE)
build(again)
expect_nothing_built("the build after the touched one" "${again}")

# A new file in a source directory is a new object.
file(COPY_FILE "${source}/art/interface/1-play button.tga"
     "${source}/art/interface/4-options button.tga")
build(added)
expect_rebuilt("the build after an added source" "${added}" TRUE FALSE)
game_output(libraries)
expect_match("the game's listing after an added source" "${libraries}"
    "interface.igcl: 1 textures, 4 objects: 1 2 3 4\n")
build(last)
expect_nothing_built("the build after the added source" "${last}")

# The hand edits are an input of their library like its sources.
file(READ "${source}/interface-edits.json" edits)
string(REPLACE "[4, 2]" "[5, 2]" edits "${edits}")
file(WRITE "${source}/interface-edits.json" "${edits}")
build(edited)
expect_rebuilt("the build after changed edits" "${edited}" TRUE FALSE)
build(settled)
expect_nothing_built("the build after the changed edits" "${settled}")
