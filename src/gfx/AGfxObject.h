#pragma once

#include <cstdint>
#include <memory>

namespace Basic {
class CFileStream;
}

namespace GfxBrin {

class CImage;

/// Type codes, as stored in the library's object table.
enum EGfxType : uint8_t {
    GFX_SPRITE = 0,
    GFX_ANIMATION = 1,
    GFX_LARGEIMAGE = 2,
    GFX_CELLSPRITE = 3,
    GFX_CELLANIMATION = 4,
    GFX_INTERFACESPRITE = 5,
    GFX_INTERFACEANIMATION = 6,
};

/// The class name of a type code ("CInterfaceSprite"), "unknown" for a code of no class.
const char* TypeName(int type);
/// Codes 0, 3 and 5: one image.
bool IsSpriteType(int type);
/// Codes 1, 4 and 6: an image list and a frame list.
bool IsAnimationType(int type);

/// Flag bit of interface objects: the animation plays only when the monster attacks.
inline constexpr uint32_t kAttackAnimationFlag = 1;

/// Base of every gfx object: a handle, flags, and a record of its own class.
class AGfxObject {
public:
    virtual ~AGfxObject() = default;

    /// The object's main image, or null when it has none.
    virtual CImage* GetImage() = 0;
    /// The object's image slots, in order: the one image of a sprite, the entries of an
    /// animation, the pieces of a large image. Any slot may be empty.
    virtual int32_t GetImageCount() const = 0;
    /// Slot i, or null when it is empty or i is out of range.
    virtual CImage* GetImageAt(int32_t i) const = 0;
    /// Reads the class's record at the stream's position; false when the record is damaged
    /// (it runs past the end of the stream or holds a count the stream cannot hold). The
    /// object then holds what was read so far and is still safe to use and destroy.
    virtual bool Read(Basic::CFileStream& stream) = 0;
    virtual bool Write(Basic::CFileStream& stream) const = 0;
    virtual EGfxType GetType() const = 0;

    bool HasFlag(uint32_t mask) const { return (flags_ & mask) != 0; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    int32_t GetHandle() const { return handle_; }
    void SetHandle(int32_t handle) { handle_ = handle; }

    virtual bool IsCellSet(int32_t /*x*/, int32_t /*y*/) const { return false; }
    virtual int32_t GetCellsX() const { return 0; }
    virtual int32_t GetCellsY() const { return 0; }
    virtual int32_t GetCellOffsetX() const { return 0; }
    virtual int32_t GetCellOffsetY() const { return 0; }

protected:
    AGfxObject() = default;

private:
    int32_t handle_ = -1; ///< -1 = none
    uint32_t flags_ = 0;
};

/// A new, empty object of the class with that type code; null for an unknown code.
std::unique_ptr<AGfxObject> CreateGfxObject(int type);

} // namespace GfxBrin
