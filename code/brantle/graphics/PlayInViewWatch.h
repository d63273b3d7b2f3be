#pragma once
// PlayInViewWatch: tells once when play has become visible, the first frame of a match drawn with
// its land and its Gribs: the land's meshes all built, at least one Grib's model shown, and no
// loading screen or fade over them. What an update sees is drawn by the next frame, so the watch
// answers yes on the second update in a row that sees it all; after that, never again.
#include <cstdint>

struct PlayInViewFacts
{
    uint32_t LandChunksBuilt = 0; // chunks meshed since the land's builder was made
    bool LandQueued = false;      // chunks still waiting for their meshes
    uint32_t GribsShown = 0;      // Grib models present and not hidden
    bool ScreenCovered = false;   // a loading screen, a fade or a change of phase in the way
};

class PlayInViewWatch
{
public:
    // Whether this update is the one that follows the first drawn frame of play.
    bool Step(const PlayInViewFacts& facts);
    bool HasTold() const { return m_Told; }

private:
    bool m_Seen = false;
    bool m_Told = false;
};
