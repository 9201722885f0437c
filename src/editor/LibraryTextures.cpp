// The texture records of a library in bulk: read straight into their canvases and
// unscrambled, or scrambled and handed to a writer in order, each on worker threads when
// there are enough textures to share. Every texture restarts from the seed of its depth, so
// textures never wait for each other; only the order of the writes is fixed.
#include "basic/FileRead.h"
#include "basic/RunInOrder.h"
#include "editor/LibraryFormat.h"
#include "graphics/CCanvas.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace EditorBrin {

using Graphics::CCanvas;

namespace {

/// Below this many textures a second thread costs more than it saves.
constexpr size_t kTexturesPerWorker = 4;

size_t TextureWorkers(size_t textures, int threads) {
    return std::min(Basic::ThreadCount(threads),
                    std::max<size_t>(1, textures / kTexturesPerWorker));
}

/// Calls work(i) for every i below count on up to workers threads (the calling thread among
/// them). work must not throw.
template <typename Work> void ForEachIndex(size_t count, size_t workers, Work&& work) {
    std::atomic<size_t> next{0};
    const auto loop = [&] {
        for (size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
    for (size_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(loop);
        } catch (const std::system_error&) {
            break; // the threads started share the work
        }
    }
    loop();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

uint32_t HeaderWord(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

/// Reads the record at position into texture (made by Create): its header, which must
/// describe exactly this canvas, then the pixels in one read into the canvas.
bool ReadOneRecord(std::FILE* file, int64_t position, const STextureRecord& record,
                   CCanvas& texture) {
    uint8_t header[STextureRecord::kHeaderSize];
    if (!Basic::ReadFileAt(file, position, header, sizeof header)) {
        return false;
    }
    const int32_t expected[] = {texture.GetWidth(), texture.GetHeight(), texture.GetBitsPerPixel(),
                                texture.GetPitch(), texture.GetSize()};
    for (size_t w = 0; w < std::size(expected); ++w) {
        if (HeaderWord(header + 4 * w) != static_cast<uint32_t>(expected[w])) {
            return false;
        }
    }
    uint8_t* pixels = texture.Lock();
    const bool read = Basic::ReadFileAt(file, position + STextureRecord::kHeaderSize, pixels,
                                        static_cast<size_t>(texture.GetSize()));
    if (read) {
        UnscrambleTexture(pixels, record.is32Bit);
    }
    texture.Unlock();
    return read;
}

} // namespace

STextureReadEnd ReadTextureRecords(std::FILE* file, const std::vector<int64_t>& positions,
                                   bool is32Bit, std::vector<std::unique_ptr<CCanvas>>& textures,
                                   int threads) {
    const STextureRecord record{is32Bit};
    const size_t count = positions.size();
    textures.clear();
    textures.resize(count);
    // 0 read, 1 no memory, 2 not such a record; each worker fills only its own entries.
    std::vector<uint8_t> outcome(count, 0);
    ForEachIndex(count, TextureWorkers(count, threads), [&](size_t i) {
        auto texture = std::unique_ptr<CCanvas>(new (std::nothrow) CCanvas);
        if (!texture || !record.Create(*texture)) {
            outcome[i] = 1;
            return;
        }
        if (!ReadOneRecord(file, positions[i], record, *texture)) {
            outcome[i] = 2;
            return;
        }
        textures[i] = std::move(texture);
    });
    STextureReadEnd end;
    const auto failed = std::find_if(outcome.begin(), outcome.end(), [](uint8_t o) { return o; });
    if (failed != outcome.end()) {
        end.failed = static_cast<size_t>(failed - outcome.begin());
        end.noMemory = *failed == 1;
        textures.clear();
    } else {
        end.failed = count;
    }
    return end;
}

bool WriteTextureRecords(const std::vector<const CCanvas*>& textures, bool is32Bit,
                         const FWriteRecord& write, int threads) {
    const STextureRecord record{is32Bit};
    const size_t count = textures.size();
    if (count == 0) {
        return true;
    }
    const auto recordBytes = static_cast<size_t>(record.Size());
    const size_t workers = TextureWorkers(count, threads);
    // A ring of records: a worker scrambles texture i into slot i % slots once the writer has
    // taken texture i - slots, so the memory held stays two records per worker.
    const size_t slots = std::min(count, workers * 2);
    std::vector<std::unique_ptr<uint8_t[]>> ring(slots);
    for (auto& slot : ring) {
        slot.reset(new (std::nothrow) uint8_t[recordBytes]);
        if (!slot) {
            return false;
        }
    }
    const auto writeInTurn = [&] {
        for (size_t i = 0; i < count; ++i) {
            if (!record.EncodeInto(*textures[i], ring[0].get()) ||
                !write(ring[0].get(), recordBytes)) {
                return false;
            }
        }
        return true;
    };
    if (workers <= 1) {
        return writeInTurn();
    }

    std::mutex mutex;
    std::condition_variable changed;
    constexpr size_t kEmpty = SIZE_MAX;
    constexpr size_t kUnfit = SIZE_MAX - 1;
    std::vector<size_t> filled(slots, kEmpty); // the texture a slot holds
    size_t taken = 0;                          // textures the writer is done with
    bool stop = false;
    std::atomic<size_t> next{0};
    const auto scramble = [&] {
        for (size_t i = next++; i < count; i = next++) {
            const size_t slot = i % slots;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || i < taken + slots; });
                if (stop) {
                    return;
                }
            }
            const bool encoded = record.EncodeInto(*textures[i], ring[slot].get());
            {
                const std::lock_guard<std::mutex> lock(mutex);
                filled[slot] = encoded ? i : kUnfit;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
        try {
            pool.emplace_back(scramble);
        } catch (const std::system_error&) {
            break; // the threads started share the work
        }
    }
    if (pool.empty()) {
        return writeInTurn();
    }
    bool written = true;
    for (size_t i = 0; written && i < count; ++i) {
        const size_t slot = i % slots;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return filled[slot] == i || filled[slot] == kUnfit; });
            written = filled[slot] == i;
        }
        // The slot stays the writer's while it is written: no worker fills it before taken moves.
        written = written && write(ring[slot].get(), recordBytes);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            filled[slot] = kEmpty;
            taken = i + 1;
            stop = !written;
        }
        changed.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& thread : pool) {
        thread.join();
    }
    return written;
}

} // namespace EditorBrin
