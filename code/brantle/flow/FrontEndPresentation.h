#pragma once
// The front end's look and sound that do not depend on a display: the grave styles and speech
// bank folders by index, the pulsing highlight of selected items, the fade-in of the front-end
// music, and the divide that frames the menus (curved in, split in, and the ways out), whose
// clips are played through the divide mesh when there is one. Main thread only.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <memory>
#include <string>

class XDirectionalLight;

// The resource and display text of a grave style (0 to 15); null for any other index.
const char* GraveStyleName(int32_t index);
const char* GraveStyleTextName(int32_t index);
// The speech bank folder of a language ("SAVE.Language"): French, German, Italian and Spanish
// have their own, every other language the classic one.
const char* SpeechBankFolderOf(int32_t language);
// The folder of the saved language (the classic one when none is saved).
const char* SpeechBankFolder();

// The highlight: a pulse that runs from 0.72 up to about 1.32 and wraps to 0.7, one step per
// frame; brightness folds back above 1.0.
class FrontEndHighlight
{
public:
    // One frame: the new colour (b, b, b, 255).
    Color4ub Step();
    float GetPulse() const { return m_Pulse; }

private:
    float m_Pulse = 0.8f;
};

// The music volume: a fade-in rises 0.01 per update up to the music volume; otherwise a changed
// music volume is applied at once.
class FrontEndMusicFade
{
public:
    void StartFadeIn() { m_Fading = true; }
    // Starts from silence (the music was just created at volume 0).
    void ResetApplied()
    {
        m_Applied = 0.0f;
        m_Volume = 0.0f;
    }
    // One update: true and the volume to give the music when it changes.
    bool Step(float musicVolume, bool hasMusic, float* volume);
    bool IsFading() const { return m_Fading; }
    float GetApplied() const { return m_Applied; }

private:
    bool m_Fading = false;
    float m_Volume = 0.0f;
    float m_Applied = 0.0f;
};

// The divide's states and its requests ("In_Curve", "In_Split", others take it out, empty stops).
class FrontEndDivide
{
public:
    class ClipPlayer
    {
    public:
        // Starts the named clip at speed 1; false when the mesh has no such clip.
        virtual bool Play(const char* clip) = 0;
        virtual void Stop() = 0;
        virtual bool Finished() = 0;

    protected:
        ~ClipPlayer() = default;
    };

    // Without a player (no divide mesh) every request is ignored.
    void SetPlayer(ClipPlayer* player) { m_Player = player; }
    void Request(const std::string& name);
    // Each frame: a finished clip lets the pending request run.
    void Update();
    void Reset();

    bool IsPlaying() const { return m_Playing; }
    bool IsCurvedIn() const { return m_CurvedIn; }
    bool IsSplitIn() const { return m_SplitIn; }
    const std::string& GetPending() const { return m_Pending; }

private:
    void PlayClip(const char* clip);

    ClipPlayer* m_Player = nullptr;
    std::string m_Pending;
    bool m_Playing = false;
    bool m_CurvedIn = false;
    bool m_SplitIn = false;
};

// The front end's pictures: the menu backdrop, the lights of its 3-D meshes and the divide mesh
// with its depth-clear quads. The graphic side (FrontEndGraphic.h) makes one for each front-end
// service; without a display there is none and the front end runs without pictures.
class FrontEndScene
{
public:
    virtual ~FrontEndScene() = default;
    // The backdrop "FE.Menu.Backdrop" behind the menus of that scene bin.
    virtual void ShowBackdrop(uint32_t menuSceneBin) = 0;
    // The direction of the mesh lights made from now on (normalised when a light is made).
    virtual void SetLightDirection(const XVector3& direction) = 0;
    // The light of the meshes of that scene bin, made and registered on first use; kept by the
    // scene (null when it cannot be made).
    virtual XDirectionalLight* GetMeshLight(uint32_t key) = 0;
    // Builds the divide; the player of its clips, kept by the scene, or null (logged) when the
    // divide mesh cannot be made.
    virtual FrontEndDivide::ClipPlayer* BuildDivide() = 0;
};

using FrontEndSceneFactory = std::unique_ptr<FrontEndScene> (*)();
// Installs (null: withdraws) the maker of the front end's scene.
void ZNSetFrontEndSceneFactory(FrontEndSceneFactory factory);
// A new scene from the installed maker; null without one.
std::unique_ptr<FrontEndScene> ZNMakeFrontEndScene();

// The audio manager's volume channels and the setting each takes ("Audio.Vol.Sfx" for the
// effects of channels 0 and 4, speech 3, ambience 1, music 2), in the order they are applied.
struct FrontEndVolumeChannel
{
    uint32_t Channel;
    const char* Setting;
};
extern const FrontEndVolumeChannel kFrontEndVolumeChannels[5];
