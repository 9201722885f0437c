# Makes the Debian package of the build tree with CPack, checks its name and dependencies,
# unpacks it into a scratch directory and runs the unpacked zentab: --version and a build.
# Run with: cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DVERSION=... -DEXAMPLE=...
#                 -DEDITOR=0|1 [-DLINTIAN=...] -P DebianPackage.cmake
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
expect_files("${root}" usr/bin/zentab usr/share/man/man1/zentab.1.gz
    usr/share/doc/zentab/copyright usr/share/doc/zentab/changelog.gz
    usr/share/zentab/schemas/build-report.schema.json usr/share/bash-completion/completions/zentab)
file(GLOB libraries "${root}/usr/lib/*-linux-*/libzentab_core.a")
if(NOT libraries)
    message(FATAL_ERROR "the package holds no libzentab_core.a in the multiarch directory")
endif()
expect_match("dpkg-deb -I" "${info}"
             "\n Maintainer: [^\n]*<zentab-maintainers@users\\.noreply\\.invalid>\n")

# What Debian's own checker says of it: no error at all (warnings are told, not failed on).
if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --tag-display-limit 0 "${deb}"
        RESULT_VARIABLE lintian_result OUTPUT_VARIABLE lintian_output ERROR_VARIABLE lintian_output)
    message(STATUS "lintian:\n${lintian_output}")
    string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${lintian_output}")
    if(errors OR NOT lintian_result MATCHES "^[01]$")
        message(FATAL_ERROR "lintian finds errors in ${deb} (${lintian_result}):\n${lintian_output}")
    endif()
endif()
file(GLOB config "${root}/usr/lib/*-linux-*/cmake/zentab/zentabConfig.cmake")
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
