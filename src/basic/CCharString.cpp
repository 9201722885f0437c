/*
 * Holds text in a std::string and keeps zero bytes out of it: the constructors, the assignments
 * and the character append cut at or skip a 0, so the stored size matches what C string functions
 * see. Null pointers count as empty text when building, assigning or appending. The free operators
 * build on Compare and +=, so equality and ordering share one case folding.
 */
#include "basic/CCharString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Basic {

CCharString::CCharString(const char* text) : text_(text ? text : "") {}

// Going through c_str() cuts at an embedded 0, so the bytes 'a', 0, 'b' are stored as "a".
CCharString::CCharString(const std::string& text) : text_(text.c_str()) {}

CCharString::CCharString(int value) : text_(std::to_string(value)) {}

char CCharString::GetAt(int i) const {
    if (i < 0 || i >= GetLength()) {
        return 0;
    }
    return text_[static_cast<size_t>(i)];
}

bool CCharString::Contains(char c) const {
    return text_.find(c) != std::string::npos;
}

bool CCharString::IsDigitAt(int i) const {
    // Past either end GetAt gives 0, which is no digit, so no range check is needed here.
    const char c = GetAt(i);
    return c >= '0' && c <= '9';
}

int CCharString::ToInt() const {
    // atol keeps the low 32 bits of long on this platform's callers' expectations.
    return static_cast<int>(std::atol(text_.c_str()));
}

CCharString CCharString::Mid(int first, int last) const {
    if (first < 0 || first >= last || last > GetLength()) {
        return CCharString();
    }
    return CCharString(text_.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
}

CCharString CCharString::GetFileTitle() const {
    const size_t slash = text_.rfind('/');
    std::string name = slash == std::string::npos ? text_ : text_.substr(slash + 1);
    // The cut to 255 comes before the search for a dot, so a dot beyond that is not seen.
    // "/a/b.tar.gz" gives "b", and ".profile" gives "".
    if (name.size() > 255) {
        name.resize(255);
    }
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return CCharString(name);
}

CCharString& CCharString::operator=(char c) {
    text_.assign(1, c);
    // Assigning 0 leaves a string of one zero byte; rereading it as C text makes it empty.
    text_ = text_.c_str();
    return *this;
}

CCharString& CCharString::operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
}

CCharString& CCharString::operator+=(char c) {
    if (c != 0) {
        text_ += c;
    }
    return *this;
}

CCharString& CCharString::operator+=(const char* text) {
    if (text) {
        text_ += text;
    }
    return *this;
}

CCharString& CCharString::operator+=(const CCharString& other) {
    text_ += other.text_; // self-append doubles the text; std::string handles aliasing
    return *this;
}

CCharString& CCharString::MakeLower() {
    for (char& c : text_) {
        // tolower is undefined for negative values other than EOF, hence the unsigned cast for
        // bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

CCharString& CCharString::MakeUpper() {
    for (char& c : text_) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

CCharString& CCharString::RemoveExtension() {
    // Searches from the end, unlike GetFileTitle: "b.tar.gz" becomes "b.tar".
    const size_t dot = text_.rfind('.');
    if (dot != std::string::npos) {
        text_.resize(dot);
    }
    return *this;
}

int CCharString::Compare(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; ++pa, ++pb) {
        const int fa = std::toupper(*pa);
        const int fb = std::toupper(*pb);
        // If b ends first, its 0 differs from a's byte, so neither pointer runs past its end. "a_"
        // against "ab" gives 95 - 66 = 29.
        if (fa != fb || *pa == 0) {
            return fa - fb;
        }
    }
}

CCharString operator+(const CCharString& a, const char* b) {
    CCharString result(a);
    result += b;
    return result;
}

CCharString operator+(const CCharString& a, const CCharString& b) {
    CCharString result(a);
    result += b;
    return result;
}

bool operator==(const CCharString& a, const char* b) {
    // Compare reads through both pointers, so null must be ruled out first.
    return b != nullptr && CCharString::Compare(a.GetText(), b) == 0;
}

bool operator==(const CCharString& a, const CCharString& b) {
    return CCharString::Compare(a.GetText(), b.GetText()) == 0;
}

bool operator<(const CCharString& a, const CCharString& b) {
    return &a != &b && CCharString::Compare(a.GetText(), b.GetText()) < 0;
}

} // namespace Basic
