# What `cmake --install` puts under the prefix: the tools, the core library with its headers
# under include/zentab/, the man pages, the README, the editor's desktop entry and icon, and
# the CMake package (find_package(zentab) gives zentab::core, zentab::zentab and
# zentab_add_library()).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZENTAB_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zentab)

install(TARGETS zentab_core zentab EXPORT zentabTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(layer basic graphics gfx editor)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${layer}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zentab/${layer}
        FILES_MATCHING PATTERN "*.h")
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/zentab.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET zentab-editor)
    install(TARGETS zentab-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/zentab-editor.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/data/zentab-editor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/zentab-editor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

install(EXPORT zentabTargets NAMESPACE zentab:: DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zentabConfig.cmake.in
    ${PROJECT_BINARY_DIR}/zentabConfig.cmake INSTALL_DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
# Before 1.0 a minor version may change the library format or the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zentabConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zentabConfig.cmake
    ${PROJECT_BINARY_DIR}/zentabConfigVersion.cmake ${CMAKE_CURRENT_LIST_DIR}/zentabAddLibrary.cmake
    DESTINATION ${ZENTAB_INSTALL_CMAKEDIR})
