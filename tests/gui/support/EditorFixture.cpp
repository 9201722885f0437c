/*
 * Builds small textures, images, sprites and animations in memory and hands them to a builder
 * library. Objects are made as unique pointers and moved into the library, so the raw pointers
 * given back to a test are only borrowed from it. Two more helpers take the place of a person: one
 * answers message boxes, the other reaches a modal window through a timer set before the window
 * opens.
 */
#include "support/EditorFixture.h"

#include <QApplication>
#include <QDialog>

namespace EditorFixture {

std::unique_ptr<Graphics::CCanvas> MakeTexture(int bits) {
    auto texture = std::make_unique<Graphics::CCanvas>();
    texture->Create(256, 256, bits);
    return texture;
}

void SetTexel(Graphics::CCanvas& texture, int x, int y, uint32_t value) {
    // Multiplying by the depth before dividing gives the byte offset: texel 3 of a 16-bit row
    // starts at 3 * 16 / 8 = 6. The caller keeps x and y inside the texture.
    uint8_t* texel = texture.Lock() + y * texture.GetPitch() + x * texture.GetBitsPerPixel() / 8;
    for (int i = 0; i < texture.GetBitsPerPixel() / 8; ++i) {
        // The lowest byte goes first, so 0x1234 in a 16-bit texture is stored as 34 12.
        texel[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    texture.Unlock();
}

void FillTexels(Graphics::CCanvas& texture, int x, int y, int width, int height, uint32_t value) {
    for (int ty = y; ty < y + height; ++ty) {
        for (int tx = x; tx < x + width; ++tx) {
            SetTexel(texture, tx, ty, value);
        }
    }
}

std::unique_ptr<GfxBrin::CImage> MakeImage(int32_t texture, int32_t offsetX, int32_t offsetY,
                                           int32_t width, int32_t height, int32_t originX,
                                           int32_t originY) {
    auto image = std::make_unique<GfxBrin::CImage>();
    image->SetTextureHandle(texture);
    image->SetOffset(offsetX, offsetY);
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetOrigin(originX, originY);
    return image;
}

GfxBrin::CSprite* AddSprite(EditorBrin::CGfxBuilder& library, int32_t handle,
                            std::unique_ptr<GfxBrin::CImage> image) {
    auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
    sprite->SetHandle(handle);
    sprite->SetImage(std::move(image));
    // Taken before the move below leaves sprite empty.
    GfxBrin::CSprite* result = sprite.get();
    library.AddObject(std::move(sprite));
    return result;
}

GfxBrin::CAnimation* AddAnimation(EditorBrin::CGfxBuilder& library, int32_t handle,
                                  std::vector<std::unique_ptr<GfxBrin::CImage>> images) {
    auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
    animation->SetHandle(handle);
    // All positions are created first, so a null entry still takes up its place and later images
    // keep their index.
    animation->AddEmptyImages(static_cast<int32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        animation->SetImageAt(static_cast<int32_t>(i), std::move(images[i]));
    }
    GfxBrin::CAnimation* result = animation.get();
    library.AddObject(std::move(animation));
    return result;
}

GfxBrin::CAnimation* AddAnimationOf(EditorBrin::CGfxBuilder& library, int32_t handle, int count) {
    std::vector<std::unique_ptr<GfxBrin::CImage>> images;
    for (int i = 0; i < count; ++i) {
        // Cells run 32 to a row, which fills the 256-pixel width: image 33 lies at (8, 8) and has
        // origin (33, 66).
        images.push_back(MakeImage(0, (i % 32) * 8, (i / 32) * 8, 8, 8, i, 2 * i));
    }
    return AddAnimation(library, handle, std::move(images));
}

std::unique_ptr<EditorBrin::CGfxBuilder> MakeLibrary() {
    auto library = std::make_unique<EditorBrin::CGfxBuilder>();
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(MakeTexture(16));
    library->SetTextures(std::move(textures));
    return library;
}

CMessageRecorder::CMessageRecorder() {
    Forms::SetMessageHandler([this](const Forms::SMessage& message) {
        messages.push_back(message);
        return Forms::EMessageAnswer::Ok;
    });
}

CMessageRecorder::~CMessageRecorder() {
    // The handler captures this, so it must be gone before the recorder is. A handler set earlier
    // is not brought back.
    Forms::SetMessageHandler({});
}

void OnNextModal(std::function<void(QWidget* modal)> check) {
    // The timer fires on the next turn of the event loop, so call this just before the exec() that
    // opens the window. If no modal window is active at that moment, check is not run.
    QTimer::singleShot(0, qApp, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        // Armed before check, which may itself wait. With modal as its context, the timer is
        // dropped if the window is destroyed first.
        QTimer::singleShot(5000, modal, [modal] {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        });
        check(modal);
    });
}

} // namespace EditorFixture
