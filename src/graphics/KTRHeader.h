#pragma once

#include "basic/CPoint.h"

#include <cstdint>

namespace Basic {
class CFileStream;
}

namespace Graphics {

/// The header of a planar KTR file after its 8-byte magic. The two layouts ("Kestrone";
/// "Kes_V2" and "Kes_V3") hide behind the same accessors. The derived sizes are computed
/// modulo 2^32, as 32-bit words, so a damaged header cannot overflow; the reader checks
/// them against the file before it trusts them.
class AKTRHeader {
public:
    /// Width x height (64-bit, so it cannot overflow).
    virtual int64_t GetPixelCount() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int64_t GetCellCount() const = 0;
    virtual int32_t GetCellsX() const = 0;
    virtual int32_t GetCellsY() const = 0;
    /// The origin in cells from the image's top-left corner ((0, 0) for version 1).
    virtual Basic::CPoint GetOrigin() const = 0;
    virtual int32_t GetReservedNumber() const = 0;
    virtual Basic::CPoint GetReservedPoint() const = 0;
    /// Reads the header body that follows the magic; false when the stream ends inside it.
    virtual bool Read(Basic::CFileStream& stream) = 0;

    char magic[8] = {};

protected:
    // Not virtual: headers are never destroyed through this base, so deleting one that way
    // is prevented instead.
    ~AKTRHeader() = default;
};

/// "Kestrone": the size in pixels and in cells, then four unused words.
class CKTRHeader_v1 final : public AKTRHeader {
public:
    static constexpr int kBodySize = 32;

    int64_t GetPixelCount() const override;
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    int64_t GetCellCount() const override;
    int32_t GetCellsX() const override { return cellsX; }
    int32_t GetCellsY() const override { return cellsY; }
    Basic::CPoint GetOrigin() const override { return {0, 0}; }
    int32_t GetReservedNumber() const override { return 0; }
    Basic::CPoint GetReservedPoint() const override { return {0, 0}; }
    bool Read(Basic::CFileStream& stream) override;

    int32_t width = 0;
    int32_t height = 0;
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    int32_t unused[4] = {};
};

/// "Kes_V2" and "Kes_V3": the image and its origin in cells of kCellWidth x kCellHeight
/// pixels (right and bottom exclusive), then four unused words.
class CKTRHeader_v2 final : public AKTRHeader {
public:
    static constexpr int kBodySize = 40;
    static constexpr int32_t kCellWidth = 32;
    static constexpr int32_t kCellHeight = 16;

    int64_t GetPixelCount() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    int64_t GetCellCount() const override;
    int32_t GetCellsX() const override;
    int32_t GetCellsY() const override;
    Basic::CPoint GetOrigin() const override;
    int32_t GetReservedNumber() const override { return 0; }
    Basic::CPoint GetReservedPoint() const override { return {0, 0}; }
    bool Read(Basic::CFileStream& stream) override;

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t unused[4] = {};
};

} // namespace Graphics
