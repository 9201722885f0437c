#pragma once

#include "editor/AProgressSink.h"

#include <chrono>
#include <ostream>

namespace ZentabCli {

/// Shows stages as lines on a stream and, when that stream is a terminal, the progress as
/// a bar redrawn in place; timed, each stage line also tells the milliseconds since the
/// progress was made, so that the time of every stage can be read off.
class CConsoleProgress : public EditorBrin::AProgressSink {
public:
    CConsoleProgress(std::ostream& stream, bool drawBar, bool timed = false)
        : stream_(stream), drawBar_(drawBar), timed_(timed) {}
    ~CConsoleProgress() override;

    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void Step() override;
    void ShowStage(const char* text) override;

    /// True when stream is the process's standard error and that is a terminal.
    static bool IsTerminal(const std::ostream& stream);

private:
    void Draw();
    void EndBar();

    std::ostream& stream_;
    bool drawBar_;
    bool timed_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool barShown_ = false;
    int maximum_ = 0;
    int position_ = 0;
    int drawnPercent_ = -1;
};

} // namespace ZentabCli
