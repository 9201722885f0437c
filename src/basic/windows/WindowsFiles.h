#pragma once

#include <functional>
#include <string>

namespace Basic {

// The Windows side of the file layer: paths cross to the system as UTF-16.

/// The UTF-16 form of a UTF-8 text (invalid bytes become U+FFFD).
std::wstring Wide(const char* text);
/// The UTF-8 form of a UTF-16 text.
std::string Utf8(const wchar_t* text);

/// Calls add for every entry of directory ("." and ".." left out) with its UTF-8 name and
/// whether it is a directory itself (not a link to one). False, after calling fail with an
/// errno value, when the directory cannot be read.
bool ReadWindowsDirectory(const char* directory, const std::function<void(const char*, bool)>& add,
                          const std::function<void(int)>& fail);

/// The errno value nearest to a Windows error code.
int ErrnoOf(unsigned long windowsError);

} // namespace Basic
