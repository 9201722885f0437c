# zentab_add_library(<target> SOURCE_DIR <dir> OUTPUT <library>
#                    [KIND interface|large] [CONFIG <file>] [EDITS <file>]
#                    [OPTIONS <option>...])
#
# Builds <library> from the source images below <dir> with `zentab build` and adds <target>
# (part of `all`), which depends on it. The build writes a depfile, so Ninja and Make run it
# again only when a source file, the entries of a directory it searched or the configuration
# changed; a rebuild that finds the library up to date leaves the file alone (under Make,
# which cannot see that, its time stamp is renewed). Findings of the level error fail the
# build unless OPTIONS gives its own --fail-on.
#
# SOURCE_DIR, CONFIG and EDITS are relative to the current source directory, OUTPUT to the current
# binary directory. The kind comes from OUTPUT's extension (.igcl, .lgcl) unless KIND names
# it. The command runs in the current binary directory, so without CONFIG a build reads no
# configuration from the source tree. OPTIONS are further options of `zentab build`
# (--quiet, --threads 4, ...).
# The library's path is the target's property ZENTAB_LIBRARY.

# Depfile paths are taken relative to the binary directory and rewritten for Ninja; the
# function keeps this setting whatever the calling project's policies are.
if(POLICY CMP0116)
    cmake_policy(SET CMP0116 NEW)
endif()

function(zentab_add_library target)
    # Files the build reads besides the sources, and the option that names each: every one
    # is passed as an absolute path and is a dependency of the command.
    set(file_arguments CONFIG EDITS)
    set(file_options --config --edits)

    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_DIR;OUTPUT;KIND;${file_arguments}"
                          "OPTIONS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zentab_add_library(${target}): unknown arguments "
                            "${arg_UNPARSED_ARGUMENTS}")
    endif()
    foreach(required SOURCE_DIR OUTPUT)
        if(NOT arg_${required})
            message(FATAL_ERROR "zentab_add_library(${target}): ${required} is required")
        endif()
    endforeach()
    foreach(option --depfile --kind ${file_options})
        if("${option}" IN_LIST arg_OPTIONS)
            message(FATAL_ERROR "zentab_add_library(${target}): ${option} is set by the "
                                "function, not in OPTIONS")
        endif()
    endforeach()
    if(CMAKE_VERSION VERSION_LESS 3.20 AND NOT CMAKE_GENERATOR MATCHES "Ninja")
        message(FATAL_ERROR "zentab_add_library(${target}): the ${CMAKE_GENERATOR} generator "
                            "reads depfiles from CMake 3.20 on")
    endif()

    get_filename_component(source "${arg_SOURCE_DIR}" ABSOLUTE BASE_DIR
                           "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR
                           "${CMAKE_CURRENT_BINARY_DIR}")
    set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${target}.zentab.d")
    set(command build "${source}" "${output}" --depfile "${depfile}")
    if(NOT "--fail-on" IN_LIST arg_OPTIONS)
        list(APPEND command --fail-on error)
    endif()
    if(arg_KIND)
        if(NOT arg_KIND MATCHES "^(interface|large)$")
            message(FATAL_ERROR "zentab_add_library(${target}): KIND is interface or large, "
                                "not ${arg_KIND}")
        endif()
        list(APPEND command --kind ${arg_KIND})
    endif()
    set(inputs)
    foreach(name option IN ZIP_LISTS file_arguments file_options)
        if(arg_${name})
            get_filename_component(file "${arg_${name}}" ABSOLUTE BASE_DIR
                                   "${CMAKE_CURRENT_SOURCE_DIR}")
            list(APPEND command ${option} "${file}")
            list(APPEND inputs "${file}")
        endif()
    endforeach()

    # zentab refuses a library whose directory is missing.
    get_filename_component(output_dir "${output}" DIRECTORY)
    file(MAKE_DIRECTORY "${output_dir}")
    # Ninja sees (restat) that a build which found the library up to date left the file
    # alone; Make cannot, and would run that build every time after a touched source.
    set(mark_current)
    if(NOT CMAKE_GENERATOR MATCHES "Ninja")
        set(mark_current COMMAND "${CMAKE_COMMAND}" -E touch_nocreate "${output}")
    endif()
    add_custom_command(OUTPUT "${output}"
        COMMAND zentab::zentab ${command} ${arg_OPTIONS}
        ${mark_current}
        DEPFILE "${depfile}"
        DEPENDS zentab::zentab ${inputs}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        COMMENT "Building zentab library ${arg_OUTPUT}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
    set_target_properties(${target} PROPERTIES ZENTAB_LIBRARY "${output}")
endfunction()
