#pragma once

#include <cstdint>
#include <string>

namespace ZentabCli {

/// "1 texture", "2 textures": a count and its noun for the summary lines of our own (the
/// build log keeps its wording whatever the count).
inline std::string Counted(int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace ZentabCli
