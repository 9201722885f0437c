#include "FailOn.h"

namespace ZentabCli {

std::vector<std::string> FailOnLevels() {
    return {"warning", "error", "never"};
}

bool FindingsFail(const std::string& failOn, int64_t errors, int64_t warnings) {
    if (failOn == "warning") {
        return errors + warnings > 0;
    }
    return failOn == "error" && errors > 0;
}

} // namespace ZentabCli
