#pragma once

namespace EditorBrin {

/// Receives the progress of a long operation (a build, a save). The editor's window drives
/// its progress bar and stage label with it; the command-line tool prints it.
class AProgressSink {
public:
    virtual ~AProgressSink() = default;

    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    /// Moves the position on by one.
    virtual void Step() = 0;
    /// A new stage begins, e.g. "Building Textures..."; shown at once.
    virtual void ShowStage(const char* text) = 0;
};

/// A sink that ignores everything.
class CNullProgress : public AProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void Step() override {}
    void ShowStage(const char*) override {}
};

} // namespace EditorBrin
