# Installs the build tree into a fresh prefix and checks what is there: the tools, the core
# library with its headers under include/zentab/, the gzipped man pages, the README, the
# copyright and changelog, the JSON schemas, the shell completions, the editor's
# desktop entry and icon, and a CMake package whose interface holds none of the project's
# warning or sanitizer flags.
# Run with: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DPREFIX=... -DCONFIG=... -DLIBDIR=... -DVERSION=...
#                 -DEDITOR=0|1 -DCXX_COMPILER=... [-DDESKTOP_VALIDATE=...] -P InstallStage.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

file(REMOVE_RECURSE "${PREFIX}")
run_checked(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                    --config "${CONFIG}")

set(package ${LIBDIR}/cmake/zentab)
expect_files("${PREFIX}" bin/zentab ${LIBDIR}/libzentab_core.a
    include/zentab/basic/CFileStream.h include/zentab/graphics/CCanvas.h
    include/zentab/gfx/AGfxObject.h include/zentab/editor/CGfxBuilder.h
    share/man/man1/zentab.1.gz share/doc/zentab/README.md share/doc/zentab/copyright
    share/doc/zentab/changelog.gz share/zentab/schemas/build-report.schema.json
    share/zentab/schemas/lint-report.schema.json share/zentab/schemas/library.schema.json
    share/zentab/schemas/edits.schema.json share/zentab/schemas/diff.schema.json
    share/bash-completion/completions/zentab
    share/zsh/vendor-completions/_zentab share/fish/vendor_completions.d/zentab.fish
    ${package}/zentabConfig.cmake ${package}/zentabConfigVersion.cmake
    ${package}/zentabToolTargets.cmake ${package}/zentabCoreTargets.cmake
    ${package}/zentabAddLibrary.cmake)
# Man pages are gzipped, and no uncompressed copy stays beside them.
file(GLOB plain_pages "${PREFIX}/share/man/man1/*.1")
if(plain_pages)
    message(FATAL_ERROR "man pages installed uncompressed: ${plain_pages}")
endif()
# Debian keeps libraries and CMake packages in the multiarch directory.
if(EXISTS /etc/debian_version AND NOT LIBDIR MATCHES "^lib/[a-z0-9_]+-linux-[a-z0-9_]+$")
    message(FATAL_ERROR "the libraries go to ${LIBDIR}, not lib/<multiarch>")
endif()
# The bash completion installed is the one the binary prints.
execute_process(COMMAND "${PREFIX}/bin/zentab" completion bash OUTPUT_VARIABLE printed)
file(READ "${PREFIX}/share/bash-completion/completions/zentab" installed)
if(NOT printed STREQUAL installed)
    message(FATAL_ERROR "the installed bash completion is not what zentab completion bash prints")
endif()
if(EDITOR)
    expect_files("${PREFIX}" bin/zentab-editor share/man/man1/zentab-editor.1.gz
        share/applications/zentab-editor.desktop
        share/icons/hicolor/scalable/apps/zentab-editor.svg)
    if(DESKTOP_VALIDATE)
        run_checked(COMMAND "${DESKTOP_VALIDATE}"
                            "${PREFIX}/share/applications/zentab-editor.desktop")
    endif()
endif()

# The headers keep out of the generic names of the include directory.
file(GLOB top RELATIVE "${PREFIX}/include" "${PREFIX}/include/*")
if(NOT top STREQUAL "zentab")
    message(FATAL_ERROR "include/ holds ${top}, not only zentab/")
endif()
file(GLOB_RECURSE sources "${PREFIX}/include/*.cpp")
if(sources)
    message(FATAL_ERROR "sources were installed as headers: ${sources}")
endif()

file(GLOB package_files "${PREFIX}/${package}/*.cmake")
foreach(file ${package_files})
    file(READ "${file}" text)
    foreach(leak "-W" "-fsanitize" "zentab_warnings" "${SOURCE_DIR}")
        string(FIND "${text}" "${leak}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "the installed ${file} holds '${leak}'")
        endif()
    endforeach()
endforeach()

# The installed headers compile with nothing of the source tree: no header is missing.
file(GLOB_RECURSE headers RELATIVE "${PREFIX}/include" "${PREFIX}/include/zentab/*.h")
set(all_headers "${PREFIX}/../all_headers.cpp")
file(WRITE "${all_headers}" "")
foreach(header ${headers})
    file(APPEND "${all_headers}" "#include <${header}>\n")
endforeach()
run_checked(COMMAND "${CXX_COMPILER}" -std=c++20 -fsyntax-only "-I${PREFIX}/include"
                    "-I${PREFIX}/include/zentab" "${all_headers}")

run_checked(COMMAND "${PREFIX}/bin/zentab" --version OUTPUT_VARIABLE version)
expect_match("zentab --version" "${version}" "^zentab ${VERSION}\n$")
