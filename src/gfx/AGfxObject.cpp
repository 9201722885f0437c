/*
 * Turns the type codes of graphics objects into class names, sprite or animation groups, and new
 * objects. The functions keep no state and take a plain int, so each has an answer for a code
 * outside EGfxType: "unknown", false or null. A new code needs a case in both switches, and a
 * place in a group test if it belongs to one.
 */
#include "gfx/AGfxObject.h"

#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

namespace GfxBrin {

const char* TypeName(int type) {
    switch (type) {
    case GFX_SPRITE:
        return "CSprite";
    case GFX_ANIMATION:
        return "CAnimation";
    case GFX_LARGEIMAGE:
        return "CLargeImage";
    case GFX_CELLSPRITE:
        return "CCellSprite";
    case GFX_CELLANIMATION:
        return "CCellAnimation";
    case GFX_INTERFACESPRITE:
        return "CInterfaceSprite";
    case GFX_INTERFACEANIMATION:
        return "CInterfaceAnimation";
    default:
        return "unknown";
    }
}

bool IsSpriteType(int type) {
    return type == GFX_SPRITE || type == GFX_CELLSPRITE || type == GFX_INTERFACESPRITE;
}

// Code 2, the large image, is in neither group, so an object that is not a sprite need not be an
// animation.
bool IsAnimationType(int type) {
    return type == GFX_ANIMATION || type == GFX_CELLANIMATION || type == GFX_INTERFACEANIMATION;
}

// The caller owns the result and must check it for null: code 7, for example, matches no case.
std::unique_ptr<AGfxObject> CreateGfxObject(int type) {
    switch (type) {
    case GFX_SPRITE:
        return std::make_unique<CSprite>();
    case GFX_ANIMATION:
        return std::make_unique<CAnimation>();
    case GFX_LARGEIMAGE:
        return std::make_unique<CLargeImage>();
    case GFX_CELLSPRITE:
        return std::make_unique<CCellSprite>();
    case GFX_CELLANIMATION:
        return std::make_unique<CCellAnimation>();
    case GFX_INTERFACESPRITE:
        return std::make_unique<CInterfaceSprite>();
    case GFX_INTERFACEANIMATION:
        return std::make_unique<CInterfaceAnimation>();
    default:
        return nullptr;
    }
}

} // namespace GfxBrin
