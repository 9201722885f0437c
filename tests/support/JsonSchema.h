#pragma once

#include <string>

namespace ZentabTest {

/// What the draft 2020-12 validator (Python's jsonschema) finds wrong with the JSON file at
/// instancePath against docs/<schemaName>, the schema itself checked first; empty when the
/// file is valid.
std::string SchemaProblems(const std::string& instancePath, const std::string& schemaName);

} // namespace ZentabTest
