# What `cmake --install` puts under the prefix: the tools, the core library with its headers
# under include/zentab/, the man pages, the README, copyright and changelog, the JSON schemas
# (share/zentab/schemas/), the shell completions, the editor's desktop entry and icon, and
# the CMake package (find_package(zentab) gives zentab::core, zentab::zentab and
# zentab_add_library()).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZENTAB_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zentab)

# Two export sets: the tool's needs no compiler and is read by every project, the core's
# (with its link dependencies) only by projects that can compile against it.
install(TARGETS zentab EXPORT zentabToolTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zentab_core EXPORT zentabCoreTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(layer basic graphics gfx editor)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${layer}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zentab/${layer}
        FILES_MATCHING PATTERN "*.h")
endforeach()

# Man pages and the changelog are installed gzipped (-n: no name or time stamp inside, so the
# package is the same from one build to the next).
find_program(ZENTAB_GZIP gzip REQUIRED)
mark_as_advanced(ZENTAB_GZIP)
function(zentab_gzipped source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${ZENTAB_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
set(ZENTAB_GZIPPED_DIR ${PROJECT_BINARY_DIR}/gzipped)
file(MAKE_DIRECTORY ${ZENTAB_GZIPPED_DIR})
set(gzipped)
foreach(page zentab zentab-editor)
    zentab_gzipped(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${ZENTAB_GZIPPED_DIR}/${page}.1.gz)
    list(APPEND gzipped ${ZENTAB_GZIPPED_DIR}/${page}.1.gz)
endforeach()
zentab_gzipped(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${ZENTAB_GZIPPED_DIR}/changelog.gz)
list(APPEND gzipped ${ZENTAB_GZIPPED_DIR}/changelog.gz)
add_custom_target(zentab_gzipped_docs ALL DEPENDS ${gzipped})

install(FILES ${ZENTAB_GZIPPED_DIR}/zentab.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${ZENTAB_GZIPPED_DIR}/changelog.gz
    ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The JSON schemas of the reports, the library's JSON and the edits file, for validators.
install(FILES ${PROJECT_SOURCE_DIR}/docs/build-report.schema.json
    ${PROJECT_SOURCE_DIR}/docs/lint-report.schema.json ${PROJECT_SOURCE_DIR}/docs/library.schema.json
    ${PROJECT_SOURCE_DIR}/docs/edits.schema.json ${PROJECT_SOURCE_DIR}/docs/diff.schema.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zentab/schemas)
# Shell completion, where each shell looks for it (bash-completion loads it on first use);
# printed by the tool just built, so not in a cross build.
if(NOT CMAKE_CROSSCOMPILING)
set(ZENTAB_COMPLETION_DIR ${PROJECT_BINARY_DIR}/completion)
file(MAKE_DIRECTORY ${ZENTAB_COMPLETION_DIR})
set(completions)
foreach(shell bash zsh fish)
    add_custom_command(OUTPUT ${ZENTAB_COMPLETION_DIR}/zentab.${shell}
        COMMAND zentab completion ${shell} > ${ZENTAB_COMPLETION_DIR}/zentab.${shell}
        DEPENDS zentab VERBATIM)
    list(APPEND completions ${ZENTAB_COMPLETION_DIR}/zentab.${shell})
endforeach()
add_custom_target(zentab_completions ALL DEPENDS ${completions})
install(FILES ${ZENTAB_COMPLETION_DIR}/zentab.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zentab)
install(FILES ${ZENTAB_COMPLETION_DIR}/zentab.zsh
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _zentab)
install(FILES ${ZENTAB_COMPLETION_DIR}/zentab.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

if(TARGET zentab-editor)
    install(TARGETS zentab-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${ZENTAB_GZIPPED_DIR}/zentab-editor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/data/zentab-editor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/zentab-editor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

install(EXPORT zentabToolTargets NAMESPACE zentab:: DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
install(EXPORT zentabCoreTargets NAMESPACE zentab:: DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zentabConfig.cmake.in
    ${PROJECT_BINARY_DIR}/zentabConfig.cmake INSTALL_DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
# Before 1.0 a minor version may change the library format or the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zentabConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
# A project of no languages has no library architecture, so find_package() does not look into
# lib/<multiarch>; share/cmake/zentab, which it always searches, leads there.
if(CMAKE_INSTALL_LIBDIR MATCHES "^lib/[^/]+$")
    foreach(file zentabConfig zentabConfigVersion)
        file(WRITE ${PROJECT_BINARY_DIR}/forward/${file}.cmake
            "# The package lives in ${CMAKE_INSTALL_LIBDIR}/cmake/zentab.\n"
            "include(\"\${CMAKE_CURRENT_LIST_DIR}/../../../${CMAKE_INSTALL_LIBDIR}/cmake/zentab/"
            "${file}.cmake\")\n")
        install(FILES ${PROJECT_BINARY_DIR}/forward/${file}.cmake
            DESTINATION ${CMAKE_INSTALL_DATADIR}/cmake/zentab)
    endforeach()
endif()
install(FILES ${PROJECT_BINARY_DIR}/zentabConfig.cmake
    ${PROJECT_BINARY_DIR}/zentabConfigVersion.cmake ${CMAKE_CURRENT_LIST_DIR}/zentabAddLibrary.cmake
    DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
