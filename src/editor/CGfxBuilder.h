#pragma once

#include "basic/CCharString.h"
#include "basic/FileIdentity.h"
#include "editor/LibraryConstants.h"
#include "gfx/AGfxObject.h"
#include "graphics/CCanvas.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace EditorBrin {

class AProgressSink;

/// How Load ended.
enum class ELoadStatus {
    Opened,        ///< the file was read
    NewFile,       ///< no file at the path: a new, empty library
    WrongPassword, ///< the stored password differs; the library stays empty
    Damaged,       ///< the file exists but cannot be read as a library; the library stays empty
};

/// What Load accepts of a file whose records leave bytes unused.
enum class ELoadMode {
    /// Every byte after the tables must belong to a record, else the file is Damaged: the
    /// mode of every command that may save the library again.
    Whole,
    /// Bytes that belong to no record are told (SLoadResult::unusedBytes and warning), and the
    /// library opens; it can then be saved only to another file (SaveAs). A file without a
    /// single record (such as one with a zeroed header) stays Damaged.
    ReadUnused,
};

struct SLoadResult {
    ELoadStatus status = ELoadStatus::NewFile;
    Basic::CCharString reason; ///< for Damaged: what is wrong, for the user
    /// Opened in ELoadMode::ReadUnused with bytes that belong to no record: how many, where
    /// the first of them lies, and a sentence for the user naming both.
    int64_t unusedBytes = 0;
    int64_t firstUnusedOffset = -1;
    Basic::CCharString warning;
    /// The file's format version as stored (0 for a file without the magic word); 0 when
    /// there was no file.
    int32_t version = 0;
};

/// The open ZivIdizo library: gfx objects, 256 x 256 textures, package password,
/// 32-bit flag and the path of its file.
class CGfxBuilder {
public:
    CGfxBuilder();
    ~CGfxBuilder();
    CGfxBuilder(const CGfxBuilder&) = delete;
    CGfxBuilder& operator=(const CGfxBuilder&) = delete;

    /// Reads the library file at path (versions 2, 1 and 0). Called once, right after
    /// construction. A library that cannot be read stays empty and keeps path. A file of
    /// version 1 carries no password of its own: the library gets defaultPackagePassword
    /// (at most kMaxPasswordLength characters are kept).
    SLoadResult Load(const char* path, const char* password,
                     const char* defaultPackagePassword = kDefaultPackagePassword,
                     ELoadMode mode = ELoadMode::Whole);
    /// Writes the library to its path by way of a temporary file beside it, which is renamed
    /// over the file only when it was written completely (through a link, onto the file the
    /// link names). On false the previous file is unchanged and reason (when given) says what
    /// failed. A library whose Load found a wrong password or a damaged file is never saved:
    /// that would replace the stored library with an empty one. Saves of one file from
    /// several processes are kept apart by the caller (CLibraryTransaction).
    bool Save(AProgressSink& progress, Basic::CCharString* reason = nullptr);
    /// Why Save would refuse to replace the library's file whatever its content (a wrong
    /// password, a damaged file, bytes Load left unread); empty when it would not.
    Basic::CCharString SaveRefusal() const;
    /// Saves to path instead ("Save Library As"), which then becomes the library's file; a
    /// library that stood in for a file Load could not read is written there too. On false
    /// the library keeps its previous path.
    bool SaveAs(const char* path, AProgressSink& progress, Basic::CCharString* reason = nullptr);
    /// Saves like Save, unless the file already holds exactly the bytes Save would write:
    /// then it is left alone (its time stamp too), upToDate is set and the result is true.
    bool SaveIfChanged(AProgressSink& progress, bool& upToDate,
                       Basic::CCharString* reason = nullptr);
    /// Computes the bytes Save would write and sets matches when the file holds exactly
    /// them; writes nothing. False, with reason, when the library could not be saved.
    bool MatchesFile(AProgressSink& progress, bool& matches, Basic::CCharString* reason = nullptr);

    const std::vector<std::unique_ptr<GfxBrin::AGfxObject>>& GetObjects() const { return objects_; }
    /// The first object with that handle; null for -1 or when there is none.
    GfxBrin::AGfxObject* FindObject(int32_t handle) const;
    /// Appends and takes ownership; nothing happens when the same object is already listed.
    void AddObject(std::unique_ptr<GfxBrin::AGfxObject> object);
    /// Destroys the first object with that handle.
    void RemoveObject(int32_t handle);
    void GetHandles(std::vector<int32_t>& handles) const;
    /// Sets textureHandle -1 in every image of every object.
    void MarkAllImagesUnplaced();

    int32_t GetTextureCount() const { return static_cast<int32_t>(textures_.size()); }
    /// The texture at index, or null when there is none.
    Graphics::CCanvas* GetTexture(int32_t index) const;
    /// Replaces the texture list; the library owns the new textures.
    void SetTextures(std::vector<std::unique_ptr<Graphics::CCanvas>> textures);

    bool Is32Bit() const { return is32Bit_; }
    /// Switches to 32-bit textures; only while there are no textures.
    bool Set32Bit();
    /// Copies at most kMaxPasswordLength characters of text.
    void SetPassword(const char* text);
    const char* GetPassword() const { return password_; }
    const Basic::CCharString& GetFileName() const { return fileName_; }
    /// The library file as Load read it or Save last wrote it (exists is false when there
    /// was none): a different stamp on disk means someone else changed the file since.
    const Basic::SFileStamp& GetFileStamp() const { return fileStamp_; }

private:
    /// Save, or SaveIfChanged when upToDate is given; with compareOnly it stops after the
    /// comparison (MatchesFile).
    bool WriteFile(AProgressSink& progress, Basic::CCharString* reason, bool* upToDate,
                   bool compareOnly = false);

    char password_[kMaxPasswordLength + 1] = {};
    std::vector<std::unique_ptr<GfxBrin::AGfxObject>> objects_;
    /// The objects of objects_, so that AddObject finds a listed object without a scan.
    std::unordered_set<const GfxBrin::AGfxObject*> listed_;
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures_;
    bool is32Bit_ = false;
    Basic::CCharString fileName_;
    bool readRefused_ = false; ///< Load found a file it could not read
    /// Load opened a file with bytes no record uses: replacing it would drop them.
    Basic::CCharString unusedRefusal_;
    Basic::SFileStamp fileStamp_;
};

} // namespace EditorBrin
