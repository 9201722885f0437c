#pragma once

#include <string>

namespace Basic {

/// The system's 8-bit text string: a plain byte string, no encoding interpreted.
/// Equality and ordering fold bytes to upper case (toupper), so 'ABC' == 'abc' and
/// '_' sorts after every letter. Length counts bytes up to the first 0.
class CCharString {
public:
    CCharString() = default;
    CCharString(const char* text);
    CCharString(const std::string& text);
    explicit CCharString(int value);

    /// Pointer to the terminated text, valid until the string is changed.
    const char* GetText() const { return text_.c_str(); }
    char* GetText() { return text_.data(); }
    const std::string& Str() const { return text_; }

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool HasText() const { return !text_.empty(); }
    /// The byte at i, or 0 when i is not within [0, length).
    char GetAt(int i) const;
    bool Contains(char c) const;
    bool IsDigitAt(int i) const;
    /// The leading decimal number by the rules of atol; 0 when there is none.
    int ToInt() const;
    /// The bytes first .. last-1; "" unless 0 <= first < last <= length.
    CCharString Mid(int first, int last) const;
    /// The text after the last '/', cut at its first '.' (at most 255 bytes taken).
    CCharString GetFileTitle() const;

    CCharString& operator=(char c);
    CCharString& operator=(const char* text);
    CCharString& operator+=(char c);
    CCharString& operator+=(const char* text);
    CCharString& operator+=(const CCharString& other);

    CCharString& MakeLower();
    CCharString& MakeUpper();
    /// Drops everything from the last '.' on; unchanged without a '.'.
    CCharString& RemoveExtension();

    /// Case-insensitive three-way comparison by upper-case folding of unsigned bytes.
    static int Compare(const char* a, const char* b);

private:
    std::string text_;
};

CCharString operator+(const CCharString& a, const char* b);
CCharString operator+(const CCharString& a, const CCharString& b);
/// Case-insensitive equality; a null pointer equals nothing.
bool operator==(const CCharString& a, const char* b);
bool operator==(const CCharString& a, const CCharString& b);
/// Case-insensitive ordering; a string is never less than itself.
bool operator<(const CCharString& a, const CCharString& b);

} // namespace Basic
