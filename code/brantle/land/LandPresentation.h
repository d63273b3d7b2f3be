#pragma once
// What the land asks of the presentation side: the landscape graphics (materials, debris
// textures, point lights), the decorations' graphical instances, emitters and animations, and the
// debris blobs. The graphics install an implementation while they run; without one (a match with
// no display, or before the graphics exist) every call does nothing and answers "none", and the
// land's logic is the same either way: nothing here feeds back into the match.
// Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class XNode;
class XTextureStage;

constexpr uint8_t kNoLandPointLight = 255;

class LandPresentation
{
public:
    // Landscape graphics.
    virtual void ClearMaterialsUsed() {}
    virtual void MarkMaterialUsed(uint32_t /*material*/) {}
    // The first of 30 light slots whose colour is 0 (colour 0x00BBGGRR), or kNoLandPointLight.
    virtual uint8_t AddPointLight(const XVector3& /*position*/, bool /*enabled*/, uint32_t /*colour*/, float /*radius*/)
    {
        return kNoLandPointLight;
    }
    virtual void RemovePointLight(uint8_t /*light*/) {}
    virtual void SwitchPointLight(uint8_t /*light*/, bool /*on*/) {}
    virtual void SetPointLightColour(uint8_t /*light*/, uint32_t /*colour*/) {}
    // False when the light does not exist.
    virtual bool GetPointLightPosition(uint8_t /*light*/, XVector3* /*position*/) { return false; }
    virtual void AssignPointLightsToChunks() {}
    // The texture names of a land material (which: 0 to 2), or null.
    virtual const char* GetMaterialTextureName(uint32_t /*material*/, int /*which*/) { return nullptr; }

    // Decorations. A handle of 0 means none. Creating an instance shows the named resource in
    // its default scene bin at the placement, starts its "Go" (or "GoSync") animation unless
    // animate is false, and lights it when its mesh is set up for lighting.
    virtual uintptr_t CreateDetailInstance(const char* /*resource*/, const XVector3& /*position*/,
                                           const XVector3& /*orientation*/, const XVector3& /*scale*/, bool /*animate*/)
    {
        return 0;
    }
    virtual void SetDetailVisible(uintptr_t /*instance*/, bool /*visible*/) {}
    virtual void PlayDetailAnimation(uintptr_t /*instance*/, const char* /*clip*/) {}
    virtual void SetDetailPlacement(uintptr_t /*instance*/, const XVector3& /*position*/,
                                    const XVector3& /*orientation*/)
    {
    }
    virtual void ReleaseDetailInstance(uintptr_t /*instance*/) {}
    // A particle effect of that name at the position; 0 when none.
    virtual uint32_t CreateEmitter(const XVector3& /*position*/, const char* /*effect*/) { return 0; }
    virtual void DeleteEmitter(uint32_t /*emitter*/, bool /*immediately*/) {}

    // Debris blobs: the geometry node of blob mesh "Blob_<index + 1>" (index 0 to 5), the debris
    // texture of an index (material x 6 + variant), and the hook that hangs the blob scene root
    // under the "LandBlobRoot" instance. Null: none.
    virtual XNode* GetBlobGeometry(uint32_t /*index*/) { return nullptr; }
    virtual XTextureStage* GetDebrisTexture(uint32_t /*index*/) { return nullptr; }
    virtual void AttachBlobRoot(XNode* /*root*/) {}
    // The land's scene (the node the "Test.Landscape" instance shows), when the land builds one.
    virtual void ShowLandScene(XNode* /*root*/) {}
    // Moves the land's scene instance to the land centre after a build.
    virtual void PlaceLandScene(const XVector3& /*centre*/) {}
    // The loaded land material's colour tables (which: 0 the shades, 1 the tints): 32 colours of
    // red, green and blue bytes each; null while no material is loaded.
    virtual const uint8_t* GetMaterialColourTable(int /*which*/) { return nullptr; }
    // Plays a sound of the landscape's sound bank ("Debris") at a world position.
    virtual void PlayLandSound(const char* /*sound*/, const XVector3& /*position*/, float /*volume*/) {}

protected:
    ~LandPresentation() = default;
};

// The installed presentation, or one that does nothing.
LandPresentation* GetLandPresentation();
void SetLandPresentation(LandPresentation* presentation);
