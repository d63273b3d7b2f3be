#pragma once
// A landscape box's hold on the turning 3-D preview of the generated landscape: an empty "NULL"
// instance at the box's place, tilted towards the player and grown and shrunk with the box's
// pulse, under which the generator's preview root hangs while the box shows it. The preview is
// a model in the screen's space and larger than the box at its largest, so it is kept inside the
// box with depth alone ("ZNFE.ZBuffer" quads, which write depth and nothing else, whatever lies
// there): before it a near depth over the whole screen and a far one over the box's inside, so
// only the inside lets the land through; after it a far depth over the whole screen again, so
// nothing drawn later is hidden by the first. The menus' pictures ignore depth; only models read it.
//
// A root let go is parked far off the screen, as is a root no box holds. Presentation only.
// Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class ZNFE_LandscapePreviewHolder
{
public:
    // The holder's tilt about x (radians): the land is seen from above and in front.
    static constexpr float kTilt = 0.85f;
    // Where a root no box holds stands (screen units, x).
    static constexpr float kParkedX = -5000.0f;
    // The screen-space depths of the masks: in front of every model of the menus, and behind.
    static constexpr float kNearZ = 400.0f;
    static constexpr float kFarZ = -1000.0f;

    ZNFE_LandscapePreviewHolder() = default;
    ~ZNFE_LandscapePreviewHolder();
    ZNFE_LandscapePreviewHolder(const ZNFE_LandscapePreviewHolder&) = delete;
    ZNFE_LandscapePreviewHolder& operator=(const ZNFE_LandscapePreviewHolder&) = delete;

    // Holds the root in the box: centred at `at` (screen units), its inside halfWidth x
    // halfHeight, the holder scaled by `scale`; the masks go into the scene bins layer + 30, + 31
    // and + 35 round the preview's layer + 34. The camera's eye is at eyeZ on the z axis. A root
    // held before is let go first. False (nothing held) without a root or the "NULL" resource.
    bool Hold(XGraphicalInstanceCore* root, const XVector3& at, float halfWidth, float halfHeight, float scale,
              int32_t layer, float eyeZ);
    // Lets the root go (parked) and hides the masks.
    void Release();

    XGraphicalInstanceCore* GetHeld() const { return m_Held.Get(); }
    XGraphicalInstanceCore* GetHolder() const { return m_Holder.Get(); }
    // The masks (near, inside, after), empty where the resource is missing.
    XGraphicalInstanceCore* GetMask(int index) const
    {
        return index >= 0 && index < 3 ? m_Masks[index].Get() : nullptr;
    }

private:
    void PlaceMasks(const XVector3& at, float halfWidth, float halfHeight, int32_t layer, float eyeZ);

    GraphicalInstanceHolder m_Holder;
    GraphicalInstanceHolder m_Masks[3];
    int32_t m_MaskLayer = -1;
    ZefPtr<XGraphicalInstanceCore> m_Held;
};
