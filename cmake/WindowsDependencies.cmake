# What the Windows build links, made from what Debian ships for the host: the header-only
# CLI11, nlohmann-json and stb (the PNG codec of both systems) are copied into the build tree
# (the host's /usr/include holds the C library of Linux and must stay out of the compiler's
# search path).
set(ZENTAB_WINDOWS_INCLUDE ${CMAKE_BINARY_DIR}/windows-include)
foreach(directory CLI nlohmann stb)
    if(NOT EXISTS /usr/include/${directory})
        message(FATAL_ERROR "/usr/include/${directory} is missing: run scripts/install-deps.sh")
    endif()
    file(COPY /usr/include/${directory} DESTINATION ${ZENTAB_WINDOWS_INCLUDE})
endforeach()

add_library(zentab_windows_headers INTERFACE)
target_include_directories(zentab_windows_headers SYSTEM INTERFACE ${ZENTAB_WINDOWS_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS zentab_windows_headers)
add_library(CLI11::CLI11 ALIAS zentab_windows_headers)
add_library(zentab_stb ALIAS zentab_windows_headers)

# 64-bit file offsets, and <windows.h> without its min/max macros.
add_compile_definitions(_FILE_OFFSET_BITS=64 NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
