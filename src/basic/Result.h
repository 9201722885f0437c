#pragma once

#include "basic/CCharString.h"

#include <utility>

namespace Basic {

/// The end of one step: ok, or not with a reason for the user. The one way new code says
/// that something failed and why.
struct SResult {
    bool ok = true;
    CCharString reason;

    static SResult Ok() { return {}; }
    static SResult Fail(CCharString why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

} // namespace Basic
