#pragma once

#include <cstddef>
#include <cstdint>

namespace Graphics {

/// The eight bytes every PNG file starts with.
inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

/// The big-endian 32-bit word at bytes, as every length and field of a PNG file is stored.
uint32_t PngWord(const uint8_t* bytes);

/// Adds bytes to a CRC-32 begun with 0xFFFFFFFF (PNG's chunk checksum); the checksum is the
/// result inverted.
uint32_t AddToPngCrc(uint32_t crc, const uint8_t* bytes, size_t length);

} // namespace Graphics
