#pragma once
// The Grib scene player, which plays an acting scene through the actors cast into it
// (GribScenePlayerService installs itself while it runs); without one, scenes are cast but
// never played.
#include <cstdint>

constexpr int32_t kSceneCastPlaces = 30;

class GribScenePlayer
{
public:
    // Starts the named scene with the cast (actor slots, 127 for an empty place); true when it
    // started.
    virtual bool PlayScene(const char* scene, const uint8_t (&cast)[kSceneCastPlaces]) = 0;
    // Stops the scene in the playback slot; its actors' scene slots become -1.
    virtual void StopScene(int32_t sceneSlot) = 0;

protected:
    ~GribScenePlayer() = default;
};

// Installed by the player while it runs (null: none).
void ZNSetGribScenePlayer(GribScenePlayer* player);
GribScenePlayer* ZNGetGribScenePlayer();
