# `cpack -G DEB` in the build directory makes zentab_<version>_<arch>.deb of everything
# `cmake --install` puts under /usr. The dependencies of the binaries come from
# dpkg-shlibdeps; a project that links the static core also needs the development packages.
set(CPACK_PACKAGE_NAME zentab)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Builds and edits ZivIdizo texture libraries")
# Lines of at most 80 characters, as Debian's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "zentab packs TGA, PNG and KTR source images into ZivIdizo texture libraries:
the command-line tool zentab builds and inspects them, the editor zentab-editor
shows and edits them. With the static core library, its headers and a CMake
package (zentab_add_library()).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The address of the maintainers' list (README, "Installing, packaging"); a package needs a
# real-looking one, and .invalid can never reach a stranger.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "zentab maintainers <zentab-maintainers@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake, nlohmann-json3-dev")
set(CPACK_STRIP_FILES ON)
include(CPack)
