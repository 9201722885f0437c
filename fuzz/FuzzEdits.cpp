// An edits file over one input, parsed and applied to a small library of every object type.
// A refusal has a reason and shows the file's text escaped; applied once more the edits
// change nothing; the edited library saves and loads back equal; and its exported edits,
// parsed and applied to a fresh copy, give the same library.

#include "FuzzSupport.h"
#include "basic/PrintableText.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/EditsFile.h"
#include "support/LibraryFixtures.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Drives one edits text through parse, apply, save, load and export, comparing the libraries that
// come out. The fixture file is written on the first call that needs it, and FreshLibrary loads it
// anew, so no input sees another's edits. Text that fails to parse stops early, after a check of
// its reason. For the rest the order matters: the export taken after the first apply is the
// baseline both for the second apply and for the copy rebuilt at the end.
constexpr const char* kTarget = "edits";

/// The fixture library, saved once per process; each input gets a fresh copy loaded from it.
const std::string& FixturePath() {
    // A static initialiser runs the lambda on the first call only; later calls return the stored
    // path without saving again.
    static const std::string path = [] {
        const std::string at = ZentabFuzz::ScratchPath("edits-fixture.igcl");
        std::remove(at.c_str());
        auto library = ZentabTest::MakeFullLibrary(at, false, 0);
        EditorBrin::CNullProgress progress;
        Basic::CCharString reason;
        if (!library->Save(progress, &reason)) {
            ZentabFuzz::Broken(kTarget, "the fixture library cannot be saved: " + reason.Str());
        }
        return at;
    }();
    return path;
}

// The password has to be the one the fixture was saved with, or the status is not Opened and the
// run stops here.
std::unique_ptr<EditorBrin::CGfxBuilder> FreshLibrary() {
    auto library = std::make_unique<EditorBrin::CGfxBuilder>();
    const EditorBrin::SLoadResult loaded = library->Load(FixturePath().c_str(), "secret");
    if (loaded.status != EditorBrin::ELoadStatus::Opened) {
        ZentabFuzz::Broken(kTarget, "the fixture library does not open: " + loaded.reason.Str());
    }
    return library;
}

// Findings may outnumber skipped edits but not the reverse: 2 skipped with 1 finding fails, 1
// skipped with 2 findings passes.
void CheckFindings(const EditorBrin::SEditsResult& result, const char* when) {
    if (result.skipped > result.findings.size()) {
        ZentabFuzz::Broken(kTarget, std::string(when) + ": more skipped than findings");
    }
    for (const EditorBrin::SBuildFinding& finding : result.findings) {
        if (finding.text.Str().empty() || !finding.handle || finding.printed) {
            ZentabFuzz::Broken(kTarget, std::string(when) +
                                            ": a finding without text or "
                                            "handle, or one for the build log: " +
                                            finding.text.Str());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Building from pointer and size keeps zero bytes inside the input, where a C string would end
    // at the first.
    const std::string text(reinterpret_cast<const char*>(data), size);
    EditorBrin::SEdits edits;
    std::string error;
    if (!EditorBrin::ParseEdits(text, edits, error)) {
        ZentabFuzz::CheckRefusal(kTarget, false, error);
        // Escaping text that is already escaped must change nothing, so any difference means raw
        // bytes got into the reason.
        if (Basic::PrintableText(error) != error) {
            ZentabFuzz::Broken(kTarget,
                               "the refusal holds unescaped bytes: " + Basic::PrintableText(error));
        }
        return 0;
    }

    auto library = FreshLibrary();
    const EditorBrin::SEditsResult first =
        EditorBrin::ApplyEdits(edits, *library, Basic::CCharString("fuzz.json"));
    CheckFindings(first, "the first apply");

    const std::string exported = EditorBrin::EditsFileText(*library);
    const EditorBrin::SEditsResult second =
        EditorBrin::ApplyEdits(edits, *library, Basic::CCharString("fuzz.json"));
    CheckFindings(second, "the second apply");
    // The count and the export are compared separately, so a change that the counter misses can
    // still show in the text.
    if (second.valuesChanged != 0 || EditorBrin::EditsFileText(*library) != exported) {
        ZentabFuzz::Broken(kTarget, "applied twice, the edits changed " +
                                        std::to_string(second.valuesChanged) +
                                        " values the second time");
    }

    static const std::string savedPath = ZentabFuzz::ScratchPath("edits-saved.igcl");
    EditorBrin::CNullProgress progress;
    Basic::CCharString reason;
    if (!library->SaveAs(savedPath.c_str(), progress, &reason)) {
        ZentabFuzz::Broken(kTarget, "the edited library cannot be saved: " + reason.Str());
    }
    EditorBrin::CGfxBuilder reloaded;
    const EditorBrin::SLoadResult loaded = reloaded.Load(savedPath.c_str(), library->GetPassword());
    if (loaded.status != EditorBrin::ELoadStatus::Opened) {
        ZentabFuzz::Broken(kTarget, "the edited library does not open: " + loaded.reason.Str());
    }
    // CompareLibraries returns a description of the differences, so an empty string means the two
    // are equal.
    if (const std::string differences = ZentabTest::CompareLibraries(*library, reloaded);
        !differences.empty()) {
        ZentabFuzz::Broken(kTarget, "the edited library loads back different: " + differences);
    }

    EditorBrin::SEdits again;
    if (!EditorBrin::ParseEdits(exported, again, error)) {
        ZentabFuzz::Broken(kTarget, "the exported edits do not parse: " + error);
    }
    // Starting from the fixture, not the edited library, makes the exported text carry every
    // change by itself.
    auto copy = FreshLibrary();
    const EditorBrin::SEditsResult restored =
        EditorBrin::ApplyEdits(again, *copy, Basic::CCharString("exported.json"));
    CheckFindings(restored, "the exported edits");
    // Reading findings[0] relies on CheckFindings having run: skipped is then not above the number
    // of findings, so a nonzero skipped means there is at least one.
    if (restored.skipped != 0) {
        ZentabFuzz::Broken(kTarget, "the exported edits skip: " + restored.findings[0].text.Str());
    }
    if (const std::string differences = ZentabTest::CompareLibraries(*library, *copy);
        !differences.empty()) {
        ZentabFuzz::Broken(kTarget, "the exported edits give another library: " + differences);
    }
    if (EditorBrin::EditsFileText(*copy) != exported) {
        ZentabFuzz::Broken(kTarget, "the exported edits export differently");
    }
    std::remove(savedPath.c_str());
    return 0;
}
