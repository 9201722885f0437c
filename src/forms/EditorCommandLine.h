#pragma once

#include <optional>
#include <ostream>

namespace Forms {

/// Answers --help and --version (or -h) as the first argument, before any window or display
/// is needed: the exit code then, nothing for a start of the editor.
std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out);

/// The project's version, as --version tells it.
const char* EditorVersion();

} // namespace Forms
