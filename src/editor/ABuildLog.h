#pragma once

#include "basic/CCharString.h"
#include "editor/SBuildFinding.h"

#include <vector>

namespace EditorBrin {

/// The build log: a sequence of whole lines the build appends and clears, and the findings
/// those lines (and the summaries) are made from.
class ABuildLog {
public:
    virtual ~ABuildLog() = default;

    virtual void Clear() = 0;
    /// A line that is no finding: counts, statistics, empty lines.
    virtual void AppendLine(const Basic::CCharString& line) = 0;
    /// A finding; one that is printed is also a line of the log, its text.
    virtual void AddFinding(const SBuildFinding& finding) {
        if (finding.printed) {
            AppendLine(finding.text);
        }
    }
};

/// A build log kept in memory, for the command-line tool and the tests.
class CLineLog : public ABuildLog {
public:
    void Clear() override {
        lines_.clear();
        findings_.clear();
    }
    void AppendLine(const Basic::CCharString& line) override { lines_.push_back(line); }
    void AddFinding(const SBuildFinding& finding) override {
        findings_.push_back(finding);
        ABuildLog::AddFinding(finding);
    }
    const std::vector<Basic::CCharString>& GetLines() const { return lines_; }
    /// Every finding since the last Clear, printed or not, in the order they came.
    const std::vector<SBuildFinding>& GetFindings() const { return findings_; }

private:
    std::vector<Basic::CCharString> lines_;
    std::vector<SBuildFinding> findings_;
};

} // namespace EditorBrin
