/*
 * Offers the failure threshold as a checked option and turns error and warning counts into a
 * verdict.
 */
#include "FailOn.h"

#include <CLI/CLI.hpp>

namespace ZentabCli {

std::vector<std::string> FailOnLevels() {
    return {"warning", "error", "never"};
}

void AddFailOnOption(CLI::App* cmd, std::string& failOn, const char* help) {
    cmd->add_option("--fail-on", failOn, help)->check(CLI::IsMember(FailOnLevels()));
}

bool FindingsFail(const std::string& failOn, int64_t errors, int64_t warnings) {
    if (failOn == "warning") {
        return errors + warnings > 0;
    }
    // Other levels give false: 3 errors at "never" do not fail.
    return failOn == "error" && errors > 0;
}

} // namespace ZentabCli
