#pragma once

#include <string>
#include <string_view>

namespace Basic {

/// text as it may go into one terminal line: control characters become C escapes ("\n",
/// "\t", "\r", "\x1b"; DEL "\x7f"), the C1 controls of UTF-8 "\u0080".."\u009f", and bytes
/// that are no part of valid UTF-8 "\xNN", so that a file name cannot break a line in two or
/// send the terminal a command. Valid UTF-8 and backslashes stay as they are.
std::string PrintableText(std::string_view text);

} // namespace Basic
