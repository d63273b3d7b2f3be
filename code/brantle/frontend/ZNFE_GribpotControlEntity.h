#pragma once
// The Gribpot slot machine: three reels of game modifiers the player nudges face by face, spins
// with the handle, resets to "Nothing" or asks about. The menu's action strings drive it through
// "ZNMsg.Gribpot" ("Over_" and a button name focuses that button, "Selected_" presses it); it takes
// no input of its own. The shown modes are the data values "FE.Gribpot.Reel1".."FE.Gribpot.Reel3",
// which the game set-up reads; writing one from outside turns that reel to the written mode. Three
// equal modes after a spin pay 50 coins into the save game's balance.
//
// This is the machine's logic: its clips are timed here (the body's and the reels' stand-in
// lengths) so that the states follow the same steps with or without a display; the graphical side
// draws the body, the fifteen faces and the focused button from the look below. Spins draw from
// the graphics generator, never the clock. Main thread only.
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <cstdint>

class TaskMessage;

// One clip of the body or of a reel: active while it loops or until its length has passed.
struct ZNFE_GribpotClip
{
    const char* Name = nullptr;
    uint32_t Start = 0;
    uint32_t Length = 0;
    bool Looping = false;

    bool IsActive(uint32_t now) const { return Name != nullptr && (Looping || now - Start < Length); }
};

// One of the machine's buttons: its kind and the body clips it plays.
struct ZNFE_GribpotButton
{
    uint32_t Kind = 0;
    const char* LoopClip = nullptr;
    const char* SelectClip = nullptr;
    const char* ResetClip = nullptr;
    ZNFE_GribpotClip Loop;
    ZNFE_GribpotClip Select;
    ZNFE_GribpotClip Reset;
};

class ZNFE_GribpotControlEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr uint32_t kReels = 3;
    static constexpr uint32_t kFacesShown = 5;
    static constexpr uint32_t kButtons = 12;
    static constexpr uint32_t kWinCoins = 50;

    // State flags; any of them blocks the buttons.
    static constexpr uint32_t kStarting = 0x1;
    static constexpr uint32_t kIntro = 0x2;
    static constexpr uint32_t kButtonClip = 0x4;
    static constexpr uint32_t kReelMoving = 0xff8;
    static constexpr uint32_t kSpinIntro = 0x1000;
    static constexpr uint32_t kSpinning = 0x2000;
    static constexpr uint32_t kSpinResult = 0x4000;
    static constexpr uint32_t kCleanedUp = 0x80000;
    static constexpr uint32_t ReelUpFlag(uint32_t reel) { return 0x8u << (3 * reel); }
    static constexpr uint32_t ReelDownFlag(uint32_t reel) { return 0x10u << (3 * reel); }
    static constexpr uint32_t ReelOutroFlag(uint32_t reel) { return 0x20u << (3 * reel); }
    static constexpr uint32_t ReelSeekFlag(uint32_t reel) { return 0x10000u << reel; }

    // The fixed faces of a reel (mode ids); its length through the count.
    static const uint32_t* ReelModes(uint32_t reel, uint32_t* count);
    // The index of a mode on a reel, 0 when it is not there.
    static uint32_t ReelIndexOf(uint32_t reel, uint32_t mode);
    // The face bitmap of a mode ("FE.GP.Nothing" for ids without a face of their own).
    static const char* FaceResource(uint32_t mode);
    // The button kind a name after "Over_" stands for (0 for any other name).
    static uint32_t ButtonKind(const char* name);
    // Up (true) or down the shorter way from position c to target t on a reel of n faces.
    static bool SeekUp(uint32_t c, uint32_t t, uint32_t n);

    ZNFE_GribpotControlEntity();
    ~ZNFE_GribpotControlEntity() override;

    int32_t HandleInput(const TaskMessage*) override { return 1; }
    bool HitTest(float, float) const override { return false; }
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    bool IsFinished() const override;
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;
    void Update(uint32_t time) override;

    // Reads the reels and the stored modes, starts the body's entry clip; nowMs is the task time.
    void Initialise(uint32_t nowMs);
    void Shutdown();
    // "ZNMsg.Gribpot" with its text; only heard on the topmost pop-up layer.
    void OnGribpotMessage(const char* text);

    void SelectButton(uint32_t kind);
    void PressButton();

    // The look and the state, for the graphical side and for checks.
    uint32_t GetState() const { return m_State; }
    bool IsReady() const { return m_Ready != 0; }
    bool IsSeeking() const { return m_Seeking != 0; }
    uint32_t GetFocusedKind() const { return m_Buttons[m_Focused].Kind; }
    uint32_t GetPosition(uint32_t reel) const { return m_Positions[reel]; }
    uint32_t GetChosenMode(uint32_t reel) const { return m_Chosen[reel]; }
    uint32_t GetStopTime(uint32_t reel) const { return m_StopTimes[reel]; }
    // The mode on face i (0 top .. 4 bottom; 2 is the reel's current mode).
    uint32_t GetFace(uint32_t reel, uint32_t face) const { return m_Faces[reel][face]; }
    const ZNFE_GribpotClip& GetReelClip(uint32_t reel) const { return m_ReelClips[reel]; }
    const ZNFE_GribpotClip& GetBodyClip() const { return m_BodyClip; }
    bool IsSpinSoundPlaying() const { return m_SpinLoopPlaying != 0; }

private:
    static int32_t OnReelValueChanged(XDataResource* resource, uintptr_t user);
    void ReelValueChanged(uint32_t reel);
    void KeepReelValue(uint32_t reel);
    void BuildFaces(uint32_t first, uint32_t last);
    void Commit();
    void PlayNudge();
    void ShowInfo(uint32_t mode);
    void PlayItemSound(const char* name) const;
    void PlayReelClip(uint32_t reel, const char* name);
    void PlayBodyClip(ZNFE_GribpotClip* clip, const char* name, bool looping) const;
    void PublishChanged() const;
    void StepReels();
    void StepSeeks();
    void StepReelBack(uint32_t reel);

    uint8_t m_Ready = 0;
    uint8_t m_Seeking = 0;
    uint8_t m_Writing = 0;
    uint8_t m_Sounds = 0; // the held sounds exist (sound is on)
    uint8_t m_SpinLoopPlaying = 0;
    uint32_t m_State = kStarting;
    uint32_t m_Focused = 0;
    uint32_t m_Now = 0;
    std::array<uint32_t, kReels> m_Positions{};
    std::array<uint32_t, kReels> m_Targets{};
    std::array<uint32_t, kReels> m_StopTimes{};
    std::array<ZefPtr<DataUpdateHook>, kReels> m_Hooks;
    struct HookContext
    {
        ZNFE_GribpotControlEntity* Self = nullptr;
        uint32_t Reel = 0;
    };
    std::array<HookContext, kReels> m_HookContexts{};
    ZNFE_GribpotClip m_BodyClip;
    ZNFE_GribpotClip m_OutroClip;
    ZNFE_GribpotClip m_BounceClip;
    std::array<ZNFE_GribpotClip, kReels> m_ReelClips;
    std::array<uint32_t, kReels> m_Chosen{};
    std::array<uint32_t, kReels> m_OnEntry{};
    std::array<ZNFE_GribpotButton, kButtons> m_Buttons;
    std::array<std::array<uint32_t, kFacesShown>, kReels> m_Faces{};
    ZefPtr<class ZNFE_GribPotControlDesc> m_Pot;
};
