/*
 * Runs the command line program as a child process and returns its exit code and output as text.
 * RunCliBinary builds one quoted UTF-16 command line, starts the child on inheritable file
 * handles, waits for it up to the time limit, and then reads the files back. The files lie in a
 * temporary directory that goes away on return, so they must be read before that.
 */
#include "support/CliProcess.h"

#include "support/TempDir.h"

#include <fstream>
#include <iterator>
#include <windows.h>

// The Windows form of the runner of the real zentab binary: CreateProcessW with standard
// output and error in files, standard input from NUL.

namespace ZentabTest {

namespace {

std::wstring Wide(const std::string& text) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size suffices with one more for
    // the terminator. A two-byte "é" gets 3 units, the call returns 2, and the resize leaves 1. A
    // failed conversion returns 0 and gives an empty string.
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
    return wide;
}

/// One argument quoted as the C runtime's parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and a quote, while those in C:\dir stay single.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Text(const std::string& path) {
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

SCliRun RunCliBinary(const std::vector<std::string>& args, const std::string& directory,
                     const std::string& stdoutPath, int timeoutSeconds) {
    const CTempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture.File("out") : stdoutPath;
    const std::string errPath = capture.File("err");
    std::wstring commandLine = Quoted(Wide(ZENTAB_CLI_PATH));
    for (const std::string& arg : args) {
        commandLine += L" " + Quoted(Wide(arg));
    }
    HANDLE input = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = Inheritable(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE error = Inheritable(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Handle
    // inheritance must be on for the three standard handles to reach the child.
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, Wide(directory).c_str(), &startup, &process);
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(error);
    SCliRun run;
    if (!started) {
        run.err = std::string("cannot start ") + ZENTAB_CLI_PATH;
        return run;
    }
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) !=
        WAIT_OBJECT_0) {
        run.timedOut = true;
        TerminateProcess(process.hProcess, 255);
        // Termination is asynchronous; waiting for the end means the child no longer writes to the
        // files when they are read and removed.
        WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.code = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // With a path from the caller, the output stays in that file and run.out is not filled.
    if (stdoutPath.empty()) {
        run.out = Text(outPath);
    }
    run.err = Text(errPath);
    return run;
}

} // namespace ZentabTest
