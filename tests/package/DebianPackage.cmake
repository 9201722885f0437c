# Makes the Debian package of the build tree with CPack, checks its name and dependencies,
# unpacks it into a scratch directory and runs the unpacked zentab: --version and a build.
# Run with: cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DVERSION=... -DEXAMPLE=...
#                 -DEDITOR=0|1 -P DebianPackage.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_checked(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake"
                    -B "${WORK_DIR}")
run_checked(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch)
string(STRIP "${arch}" arch)
set(deb "${WORK_DIR}/zentab_${VERSION}_${arch}.deb")
expect_files("/" "${deb}")

run_checked(COMMAND dpkg-deb -I "${deb}" OUTPUT_VARIABLE info)
expect_match("dpkg-deb -I" "${info}" "\n Package: zentab\n")
expect_match("dpkg-deb -I" "${info}" "\n Version: ${VERSION}\n")
string(REGEX MATCH "\n Depends: [^\n]*" depends "${info}")
foreach(library libc6 libstdc\\+\\+6)
    expect_match("the package's dependencies" "${depends}" "[ ,]${library} \\(>=")
endforeach()
# The PNG codec (stb) is compiled in: the binaries need no image library.
if(depends MATCHES "libpng")
    message(FATAL_ERROR "the package's dependencies name libpng: ${depends}")
endif()
if(EDITOR)
    expect_match("the package's dependencies" "${depends}" "[ ,]libqt6widgets6 \\(>=")
endif()

set(root "${WORK_DIR}/root")
run_checked(COMMAND dpkg-deb -x "${deb}" "${root}")
expect_files("${root}" usr/bin/zentab usr/share/man/man1/zentab.1)
file(GLOB config "${root}/usr/lib*/cmake/zentab/zentabConfig.cmake")
if(NOT config)
    message(FATAL_ERROR "the package holds no zentabConfig.cmake")
endif()

run_checked(COMMAND "${root}/usr/bin/zentab" --version OUTPUT_VARIABLE version)
expect_match("the unpacked zentab --version" "${version}" "^zentab ${VERSION}\n$")
run_checked(COMMAND "${root}/usr/bin/zentab" build "${EXAMPLE}/art/interface"
                    "${WORK_DIR}/menu.igcl" --quiet)
run_checked(COMMAND "${root}/usr/bin/zentab" info "${WORK_DIR}/menu.igcl"
            OUTPUT_VARIABLE menu)
expect_match("the unpacked zentab's library" "${menu}" "\nobjects: 3\n")
