#pragma once

#include <string>
#include <vector>

namespace ZentabCli {

/// The names of candidates closest to word by typing slips (a letter missing, extra,
/// changed, or two letters swapped), at most two slips away, in the order of candidates;
/// empty when none is that close.
std::vector<std::string> NearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates);

} // namespace ZentabCli
