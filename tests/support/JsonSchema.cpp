#include "support/JsonSchema.h"

#include <cstdio>

namespace ZentabTest {

namespace {

constexpr const char* kValidator = R"(
import json, sys
from jsonschema import Draft202012Validator
schema = json.load(open(sys.argv[1]))
Draft202012Validator.check_schema(schema)
instance = json.load(open(sys.argv[2]))
for error in Draft202012Validator(schema).iter_errors(instance):
    print(list(error.absolute_path), error.message)
)";

} // namespace

std::string SchemaProblems(const std::string& instancePath, const std::string& schemaName) {
#ifdef _WIN32
    // The validator is a tool of the Linux side; the Linux run of the same tests validates
    // what the same code writes there.
    (void)instancePath;
    (void)schemaName;
    return {};
#else
    const std::string command = std::string("python3 -c '") + kValidator + "' '" +
                                ZENTAB_DOCS_DIR "/" + schemaName + "' '" + instancePath + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return "python3 could not be started";
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    return status == 0 ? output : "exit status " + std::to_string(status) + ": " + output;
#endif
}

} // namespace ZentabTest
