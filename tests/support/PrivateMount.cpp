/*
 * Runs a function in a forked child with its own mounts, while the parent waits and takes the
 * result from the exit status.
 */
#include "support/PrivateMount.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZentabTest {

int RunOnPrivateTmpfs(const std::string& mountPoint, const char* sizeOption,
                      const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // A new namespace can still pass mounts on to the old one, so everything from the root
        // down is made private before the tmpfs is mounted.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, sizeOption) != 0) {
            _exit(kCannotMount);
        }
        const int code = body();
        umount(mountPoint.c_str());
        // _exit skips the exit handlers and stdio buffers copied from the parent. Only the low 8
        // bits arrive there: 256 reads as 0.
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace ZentabTest
