#pragma once

#include "basic/CCharString.h"

#include <vector>

namespace EditorBrin {

/// The build log: a sequence of whole lines the build appends and clears.
class ABuildLog {
public:
    virtual ~ABuildLog() = default;

    virtual void Clear() = 0;
    virtual void AppendLine(const Basic::CCharString& line) = 0;
};

/// A build log kept in memory, for the command-line tool and the tests.
class CLineLog : public ABuildLog {
public:
    void Clear() override { lines_.clear(); }
    void AppendLine(const Basic::CCharString& line) override { lines_.push_back(line); }
    const std::vector<Basic::CCharString>& GetLines() const { return lines_; }

private:
    std::vector<Basic::CCharString> lines_;
};

} // namespace EditorBrin
