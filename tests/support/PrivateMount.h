#pragma once

#include <functional>
#include <string>

namespace ZentabTest {

/// Exit code of RunOnPrivateTmpfs when no file system could be mounted.
inline constexpr int kCannotMount = 77;

/// Runs body in a child process that has mounted a tmpfs of the given size option (e.g.
/// "size=1m") at mountPoint in a private mount namespace, so nothing outside the test sees
/// it. Returns body's result, kCannotMount when the mount failed (no root or no namespaces),
/// or -1 when the child did not exit normally.
int RunOnPrivateTmpfs(const std::string& mountPoint, const char* sizeOption,
                      const std::function<int()>& body);

} // namespace ZentabTest
