#pragma once
// What the land asks of the match subsystems that come later: the scene manager's actors and
// the network debug log. Each installs an implementation while it runs; until then the calls do
// nothing and answer "none". Main thread only.
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class PC_LandFrame;

constexpr uint8_t kNoSceneActor = 127;

class LandWorld
{
public:
    // A scene actor of kind 2 (threat), 3 (goodies), 4 (distraction) or 5 for a "PROP" decoration;
    // its slot, or kNoSceneActor.
    virtual uint8_t AddSceneActor(const char* /*name*/, int /*kind*/, const XVector3& /*position*/)
    {
        return kNoSceneActor;
    }
    virtual void RemoveSceneActor(uint8_t /*slot*/) {}
    // A new land frame cloned from the named land-piece resource ("Girder.TemplateSmall", ...),
    // with one reference for the caller and its corner masks built; null when there is none, and
    // the landscape then builds the piece from the game's mesh table (LandPieces.h).
    virtual PC_LandFrame* CreateLandPiece(const char* /*resource*/) { return nullptr; }
    // True while the network debug log is on; Log writes one line tagged with the source.
    virtual bool IsNetworkLogOn() { return false; }
    virtual void NetworkLog(const char* /*source*/, int /*line*/, const char* /*text*/) {}
    // The level editor's command service hears of every frame an explosion carved.
    virtual void FrameCarved(LandFrameIndex /*index*/) {}
    // The computer players' path graph hears of the box (corners at y 0) the heightmap occupies.
    virtual void AddLandBlock(const XVector3& /*minimum*/, const XVector3& /*maximum*/) {}

protected:
    ~LandWorld() = default;
};

LandWorld* GetLandWorld();
void SetLandWorld(LandWorld* world);
