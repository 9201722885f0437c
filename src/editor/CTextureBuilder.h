#pragma once

#include "basic/CCharString.h"
#include "basic/Result.h"
#include "editor/BuildSettings.h"
#include "editor/LibraryKind.h"
#include "editor/SBuildFinding.h"
#include "editor/SImageInfo.h"
#include "editor/SSourceRecord.h"
#include "graphics/CCanvas.h"
#include "graphics/Quantize.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace GfxBrin {
class AGfxObject;
class CImage;
} // namespace GfxBrin

namespace EditorBrin {

struct SPlacement;
class ABuildLog;
class AProgressSink;
class CGfxBuilder;
struct SSourceHeader;
struct SSourceName;

/// One run of "Generate Textures": gathers the source files of a directory, reads (and
/// optionally crops) them, packs them into 256 x 256 textures and hands textures and images
/// to the library's objects. The stages are called once each, in the order declared here;
/// every stage works by the settings the builder was made with. Their threads (workers of
/// the read stage and of filling the textures) change neither the log, the counters, the
/// progress, the order of the images nor the textures.
class CTextureBuilder {
public:
    explicit CTextureBuilder(SBuildSettings settings);
    ~CTextureBuilder();
    CTextureBuilder(const CTextureBuilder&) = delete;
    CTextureBuilder& operator=(const CTextureBuilder&) = delete;

    /// Lists the source files of the settings' source kind below their directory
    /// (sub-directories first), clears the log and writes the file count and the
    /// missing-handle report to it. Gives each file's record its parsed name and the handle,
    /// object kind and frames that name makes in the settings' library kind. The log must
    /// outlive the builder.
    void GatherImages(ABuildLog& log);
    int32_t GetFileCount() const { return static_cast<int32_t>(files_.size()); }

    /// The groups BuildTextures packed once (settings aliasIdentical): the paths of each, the
    /// first (the one packed) first.
    const std::vector<std::vector<Basic::CCharString>>& GetAliasGroups() const {
        return aliasGroups_;
    }
    /// Texture bytes the groups did not take: the bytes of every image but the first of each.
    int64_t GetAliasSavedBytes() const { return aliasSavedBytes_; }

    /// The library this build will update, read (never changed) by the read stage: a frame
    /// index is checked against the animation it goes into, and a source that cannot be read
    /// keeps the image the library holds for it. The library must stay unchanged until the
    /// object stage. Without it every name is checked as if it made a new object.
    void SetLibrary(const CGfxBuilder& library);

    /// Reads every gathered file, crops it when the settings analyse, drops what cannot be
    /// used (with an "ERROR:  Image '" line), cuts large images into pieces in a large-image
    /// library, and writes the size statistics. Steps progress once per file.
    void ReadImages(AProgressSink& progress);
    /// Packs the read images into textures, largest first; steps progress per placed image
    /// and writes the texture totals.
    void BuildTextures(AProgressSink& progress);
    /// Attaches the placed images to interface sprites and animations by handle, hands the
    /// textures to library and reports (and removes) what lost its image.
    void CreateInterfaceObjects(AProgressSink& progress, CGfxBuilder& library);
    /// Gathers the placed pieces into large images, hands the textures to library.
    void CreateLargeImageObjects(AProgressSink& progress, CGfxBuilder& library);

    const std::vector<Basic::CCharString>& GetFiles() const { return files_; }
    /// Hands the source records over; the builder keeps none.
    std::vector<SSourceRecord> TakeSources() { return std::move(sources_); }
    /// The directories GatherImages listed, the source directory first.
    const std::vector<Basic::CCharString>& GetDirectories() const { return directories_; }
    /// Images read and waiting to be packed, in file order.
    const std::vector<std::unique_ptr<SImageInfo>>& GetImages() const { return images_; }
    /// Images in placement order, until the object stage hands their CImage on.
    const std::vector<std::unique_ptr<SImageInfo>>& GetPlacedImages() const {
        return placedImages_;
    }
    /// Finished textures, until the object stage hands them to the library.
    const std::vector<std::unique_ptr<Graphics::CCanvas>>& GetTextures() const { return textures_; }
    int64_t GetReadBytes() const { return readBytes_; }
    int64_t GetAnalysedBytes() const { return analysedBytes_; }
    int64_t GetPixelsCutOff() const { return pixelsCutOff_; }

    /// Crops record's canvas to its visible pixels, keeping one empty column on the left and
    /// one empty row on top when there are such, and moves the origin with it. A 16-bit
    /// pixel is visible when its alpha nibble (A4R4G4B4) is not 0, a 32-bit one when its
    /// alpha byte is not 0. An image without a visible pixel becomes one fully transparent
    /// pixel at its top-left corner. Returns the number of pixels cut off, and [out] margins
    /// what it cut off each side; none, with reason, when there is no memory for the cropped
    /// canvas (record is then unchanged).
    [[nodiscard]] static std::optional<int64_t> CropImage(SImageInfo& record,
                                                          Basic::CCharString* reason = nullptr,
                                                          SCropMargins* margins = nullptr);
    /// Cuts source (larger than a texture) into its grid of pieces of at most 256 x 256 and
    /// appends them to pieces in the order the packing expects; every piece carries its
    /// piece index, the piece count and the pieces per row. Fails, with nothing appended,
    /// when there is no memory for a piece.
    [[nodiscard]] static Basic::SResult
    CutLargeImage(const SImageInfo& source, std::vector<std::unique_ptr<SImageInfo>>& pieces);
    /// Copies image into texture with its top-left pixel at (x, y). Both have the same
    /// pixel size; an image that would not lie inside the texture is not copied.
    static void CopyIntoTexture(Graphics::CCanvas& texture, const Graphics::CCanvas& image,
                                int32_t x, int32_t y);
    /// Widens a 16-bit A4R4G4B4 canvas to 32-bit bytes B, G, R, A (each channel x 17).
    static bool WidenTo32Bit(Graphics::CCanvas& canvas);

    /// The header shows a source too big for an interface texture of a build with settings,
    /// whatever its pixels hold: bigger than 256 x 256, and not cropped (the build does not
    /// analyse, or the source has no alpha in a 32-bit build). Such a PNG is dropped without
    /// decoding.
    static bool TooBigByHeader(const SSourceHeader& header, const SBuildSettings& settings);
    /// What the read stage of a build with settings holds while it reads the source at path,
    /// of the settings' source kind: the bytes of the canvas its header says the reader
    /// fills, 0 for a PNG dropped unread; none when the format has no header reader or the
    /// header is refused (the reader then fails before it allocates).
    static std::optional<int64_t> DecodedBytes(const char* path, const SBuildSettings& settings);

private:
    struct SReadResult;

    SReadResult ReadOne(size_t index) const;
    /// Why name, the name of path, is refused before its file is read; none when it is not.
    std::optional<SBuildFinding> RefuseName(const SSourceName& name,
                                            const Basic::CCharString& path) const;
    /// Reads, analyses and checks the size of one source into result; fails, with the reason,
    /// when the file cannot be read.
    Basic::SResult ReadSource(const Basic::CCharString& path, const SSourceName& name,
                              SReadResult& result) const;
    /// Fills result with the image the library holds for name, copied out of the library's
    /// textures; false when it holds none.
    bool KeepPrevious(const SSourceName& name, const Basic::CCharString& path,
                      SReadResult& result) const;
    /// The pixels of image as they lie in the library's textures; null when it lies in none.
    std::unique_ptr<Graphics::CCanvas> PreviousPixels(const GfxBrin::CImage& image) const;
    /// The first object of the library with handle, as FindObject gives it; only read.
    GfxBrin::AGfxObject* PreviousObject(int32_t handle) const;
    /// The name of the source record came from, as GatherImages parsed it.
    const SSourceName& NameOf(const SImageInfo& record) const;
    /// Creates the textures the placements name and copies each placed image into its
    /// texture; the image learns where it lies.
    void FillTextures(const std::vector<SPlacement>& placements);
    /// Notes in each source's record what the build made of it: after its read, where its
    /// images were placed, and whether an object took them.
    void RecordSource(size_t index, const SReadResult& result);
    void RecordPlacements(const std::vector<SPlacement>& placements);
    void MarkBuilt(const SImageInfo& record);
    void MarkUnused();
    void CheckObjects(CGfxBuilder& library);
    /// Reports the empty entries first to end - 1 of the animation with handle.
    void ReportMissingFrames(int32_t handle, const std::string& prefix, int32_t first, int32_t end);

    std::vector<Basic::CCharString> files_;
    std::vector<Basic::CCharString> directories_;
    const SBuildSettings settings_;
    std::vector<SSourceRecord> sources_; ///< one per entry of files_
    std::vector<std::unique_ptr<SImageInfo>> images_;
    std::vector<std::unique_ptr<SImageInfo>> placedImages_;
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures_;
    ABuildLog* buildLog_ = nullptr;        ///< not owned
    const CGfxBuilder* library_ = nullptr; ///< not owned; read by the read stage
    std::unordered_map<int32_t, GfxBrin::AGfxObject*> libraryObjects_;
    // 64-bit so that the statistics of big builds do not wrap.
    int64_t pixelsCutOff_ = 0;
    int64_t readBytes_ = 0;
    int64_t analysedBytes_ = 0;
    std::vector<std::vector<Basic::CCharString>> aliasGroups_;
    int64_t aliasSavedBytes_ = 0;
};

} // namespace EditorBrin
