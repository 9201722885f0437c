#pragma once

#include "MessageBoxes.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CSprite.h"
#include "graphics/CCanvas.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// Small libraries built in memory for the editor tests.
namespace EditorFixture {

/// A 256 x 256 texture of depth bits, every texel 0.
std::unique_ptr<Graphics::CCanvas> MakeTexture(int bits);
/// Writes one 16-bit or 32-bit texel.
void SetTexel(Graphics::CCanvas& texture, int x, int y, uint32_t value);
/// Fills the rectangle of a 16-bit texture with value.
void FillTexels(Graphics::CCanvas& texture, int x, int y, int width, int height, uint32_t value);

std::unique_ptr<GfxBrin::CImage> MakeImage(int32_t texture, int32_t offsetX, int32_t offsetY,
                                           int32_t width, int32_t height, int32_t originX,
                                           int32_t originY);

/// Adds an interface sprite with one image to library and returns it.
GfxBrin::CSprite* AddSprite(EditorBrin::CGfxBuilder& library, int32_t handle,
                            std::unique_ptr<GfxBrin::CImage> image);
/// Adds an interface animation with these images (null = no image at that position).
GfxBrin::CAnimation* AddAnimation(EditorBrin::CGfxBuilder& library, int32_t handle,
                                  std::vector<std::unique_ptr<GfxBrin::CImage>> images);
/// An animation of count images, each 8 x 8 at origin (i, 2 i), on texture 0.
GfxBrin::CAnimation* AddAnimationOf(EditorBrin::CGfxBuilder& library, int32_t handle, int count);

/// An interface library with one 16-bit texture.
std::unique_ptr<EditorBrin::CGfxBuilder> MakeLibrary();

/// Records the message boxes shown while it lives and answers them with OK.
class CMessageRecorder {
public:
    CMessageRecorder();
    ~CMessageRecorder();
    std::vector<Forms::SMessage> messages;
};

/// Runs check on the next modal window that opens, then closes it; a window that does not
/// close itself within a few seconds is rejected so that no test hangs.
void OnNextModal(std::function<void(QWidget* modal)> check);

} // namespace EditorFixture
