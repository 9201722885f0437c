// Holds a file open as a Windows program that allows others only to read it, as an editor
// or a viewer does, so that a test can see what a save over it does. Creates <file>.held
// once the file is open and keeps it open until <file>.release appears (at most 60 s).
#include <cstdio>
#include <string>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: zentab_hold_file <file>\n", stderr);
        return 2;
    }
    const std::wstring path = argv[1];
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    HANDLE held = CreateFileW((path + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(held);
    const std::wstring release = path + L".release";
    for (int i = 0; i < 6000 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i) {
        Sleep(10);
    }
    CloseHandle(file);
    return 0;
}
