// The main window's share of two long commands, measured side by side with the core alone:
//   1. "Generate Textures" on 10,000 small TGA sources: TMainForm::GenerateTextures (build,
//      log, lists, until the window has painted) against EditorBrin::GenerateTextures on the
//      same directory into a fresh library, with an in-memory log.
//   2. Opening a library of 100,000 objects: TMainForm::OpenLibrary (load, lists, texture
//      view, until painted) against CGfxBuilder::Load of the same file.
// Runs offscreen; repetitions alternate core and window, medians are printed with their ratio.
//   bench_build_view [--quick] [--repeat N]      (files go to $ZENTAB_BENCH_DIR, else /tmp)
#include "MainUnit.h"
#include "MessageBoxes.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CSprite.h"
#include "graphics/CCanvas.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// A 32-bit TGA of w x h: an opaque block inside a one-pixel transparent frame, so the
/// analysis has something to cut.
void WriteTga(const fs::path& path, int w, int h, uint32_t colour) {
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<unsigned char>(w);
    bytes[14] = static_cast<unsigned char>(h);
    bytes[16] = 32;
    bytes[17] = 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x > 0 && y > 0 && x < w - 1 && y < h - 1;
            bytes.push_back(static_cast<unsigned char>(colour));
            bytes.push_back(static_cast<unsigned char>(colour >> 8));
            bytes.push_back(static_cast<unsigned char>(colour >> 16));
            bytes.push_back(inside ? 255 : 0);
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "bench_build_view: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

/// count sprites 1..count of 8-40 pixels in 16 sub-directories.
void WriteSources(const fs::path& dir, int count) {
    for (int i = 0; i < count; ++i) {
        const fs::path sub = dir / std::to_string(i % 16);
        fs::create_directories(sub);
        const int size = 8 + (i * 7) % 33;
        WriteTga(sub / (std::to_string(1 + i) + ".tga"), size, 8 + (i * 5) % 33,
                 0x102030u * static_cast<uint32_t>(i + 1));
    }
}

/// A library of count objects, half interface sprites, half animations of two images, all
/// on one texture.
void WriteLibrary(const fs::path& path, int count) {
    EditorBrin::CGfxBuilder library;
    library.Load(path.c_str(), "");
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(std::make_unique<Graphics::CCanvas>());
    textures.back()->Create(256, 256, 16);
    library.SetTextures(std::move(textures));
    auto makeImage = [](int i) {
        auto image = std::make_unique<GfxBrin::CImage>();
        image->SetTextureHandle(0);
        image->SetOffset(i % 240, i / 240 % 240);
        image->SetWidth(16);
        image->SetHeight(16);
        return image;
    };
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
            sprite->SetHandle(i + 1);
            sprite->SetImage(makeImage(i));
            library.AddObject(std::move(sprite));
        } else {
            auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
            animation->SetHandle(i + 1);
            animation->AddEmptyImages(2);
            animation->SetImageAt(0, makeImage(i));
            animation->SetImageAt(1, makeImage(i + 1));
            animation->SetFrames({GfxBrin::SFrame{0, 100, 0xFFFFFFFF, 0xFF000000},
                                  GfxBrin::SFrame{1, 100, 0xFFFFFFFF, 0xFF000000}});
            library.AddObject(std::move(animation));
        }
    }
    EditorBrin::CNullProgress quiet;
    if (!library.Save(quiet)) {
        std::fprintf(stderr, "bench_build_view: cannot save %s\n", path.c_str());
        std::exit(1);
    }
}

/// Lets the window lay out its lists and paint, as it would before the user sees it.
void Show(TMainForm& form) {
    QApplication::processEvents();
    form.repaint();
}

void Report(const char* what, const std::vector<double>& core, const std::vector<double>& window,
            double limit) {
    const double coreMs = Median(core);
    const double windowMs = Median(window);
    std::printf("%-40s core %8.1f ms  window %8.1f ms  window/core %.2f (limit %.1f)\n", what,
                coreMs, windowMs, windowMs / coreMs, limit);
    std::fflush(stdout);
}

void BenchBuild(TMainForm& form, const fs::path& root, int files, int repeat) {
    const fs::path sources = root / "sources";
    WriteSources(sources, files);
    std::vector<double> core;
    std::vector<double> window;
    for (int r = 0; r < repeat; ++r) {
        {
            EditorBrin::CGfxBuilder library;
            library.Load((root / ("core-" + std::to_string(r) + ".igcl")).c_str(), "");
            EditorBrin::SBuildSettings settings;
            settings.directory = sources.string();
            settings.sourceKind = form.GetInterfaceImageKind();
            settings.interfaceAnalyse = form.GetInterfaceAnalyse();
            EditorBrin::CLineLog log;
            EditorBrin::CNullProgress progress;
            const auto start = Clock::now();
            EditorBrin::GenerateTextures(settings, library, log, progress);
            core.push_back(Milliseconds(start));
        }
        form.OpenLibrary(("window-" + std::to_string(r) + ".igcl"), false);
        Show(form);
        const auto start = Clock::now();
        form.GenerateTextures(sources.string());
        Show(form);
        window.push_back(Milliseconds(start));
    }
    const std::string what = "Generate Textures, " + std::to_string(files) + " sources";
    Report(what.c_str(), core, window, 1.5);
}

void BenchOpen(TMainForm& form, const fs::path& root, int objects, int repeat) {
    const std::string name = "objects-" + std::to_string(objects) + ".igcl";
    WriteLibrary(root / name, objects);
    std::vector<double> core;
    std::vector<double> window;
    for (int r = 0; r < repeat; ++r) {
        {
            EditorBrin::CGfxBuilder library;
            const auto start = Clock::now();
            library.Load((root / name).c_str(), "");
            core.push_back(Milliseconds(start));
        }
        // Another library first, so that each opening replaces a full one.
        form.OpenLibrary("empty.igcl", false);
        Show(form);
        const auto start = Clock::now();
        form.OpenLibrary(name, false);
        Show(form);
        window.push_back(Milliseconds(start));
    }
    const std::string what = "Open Library, " + std::to_string(objects) + " objects";
    Report(what.c_str(), core, window, 2.0);
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_build_view [--quick] [--repeat N]\n");
            return 2;
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const char* base = std::getenv("ZENTAB_BENCH_DIR");
    const fs::path root =
        fs::path(base ? base : "/tmp") / ("zentab-bench-view-" + std::to_string(getpid()));
    fs::create_directories(root);
    // The window's start directory: new libraries go there and builds crop their images,
    // as the core build below does.
    fs::current_path(root);
    if (std::FILE* config = std::fopen("zentab_config.txt", "wb")) {
        std::fputs("interface: TGA true\n", config);
        std::fclose(config);
    }

    QApplication application(argc, argv);
    // A message box would wait for a click: none is expected, so any is answered at once.
    Forms::SetMessageHandler([](const Forms::SMessage& message) {
        std::fprintf(stderr, "bench_build_view: message \"%s\"\n", qPrintable(message.text));
        return Forms::EMessageAnswer::Ok;
    });
    TMainForm form;
    form.show();
    Show(form);

    BenchBuild(form, root, quick ? 1000 : 10000, repeat);
    BenchOpen(form, root, quick ? 10000 : 100000, repeat);

    fs::current_path("/");
    fs::remove_all(root);
    return 0;
}
