#include "graphics/ImageFile.h"

#include "basic/FileRead.h"

#include <system_error>
#include <utility>

namespace Graphics {

namespace {

/// A buffer above this is not kept for the next file.
constexpr size_t kKeptBuffer = size_t{16} << 20;

struct SThreadFiles {
    Basic::CWholeFileReader reader; ///< kept from file to file
    CHeldImageFile* held = nullptr; ///< the innermost held file of this thread
};

thread_local SThreadFiles threadFiles;

bool ReadWhole(Basic::CWholeFileReader& reader, const char* path, Basic::CCharString& reason) {
    switch (reader.Read(path)) {
    case Basic::EWholeRead::Read:
        return true;
    case Basic::EWholeRead::NotRegular:
        reason = "not a regular file";
        return false;
    case Basic::EWholeRead::Failed:
        break;
    }
    reason = "cannot open the file: " + std::generic_category().message(reader.Error());
    return false;
}

} // namespace

const CHeldImageFile* HeldImageFile(const char* path) {
    for (const CHeldImageFile* held = threadFiles.held; held != nullptr; held = held->outer_) {
        if (held->path_ == path) {
            return held;
        }
    }
    return nullptr;
}

bool ImageFileBytes(const char* path, Basic::CCharString* reason, const uint8_t*& data,
                    size_t& size) {
    if (const CHeldImageFile* held = HeldImageFile(path)) {
        if (!held->read_ && reason) {
            *reason = held->reason_;
        }
        data = held->reader_.Data();
        size = held->reader_.Size();
        return held->read_;
    }
    Basic::CWholeFileReader& reader = threadFiles.reader;
    if (reader.Capacity() > kKeptBuffer && reader.OpenedSize() < 0) {
        reader = Basic::CWholeFileReader(); // the last file was huge
    }
    Basic::CCharString why;
    if (!ReadWhole(reader, path, why)) {
        if (reason) {
            *reason = why;
        }
        return false;
    }
    data = reader.Data();
    size = reader.Size();
    return true;
}

bool IsHeldImageFile(const char* path) {
    return HeldImageFile(path) != nullptr;
}

int64_t OpenImageFile(const char* path) {
    Basic::CWholeFileReader& reader = threadFiles.reader;
    return reader.Open(path) == Basic::EWholeRead::Read ? reader.OpenedSize() : -1;
}

CHeldImageFile::CHeldImageFile(const char* path)
    : path_(path), reader_(std::move(threadFiles.reader)) {
    // The thread's buffer is this file's until it ends, so other reads meanwhile cannot
    // overwrite its bytes (they start a buffer of their own).
    threadFiles.reader = Basic::CWholeFileReader();
    read_ = ReadWhole(reader_, path, reason_);
    outer_ = threadFiles.held;
    threadFiles.held = this;
}

CHeldImageFile::~CHeldImageFile() {
    threadFiles.held = outer_;
    // A huge buffer is not kept: one large source must not hold its size in every worker
    // for the rest of the run.
    if (reader_.Capacity() <= kKeptBuffer && reader_.Capacity() >= threadFiles.reader.Capacity()) {
        threadFiles.reader = std::move(reader_);
    }
}

} // namespace Graphics
