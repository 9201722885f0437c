#pragma once

// Thread starts that fail as on a system out of threads: this binary's pthread_create
// refuses with EAGAIN (std::thread then throws std::system_error) once the limit is used up.

namespace ZentabTest {

/// While alive, at most allowed more threads start in this process; only one may be alive.
class CThreadStartLimit {
public:
    explicit CThreadStartLimit(int allowed);
    ~CThreadStartLimit();
    CThreadStartLimit(const CThreadStartLimit&) = delete;
    CThreadStartLimit& operator=(const CThreadStartLimit&) = delete;
};

} // namespace ZentabTest
