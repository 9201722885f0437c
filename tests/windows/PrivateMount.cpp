#include "support/PrivateMount.h"

namespace ZentabTest {

// Windows has no mount namespaces: the tests that need a small private file system skip
// (they do when a Linux machine cannot mount one either).
int RunOnPrivateTmpfs(const std::string&, const char*, const std::function<int()>&) {
    return kCannotMount;
}

} // namespace ZentabTest
