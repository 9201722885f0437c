/*
 * Writes stage lines and a percentage bar to one stream. The setters store their number and call
 * Draw, which repaints the bar in place when the percentage has changed. ShowStage and the
 * destructor call EndBar first, so that later text starts on a line of its own.
 */
#include "ConsoleProgress.h"

#include <algorithm>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ZentabCli {

namespace {
constexpr int kBarWidth = 40;
}

CConsoleProgress::~CConsoleProgress() {
    EndBar();
}

bool CConsoleProgress::IsTerminal(const std::ostream& stream) {
#ifdef _WIN32
    // A console, not merely a character device: NUL is one too.
    DWORD mode = 0;
    return &stream == &std::cerr && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return &stream == &std::cerr && isatty(STDERR_FILENO) == 1;
#endif
}

void CConsoleProgress::SetMaximum(int maximum) {
    maximum_ = std::max(maximum, 0);
    Draw();
}

void CConsoleProgress::SetPosition(int position) {
    position_ = position;
    Draw();
}

void CConsoleProgress::Step() {
    ++position_;
    Draw();
}

void CConsoleProgress::ShowStage(const char* text) {
    EndBar();
    stream_ << text;
    if (timed_) {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        stream_ << " [" << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
                << " ms]";
    }
    stream_ << '\n' << std::flush;
}

void CConsoleProgress::Draw() {
    if (!drawBar_ || maximum_ <= 0 || position_ <= 0) {
        return;
    }
    // Multiplied in 64 bits, so large counts cannot overflow. Position 3 of 8 gives 37 percent; 37
    // * 40 / 100 then fills 14 cells and leaves 26 blank.
    const int percent = static_cast<int>(int64_t{std::min(position_, maximum_)} * 100 / maximum_);
    if (percent == drawnPercent_) {
        return;
    }
    drawnPercent_ = percent;
    const int filled = percent * kBarWidth / 100;
    stream_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] " << percent << "%"
            << std::flush;
    barShown_ = true;
}

void CConsoleProgress::EndBar() {
    if (barShown_) {
        stream_ << '\n';
        barShown_ = false;
    }
    // No percentage equals -1, so the next Draw paints the bar again below the stage line even if
    // the number is unchanged.
    drawnPercent_ = -1;
}

} // namespace ZentabCli
