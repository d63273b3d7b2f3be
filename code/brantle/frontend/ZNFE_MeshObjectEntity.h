#pragma once
// A 3-D mesh standing in a menu: a prop or a character that plays named clips and sounds as the
// menu comes in, on request while it is shown, in a loop while it idles and as the menu goes
// out. Three named text values can drive it from outside: one names the mesh (a new name swaps it,
// after WaitTime with a "waiting" picture in its place), one a clip to play once, one a sound to
// play once; the last two are emptied once taken, so the same name can be asked again.
//
// Time is the task manager's (the Update argument): the swap countdown runs in whole 20 ms steps,
// at most five per frame. Without a display there is no mesh, so no clips; sounds still play.
// Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class XDataResource;
class XMeshInstance;
class XSoundInstance;
class ZNFE_MeshObjectDesc;

class ZNFE_MeshObjectEntity : public ZNFE_BaseItem
{
public:
    static constexpr uint32_t kSwapStepMs = 20;
    static constexpr uint32_t kMostMsPerFrame = 100;
    // The smallest half extents the pointer hits.
    static constexpr float kLeastHitExtent = 20.0f;

    ZNFE_MeshObjectEntity();
    ~ZNFE_MeshObjectEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    bool HitTest(float x, float y) const override;
    // Not while its own clip or sound runs.
    bool IsFinished() const override;
    bool IsShown() const override { return false; }
    // Going out plays the out-clip and sound; closing at once stops what plays.
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;
    void Update(uint32_t time) override;

    // Hooks the three values, makes the mesh and starts the in-clip and sound.
    void Initialise(uint32_t now);
    void Shutdown();

    // An empty name drops the mesh. During a pending swap the old mesh gives way to the waiting
    // picture (when there is one) and the new one comes once the countdown ends.
    void SetMesh(const char* name);
    void PlayMeshAnim(const char* name, bool looping, uint32_t delayMs);
    void StopMeshAnim();
    void PlayMeshSound(const char* name);
    void StopMeshSound();

    XMeshInstance* GetMesh() const;
    XGraphicalInstanceCore* GetWaiting() const { return m_Waiting.Get(); }
    // The resource of the mesh shown ("" without one).
    const std::string& GetMeshName() const { return m_MeshName; }
    bool IsClipPlaying() const { return m_ClipPlaying != 0; }
    int32_t GetClipHandle() const { return m_ClipHandle; }
    const std::string& GetClipName() const { return m_ClipName; }
    uint32_t GetClipsStarted() const { return m_ClipsStarted; }
    bool IsSoundHeld() const { return m_SoundHeld != 0; }
    bool IsSoundWaiting() const { return m_SoundWaits != 0; }
    const std::string& GetSoundName() const { return m_SoundName; }
    uint32_t GetSwapCountdown() const { return m_SwapCountdown; }

private:
    static int32_t OnMeshName(XDataResource* resource, uintptr_t self);
    static int32_t OnSpotClip(XDataResource* resource, uintptr_t self);
    static int32_t OnSpotSound(XDataResource* resource, uintptr_t self);
    // The text of a value, emptied once read (the hooks that follow an emptying are ignored).
    std::string TakeRequest(const char* name);
    std::string ValueText(const char* name) const;
    void ReleaseMesh();
    void MakeMesh(const char* name);
    void StepSwap(uint32_t now);
    void PlaceRoot();

    ZefPtr<ZNFE_MeshObjectDesc> m_Desc;
    ZefPtr<DataUpdateHook> m_MeshHook;
    ZefPtr<DataUpdateHook> m_ClipHook;
    ZefPtr<DataUpdateHook> m_SoundHook;
    uint32_t m_LastStep = 0;
    uint32_t m_SwapCountdown = 0;
    GraphicalInstanceHolder m_Root;
    GraphicalInstanceHolder m_Mesh;
    GraphicalInstanceHolder m_Waiting;
    std::string m_MeshName;
    ZefPtr<XSoundInstance> m_Sound;
    std::string m_SoundName;
    int32_t m_ClipHandle = -1;
    std::string m_ClipName;
    uint32_t m_ClipsStarted = 0;
    uint8_t m_SoundHeld = 0;
    uint8_t m_ClipPlaying = 0;
    uint8_t m_SoundWaits = 0;
    uint8_t m_Initialised = 0;
    uint8_t m_Writing = 0;
    float m_ClipDelay = 0.0f;
    std::string m_LoopingClip;
    std::string m_LoopingSound;
};
