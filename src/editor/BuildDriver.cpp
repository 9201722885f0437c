#include "editor/BuildDriver.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/CTextureBuilder.h"
#include "editor/LibraryConstants.h"

#include <exception>
#include <new>
#include <utility>

namespace EditorBrin {

namespace {

/// Passes every line and finding on and counts the findings by severity.
class CCountingLog : public ABuildLog {
public:
    CCountingLog(ABuildLog& target, SBuildSummary& summary) : target_(target), summary_(summary) {}

    void Clear() override {
        target_.Clear();
        summary_.warnings = 0;
        summary_.errors = 0;
    }
    void AppendLine(const Basic::CCharString& line) override { target_.AppendLine(line); }
    void AddFinding(const SBuildFinding& finding) override {
        if (finding.severity == EFindingSeverity::Warning) {
            ++summary_.warnings;
        } else if (finding.severity == EFindingSeverity::Error) {
            ++summary_.errors;
        }
        target_.AddFinding(finding);
    }

private:
    ABuildLog& target_;
    SBuildSummary& summary_;
};

void Fail(SBuildSummary& summary, ABuildLog& log, const char* reason, bool libraryTouched) {
    summary.failed = true;
    summary.libraryIncomplete = libraryTouched;
    // Whatever ran out may be short still: the line is written only when it can be.
    try {
        summary.failure = reason;
        log.AddFinding(SBuildFinding(EFindingCode::BuildStopped,
                                     Basic::CCharString("ERROR:  The build stopped: ") + reason +
                                         (libraryTouched ? "; the library in memory is incomplete"
                                                         : "; the library was not changed")));
    } catch (...) {
    }
}

} // namespace

SBuildSummary GenerateTextures(const SBuildSettings& settings, CGfxBuilder& library, ABuildLog& log,
                               AProgressSink& progress) {
    SBuildSummary summary;
    CCountingLog counting(log, summary);
    // The library decides the depth of its textures.
    SBuildSettings effective = settings;
    effective.is32Bit = library.Is32Bit();
    effective.confirmSources = nullptr;
    bool libraryTouched = false;
    // Outside the stages' try: the records of what was read outlive a stage that failed.
    CTextureBuilder builder(std::move(effective));
    try {
        // The records are named while gathering, before the sources are confirmed: a
        // refused build still tells what each would make.
        builder.GatherImages(counting);
        builder.SetLibrary(library);
        summary.sourceFiles = builder.GetFileCount();
        summary.sourcePaths = builder.GetFiles();
        summary.directories = builder.GetDirectories();
        if (settings.confirmSources && !settings.confirmSources(builder.GetFiles())) {
            summary.sources = builder.TakeSources();
            return summary;
        }
        progress.SetMaximum(builder.GetFileCount());
        // The same text while KTR files are read.
        progress.ShowStage("Reading TGA-files...");
        builder.ReadImages(progress);
        progress.SetPosition(0);
        progress.ShowStage("Building Textures...");
        builder.BuildTextures(progress);
        summary.aliasGroups = builder.GetAliasGroups();
        summary.aliasSavedBytes = builder.GetAliasSavedBytes();
        summary.textureBytes = static_cast<int64_t>(builder.GetTextures().size()) * kTextureSize *
                               kTextureSize * (library.Is32Bit() ? 4 : 2);
        progress.SetPosition(0);
        progress.ShowStage("Creating objects...");
        libraryTouched = true;
        if (settings.IsInterface()) {
            builder.CreateInterfaceObjects(progress, library);
        } else {
            builder.CreateLargeImageObjects(progress, library);
        }
    } catch (const std::bad_alloc&) {
        Fail(summary, counting, "out of memory", libraryTouched);
    } catch (const std::exception& e) {
        Fail(summary, counting, e.what(), libraryTouched);
    } catch (...) {
        Fail(summary, counting, "an unknown fault", libraryTouched);
    }
    summary.readBytes = builder.GetReadBytes();
    summary.analysedBytes = builder.GetAnalysedBytes();
    summary.pixelsCutOff = builder.GetPixelsCutOff();
    summary.sources = builder.TakeSources();
    progress.SetPosition(0);
    progress.ShowStage("Done");
    summary.textures = library.GetTextureCount();
    summary.objects = static_cast<int>(library.GetObjects().size());
    return summary;
}

} // namespace EditorBrin
