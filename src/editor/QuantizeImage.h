#pragma once

#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"
#include "graphics/Quantize.h"

#include <cstdint>
#include <vector>

namespace EditorBrin {

/// The 32-bit target a quantizing build reads a source in, for the 16-bit target it builds.
Graphics::EPixelFormat WideTarget(Graphics::EPixelFormat target16);

/// Takes the 8-bit channels out of canvas (as read in WideTarget(target16); sourceHasAlpha as
/// the reader told) into wide, and makes canvas a 16-bit one of the same size that holds the
/// alpha nibble the readers' cut gives (colour bits 0), so that the analysis crops exactly as
/// without quantizing; QuantizeInto then writes every texel. A source without alpha read for
/// A4R4G4B4 keeps alpha 0, as the readers give it. False when memory runs out.
bool TakeWideChannels(Graphics::CCanvas& canvas, Graphics::EPixelFormat target16,
                      bool sourceHasAlpha, std::vector<Graphics::SRgba>& wide);

/// Quantizes the part of wide (rows of wideWidth texels) that canvas now holds, its top-left
/// texel at (left, top), into canvas by rule.
void QuantizeInto(const std::vector<Graphics::SRgba>& wide, int32_t wideWidth, int32_t left,
                  int32_t top, Graphics::EPixelFormat target16, Graphics::EQuantize rule,
                  bool quantizeAlpha, Graphics::CCanvas& canvas);

} // namespace EditorBrin
