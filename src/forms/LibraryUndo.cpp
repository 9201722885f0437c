/*
 * Takes snapshots of a library and puts them back as undo steps. A light snapshot holds flags,
 * origins and frame lists per object; a full one holds every object serialized to bytes and, on
 * request, the texture pixels. The commands keep a before and an after snapshot, ask the host for
 * the library at each step, and enclose the change in BeforeUndoStep and AfterUndoStep. They are
 * pushed after the change was made, so done_ makes the first redo, which QUndoStack::push calls
 * itself, do nothing.
 */
#include "LibraryUndo.h"

#include "basic/CFileStream.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"

#include <cstdio>
#include <cstring>

namespace Forms {

namespace {

/// Leads the stored records: a stream adopted at a byte-order mark would skip it.
constexpr uint8_t kGuardByte = 0;

// Any type that is neither animation nor sprite is named a large image.
QString KindName(const GfxBrin::AGfxObject& object) {
    if (GfxBrin::IsAnimationType(object.GetType())) {
        return QStringLiteral("animation");
    }
    if (GfxBrin::IsSpriteType(object.GetType())) {
        return QStringLiteral("sprite");
    }
    return QStringLiteral("large image");
}

} // namespace

SObjectValues CaptureValues(const GfxBrin::AGfxObject& object, size_t index) {
    SObjectValues values;
    values.index = index;
    values.flags = object.GetFlags();
    const int32_t count = object.GetImageCount();
    // A negative count cast to size_t would ask for an enormous reservation.
    values.origins.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        if (const GfxBrin::CImage* image = object.GetImageAt(i)) {
            values.origins.emplace_back(std::make_pair(image->GetOriginX(), image->GetOriginY()));
        } else {
            // Keeps the place of the empty slot, because ApplyValues matches origins to images by
            // position.
            values.origins.emplace_back(std::nullopt);
        }
    }
    if (GfxBrin::IsAnimationType(object.GetType())) {
        values.frames = static_cast<const GfxBrin::CAnimation&>(object).GetFrames();
    }
    return values;
}

std::vector<SObjectValues> CaptureAllValues(const EditorBrin::CGfxBuilder& library) {
    std::vector<SObjectValues> all;
    const auto& objects = library.GetObjects();
    all.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        all.push_back(CaptureValues(*objects[i], i));
    }
    return all;
}

// The index is a position, not a handle, so the list must have the order it had at capture. An
// index past the end changes nothing.
bool ApplyValues(EditorBrin::CGfxBuilder& library, const SObjectValues& values) {
    const auto& objects = library.GetObjects();
    if (values.index >= objects.size()) {
        return false;
    }
    GfxBrin::AGfxObject& object = *objects[values.index];
    object.SetFlags(values.flags);
    for (size_t i = 0; i < values.origins.size(); ++i) {
        GfxBrin::CImage* image = object.GetImageAt(static_cast<int32_t>(i));
        // A slot that was empty at capture, or is empty now, is passed over.
        if (image != nullptr && values.origins[i]) {
            image->SetOrigin(values.origins[i]->first, values.origins[i]->second);
        }
    }
    if (values.frames && GfxBrin::IsAnimationType(object.GetType())) {
        static_cast<GfxBrin::CAnimation&>(object).SetFrames(*values.frames);
    }
    return true;
}

// Compares addresses rather than handles, since several objects may share a handle.
std::optional<size_t> IndexOf(const EditorBrin::CGfxBuilder& library,
                              const GfxBrin::AGfxObject* object) {
    const auto& objects = library.GetObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].get() == object) {
            return i;
        }
    }
    return std::nullopt;
}

// Objects are written through their own Write into a temporary file, whose bytes are then read
// into memory. The old state is cleared first, so a failure does not leave the previous capture
// behind.
bool CLibraryState::Capture(const EditorBrin::CGfxBuilder& library, bool withTextures) {
    records.clear();
    recordBytes.clear();
    textures.clear();
    hasTextures = withTextures;
    textureBytes = 0;
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return false;
    }
    Basic::CFileStream stream(file);
    bool written = stream.WriteByte(kGuardByte) == 1;
    for (const auto& object : library.GetObjects()) {
        if (!written) {
            break;
        }
        // The offset is taken before Write, so it marks where the object's record starts, counted
        // with the guard byte.
        records.push_back(
            {object->GetType(), object->GetHandle(), object->GetFlags(), stream.Tell()});
        written = object->Write(stream);
    }
    const int64_t size = stream.Tell();
    // The flush has to come before the file is read through the C handle, or bytes still buffered
    // in the stream would be missing.
    if (written && stream.Flush() && size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        recordBytes.resize(static_cast<size_t>(size));
        written = std::fread(recordBytes.data(), 1, recordBytes.size(), file) == recordBytes.size();
    } else {
        written = false;
    }
    // Closed before the result is tested, so that success and failure both pass here.
    stream.Close();
    if (!written) {
        records.clear();
        recordBytes.clear();
        return false;
    }
    // Without textures the loop does not run, and hasTextures, being false, makes Restore leave
    // the library's own textures in place.
    for (int32_t i = 0; withTextures && i < library.GetTextureCount(); ++i) {
        const Graphics::CCanvas* texture = library.GetTexture(i);
        STexture copy;
        copy.width = texture->GetWidth();
        copy.height = texture->GetHeight();
        copy.bits = texture->GetBitsPerPixel();
        const size_t bytes = static_cast<size_t>(texture->GetSize());
        if (texture->GetPixels() != nullptr) {
            copy.pixels.assign(texture->GetPixels(), texture->GetPixels() + bytes);
        }
        textureBytes += static_cast<int64_t>(copy.pixels.size());
        textures.push_back(std::move(copy));
    }
    return true;
}

void CLibraryState::EraseObject(size_t index) {
    // Its bytes stay in recordBytes; no record points at them any more.
    if (index < records.size()) {
        // The remaining offsets stay valid because no bytes move, but the records behind this one
        // move down by one index.
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

// Works in two phases: objects and canvases are first built aside, where any failure returns
// early, and only then is the library emptied and refilled.
bool CLibraryState::Restore(EditorBrin::CGfxBuilder& library) const {
    // Everything is made first, so that a failure leaves the library as it was.
    std::vector<std::unique_ptr<GfxBrin::AGfxObject>> objects;
    objects.reserve(records.size());
    if (!records.empty()) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) {
            return false;
        }
        bool read =
            std::fwrite(recordBytes.data(), 1, recordBytes.size(), file) == recordBytes.size() &&
            std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0;
        Basic::CFileStream stream(file);
        for (const SRecord& record : records) {
            if (!read) {
                break;
            }
            auto object = GfxBrin::CreateGfxObject(record.type);
            // Seeking for each record steps over the bytes of erased objects and does not depend
            // on where the previous Read stopped.
            read = object != nullptr && stream.Seek(record.offset) && object->Read(stream);
            if (read) {
                // Set after Read, so the captured handle and flags replace whatever reading left
                // in the object.
                object->SetHandle(record.handle);
                object->SetFlags(record.flags);
                objects.push_back(std::move(object));
            }
        }
        stream.Close();
        if (!read) {
            return false;
        }
    }
    std::vector<std::unique_ptr<Graphics::CCanvas>> canvases;
    canvases.reserve(textures.size());
    for (const STexture& texture : textures) {
        auto canvas = std::make_unique<Graphics::CCanvas>();
        // The sizes must agree, because the copy below writes as many bytes as were stored,
        // whatever the canvas holds.
        if (!canvas->Create(texture.width, texture.height, texture.bits) ||
            static_cast<size_t>(canvas->GetSize()) != texture.pixels.size()) {
            return false;
        }
        if (!texture.pixels.empty()) {
            std::memcpy(canvas->Lock(), texture.pixels.data(), texture.pixels.size());
            canvas->Unlock();
        }
        canvases.push_back(std::move(canvas));
    }
    // Taking every object away leaves an empty list whichever one a shared handle names.
    while (!library.GetObjects().empty()) {
        library.RemoveObject(library.GetObjects().back()->GetHandle());
    }
    // Added in captured order, because value steps find their objects by position in the list.
    for (auto& object : objects) {
        library.AddObject(std::move(object));
    }
    if (hasTextures) {
        library.SetTextures(std::move(canvases));
    }
    return true;
}

CValuesCommand::CValuesCommand(const QString& name, AUndoHost& host,
                               std::vector<SObjectValues> before, std::vector<SObjectValues> after)
    : QUndoCommand(name), host_(host), before_(std::move(before)), after_(std::move(after)) {}

void CValuesCommand::undo() {
    Apply(before_);
}

void CValuesCommand::redo() {
    // Pushed after the change was made: the first redo has nothing to do.
    if (done_) {
        // Cleared once, so a redo that follows an undo does apply after_.
        done_ = false;
        return;
    }
    Apply(after_);
}

// With no library open the step does nothing, and the host gets neither call. Entries are
// independent: one whose index no longer exists is skipped and the rest still apply.
void CValuesCommand::Apply(const std::vector<SObjectValues>& values) {
    EditorBrin::CGfxBuilder* library = host_.UndoLibrary();
    if (library == nullptr) {
        return;
    }
    host_.BeforeUndoStep();
    for (const SObjectValues& entry : values) {
        ApplyValues(*library, entry);
    }
    // False, because the objects were changed in place and pointers to them still hold.
    host_.AfterUndoStep(false);
}

CStateCommand::CStateCommand(const QString& name, AUndoHost& host,
                             std::shared_ptr<const CLibraryState> before,
                             std::shared_ptr<const CLibraryState> after)
    : QUndoCommand(name), host_(host), before_(std::move(before)), after_(std::move(after)) {}

void CStateCommand::undo() {
    Apply(*before_);
}

void CStateCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    Apply(*after_);
}

void CStateCommand::Apply(const CLibraryState& state) {
    EditorBrin::CGfxBuilder* library = host_.UndoLibrary();
    if (library == nullptr) {
        return;
    }
    // Must precede Restore, which removes the objects the host may still point to.
    host_.BeforeUndoStep();
    const bool restored = state.Restore(*library);
    // A failed restore left the library as it was, so the host is told that nothing was replaced.
    host_.AfterUndoStep(restored);
}

CPasswordCommand::CPasswordCommand(AUndoHost& host, std::string before, std::string after)
    : QUndoCommand(QStringLiteral("Set Password")), host_(host), before_(std::move(before)),
      after_(std::move(after)) {}

void CPasswordCommand::undo() {
    Apply(before_);
}

void CPasswordCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    Apply(after_);
}

void CPasswordCommand::Apply(const std::string& password) {
    if (EditorBrin::CGfxBuilder* library = host_.UndoLibrary()) {
        host_.BeforeUndoStep();
        library->SetPassword(password.c_str());
        // Only the password changed, so the host may keep its object pointers.
        host_.AfterUndoStep(false);
    }
}

// Compares the three kinds of value separately and names those that differ, always in the order
// origins, frame list, flags.
QString EditStepName(const GfxBrin::AGfxObject& object, const SObjectValues& before,
                     const SObjectValues& after) {
    QStringList parts;
    if (before.origins != after.origins) {
        parts << QStringLiteral("Origins");
    }
    if (before.frames != after.frames) {
        parts << QStringLiteral("frame list");
    }
    if (before.flags != after.flags) {
        parts << QStringLiteral("flags");
    }
    if (parts.isEmpty()) {
        return {};
    }
    // Commas join all parts but the last: three give "Origins, frame list and flags", two give
    // "frame list and flags".
    QString what = parts.size() == 1 ? parts[0]
                                     : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) +
                                           QStringLiteral(" and ") + parts.back();
    // Needed when the origins did not change, since the other parts start in lower case. The text
    // cannot be empty here.
    what[0] = what[0].toUpper();
    return QStringLiteral("%1 of %2 %3").arg(what, KindName(object)).arg(object.GetHandle());
}

// Pairs entries by position and drops equal pairs from both lists, so they stay aligned. If only
// object 2 of four changed, each list ends with one entry, whose stored index 2 still leads
// ApplyValues to the right object.
void KeepChanged(std::vector<SObjectValues>& before, std::vector<SObjectValues>& after) {
    std::vector<SObjectValues> keptBefore;
    std::vector<SObjectValues> keptAfter;
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
        if (!(before[i] == after[i])) {
            keptBefore.push_back(std::move(before[i]));
            keptAfter.push_back(std::move(after[i]));
        }
    }
    before = std::move(keptBefore);
    after = std::move(keptAfter);
}

} // namespace Forms
