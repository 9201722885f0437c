// Saving and loading a library of 500 and 1,000 textures (16 and 32 bits), beside writing and
// reading the same number of bytes with plain fwrite / fread. The save includes what makes it
// safe (fsync of the file and of its directory, the rename), so it is shown beside plain
// fwrite both without and with a final fsync. Plain fread is shown into one reused buffer
// and into buffers kept like a loaded library's textures.
//   bench_library [--benchmark_filter=...]   (files go to $ZENTAB_BENCH_DIR, else /tmp)
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CSprite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = 128 * 1024;

fs::path BenchDirectory() {
    const char* root = std::getenv("ZENTAB_BENCH_DIR");
    fs::path dir =
        fs::path(root ? root : "/tmp") / ("zentab-bench-library-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

const fs::path& Directory() {
    static const fs::path dir = BenchDirectory();
    return dir;
}

std::string LibraryPath(int textures, bool is32Bit) {
    return (Directory() / ("lib-" + std::to_string(textures) + (is32Bit ? "-32" : "-16") + ".igcl"))
        .string();
}

/// A library of textures with random pixels and one sprite per texture.
std::unique_ptr<EditorBrin::CGfxBuilder> MakeLibrary(int textures, bool is32Bit) {
    auto library = std::make_unique<EditorBrin::CGfxBuilder>();
    // A new library at the path: a file of an earlier repetition is saved with the password
    // below, and opening it with another would leave a library that refuses to be saved.
    const std::string path = LibraryPath(textures, is32Bit);
    std::error_code error;
    fs::remove(path, error);
    if (library->Load(path.c_str(), "").status != EditorBrin::ELoadStatus::NewFile) {
        std::fprintf(stderr, "bench_library: %s cannot be made anew\n", path.c_str());
        std::exit(1);
    }
    if (is32Bit) {
        library->Set32Bit();
    }
    library->SetPassword("bench");
    std::mt19937 random(42);
    std::vector<std::unique_ptr<Graphics::CCanvas>> canvases;
    for (int t = 0; t < textures; ++t) {
        auto canvas = std::make_unique<Graphics::CCanvas>();
        canvas->Create(256, 256, is32Bit ? 32 : 16);
        auto* words = reinterpret_cast<uint32_t*>(canvas->Lock());
        for (int32_t i = 0; i < canvas->GetSize() / 4; ++i) {
            words[i] = random();
        }
        canvases.push_back(std::move(canvas));
        auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
        sprite->SetHandle(t);
        auto image = std::make_unique<GfxBrin::CImage>();
        image->SetTextureHandle(t);
        image->SetWidth(256);
        image->SetHeight(256);
        sprite->SetImage(std::move(image));
        library->AddObject(std::move(sprite));
    }
    library->SetTextures(std::move(canvases));
    return library;
}

EditorBrin::CGfxBuilder& Library(int textures, bool is32Bit) {
    static std::unique_ptr<EditorBrin::CGfxBuilder> cached;
    static int cachedTextures = -1;
    static bool cached32 = false;
    if (!cached || cachedTextures != textures || cached32 != is32Bit) {
        cached.reset();
        cached = MakeLibrary(textures, is32Bit);
        cachedTextures = textures;
        cached32 = is32Bit;
    }
    return *cached;
}

/// Makes sure the library file exists and answers its size.
size_t SavedSize(int textures, bool is32Bit) {
    const std::string path = LibraryPath(textures, is32Bit);
    if (!fs::exists(path)) {
        EditorBrin::CNullProgress progress;
        Library(textures, is32Bit).Save(progress);
    }
    return static_cast<size_t>(fs::file_size(path));
}

void Save(benchmark::State& state) {
    const int textures = static_cast<int>(state.range(0));
    const bool is32Bit = state.range(1) != 0;
    EditorBrin::CGfxBuilder& library = Library(textures, is32Bit);
    EditorBrin::CNullProgress progress;
    for (auto _ : state) {
        Basic::CCharString reason;
        if (!library.Save(progress, &reason)) {
            state.SkipWithError(reason.GetText());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(SavedSize(textures, is32Bit)));
}

void Load(benchmark::State& state) {
    const int textures = static_cast<int>(state.range(0));
    const bool is32Bit = state.range(1) != 0;
    const size_t size = SavedSize(textures, is32Bit);
    const std::string path = LibraryPath(textures, is32Bit);
    for (auto _ : state) {
        EditorBrin::CGfxBuilder library;
        const EditorBrin::SLoadResult result = library.Load(path.c_str(), "bench");
        if (result.status != EditorBrin::ELoadStatus::Opened) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(library.GetTexture(textures - 1)->GetPixels());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void PlainWrite(benchmark::State& state, bool sync) {
    const int textures = static_cast<int>(state.range(0));
    const bool is32Bit = state.range(1) != 0;
    const size_t size = SavedSize(textures, is32Bit);
    const std::string path = (Directory() / "plain.bin").string();
    std::vector<unsigned char> chunk(kChunk, 0x5A);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; done < size; done += kChunk) {
            std::fwrite(chunk.data(), 1, std::min(kChunk, size - done), file);
        }
        if (sync) {
            std::fflush(file);
            fsync(fileno(file));
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void PlainWriteOnly(benchmark::State& state) {
    PlainWrite(state, false);
}

void PlainWriteSync(benchmark::State& state) {
    PlainWrite(state, true);
}

void PlainRead(benchmark::State& state) {
    const int textures = static_cast<int>(state.range(0));
    const bool is32Bit = state.range(1) != 0;
    const size_t size = SavedSize(textures, is32Bit);
    const std::string path = LibraryPath(textures, is32Bit);
    std::vector<unsigned char> chunk(kChunk);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t total = 0;
        size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, kChunk, file)) > 0) {
            total += got;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

/// Plain fread of the same bytes into memory that is kept until the end of the iteration, one
/// buffer per texture, as a loaded library keeps its textures.
void PlainReadKeep(benchmark::State& state) {
    const int textures = static_cast<int>(state.range(0));
    const bool is32Bit = state.range(1) != 0;
    const size_t size = SavedSize(textures, is32Bit);
    const std::string path = LibraryPath(textures, is32Bit);
    const size_t textureBytes = is32Bit ? 262144 : 131072;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<std::unique_ptr<uint8_t[]>> buffers;
        size_t total = 0;
        size_t got = 0;
        do {
            buffers.emplace_back(new uint8_t[textureBytes]);
            got = std::fread(buffers.back().get(), 1, textureBytes, file);
            total += got;
        } while (got == textureBytes);
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"textures", "32bit"});
    for (int64_t depth : {0, 1}) {
        for (int64_t textures : {500, 1000}) {
            b->Args({textures, depth});
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

BENCHMARK(Save)->Apply(Sizes);
BENCHMARK(PlainWriteOnly)->Apply(Sizes);
BENCHMARK(PlainWriteSync)->Apply(Sizes);
BENCHMARK(Load)->Apply(Sizes);
BENCHMARK(PlainRead)->Apply(Sizes);
BENCHMARK(PlainReadKeep)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(Directory(), error);
    return 0;
}
