#pragma once
// What the world objects of a match (crates, triggers, oil drums) share: the match clock, the
// end of the game, their set-up error report, the creation parameters they read once, and the
// presentation they ask for (particle effects, sounds, the crate-following camera). The
// presentation is a seam: the graphics install their own, and without one every request does
// nothing, so a match runs headless and the logic is the same on every machine.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>

class WorldPresentation
{
public:
    virtual ~WorldPresentation() = default;
    // By default the particle handler starts the effect (the particle core is the match's: a
    // drum's fire burns Gribs and holds the turn while it burns), in every program alike.
    virtual void CreateEffect(const char* effect, const XVector3& position);
    // By default the sound takes the weapons' way to the audio service (none: silence).
    virtual void PlaySoundAt(const char* sound, const XVector3& position);
    // The crate's impact sound at a volume 0-1.
    virtual void PlayImpact(const XVector3& /*position*/, float /*volume*/) {}
};

void SetWorldPresentation(WorldPresentation* presentation);
WorldPresentation& GetWorldPresentation();

// The task manager's time (0 without one).
uint32_t WorldNowMs();
// True once the match has ended ("FCS.GameOver" 1).
bool IsWorldGameOver();
// A set-up error: one line in the engine log and a "CommentaryPanel.DebugText" broadcast.
void ReportWorldError(const std::string& text);
// A creation parameter, or the fallback when the data value is missing or of another kind
// (whole numbers: ZNDataIntOr and ZNDataUintOr). A float that is not finite gives the fallback too.
float ReadWorldFloat(const char* name, float fallback);
std::string ReadWorldText(const char* name, const char* fallback);
// A network-log line with a random number drawn for it (the draw happens with or without the log,
// so every machine draws alike).
void DrawLoggedRandom(const char* file, int line, const char* text);
