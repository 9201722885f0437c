#pragma once

#include "gfx/SFrame.h"

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace EditorBrin {
class CGfxBuilder;
}
namespace GfxBrin {
class AGfxObject;
}

namespace Forms {

/// The hand-editable values of one object of the library: what the object editor, Paste
/// Framebuffer and an edits import change. index is the object's place in the library's list.
struct SObjectValues {
    size_t index = 0;
    uint32_t flags = 0;
    /// Per image slot its origin; nullopt for an empty slot.
    std::vector<std::optional<std::pair<int32_t, int32_t>>> origins;
    /// The frame list of an animation; nullopt for other objects.
    std::optional<std::vector<GfxBrin::SFrame>> frames;

    friend bool operator==(const SObjectValues&, const SObjectValues&) = default;
};

SObjectValues CaptureValues(const GfxBrin::AGfxObject& object, size_t index);
/// The values of every object of library, in its order.
std::vector<SObjectValues> CaptureAllValues(const EditorBrin::CGfxBuilder& library);
/// Gives the object at values.index its values; false when the library has no such object.
bool ApplyValues(EditorBrin::CGfxBuilder& library, const SObjectValues& values);
/// The index of object in library's list, or nullopt when it is not listed.
std::optional<size_t> IndexOf(const EditorBrin::CGfxBuilder& library,
                              const GfxBrin::AGfxObject* object);

/// Everything a build can change: the objects (as their records) and the textures.
class CLibraryState {
public:
    /// Copies the objects, and with textures the textures, of library; false (state empty)
    /// when the records could not be stored.
    bool Capture(const EditorBrin::CGfxBuilder& library, bool withTextures = true);
    /// Replaces the objects and the captured textures of library by the captured ones; false
    /// when the records could not be read back (the library is then left as it was).
    bool Restore(EditorBrin::CGfxBuilder& library) const;
    /// Leaves the object at index out of the state.
    void EraseObject(size_t index);
    /// True when the state holds the textures too (a build's), not only the objects.
    bool HasTextures() const { return hasTextures; }
    /// The bytes the textures take.
    int64_t TextureBytes() const { return textureBytes; }

private:
    struct SRecord {
        int type = 0;
        int32_t handle = -1;
        uint32_t flags = 0;
        int64_t offset = 0;
    };
    struct STexture {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        std::vector<uint8_t> pixels;
    };
    std::vector<SRecord> records;
    /// The records one after another, after a guard byte.
    std::string recordBytes;
    std::vector<STexture> textures;
    bool hasTextures = false;
    int64_t textureBytes = 0;
};

/// What an undo step needs of the window that shows the library.
class AUndoHost {
public:
    virtual ~AUndoHost() = default;
    virtual EditorBrin::CGfxBuilder* UndoLibrary() = 0;
    /// Called before a step puts back values or a whole library.
    virtual void BeforeUndoStep() = 0;
    /// Called after; objectsReplaced: every object and texture was replaced, pointers to them
    /// are gone.
    virtual void AfterUndoStep(bool objectsReplaced) = 0;
};

/// A step that changed the values of some objects, done already when it is pushed.
class CValuesCommand : public QUndoCommand {
public:
    CValuesCommand(const QString& name, AUndoHost& host, std::vector<SObjectValues> before,
                   std::vector<SObjectValues> after);
    void undo() override;
    void redo() override;

private:
    void Apply(const std::vector<SObjectValues>& values);
    AUndoHost& host_;
    std::vector<SObjectValues> before_;
    std::vector<SObjectValues> after_;
    bool done_ = true;
};

/// A step that replaced the whole library (a build), done already when it is pushed.
class CStateCommand : public QUndoCommand {
public:
    CStateCommand(const QString& name, AUndoHost& host, std::shared_ptr<const CLibraryState> before,
                  std::shared_ptr<const CLibraryState> after);
    void undo() override;
    void redo() override;
    const std::shared_ptr<const CLibraryState>& Before() const { return before_; }
    const std::shared_ptr<const CLibraryState>& After() const { return after_; }

private:
    void Apply(const CLibraryState& state);
    AUndoHost& host_;
    std::shared_ptr<const CLibraryState> before_;
    std::shared_ptr<const CLibraryState> after_;
    bool done_ = true;
};

/// A step that changed the package password.
class CPasswordCommand : public QUndoCommand {
public:
    CPasswordCommand(AUndoHost& host, std::string before, std::string after);
    void undo() override;
    void redo() override;

private:
    void Apply(const std::string& password);
    AUndoHost& host_;
    std::string before_;
    std::string after_;
    bool done_ = true;
};

/// The name of a step of the object editor on object: what changed between before and after,
/// "Origins of animation 12", "Frame list and flags of animation 3"; empty when nothing did.
QString EditStepName(const GfxBrin::AGfxObject& object, const SObjectValues& before,
                     const SObjectValues& after);

/// Only the entries of after that differ from before (both from CaptureAllValues of one
/// library), and those of before for them.
void KeepChanged(std::vector<SObjectValues>& before, std::vector<SObjectValues>& after);

} // namespace Forms
