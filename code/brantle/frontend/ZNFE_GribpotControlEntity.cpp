/*
 * Runs a three-reel slot machine whose reels pick game modes, keeping the picks in data values
 * that other screens can also change. Button messages move the focus and press the focused button;
 * a press sets bits in m_State and starts timed clips, and Update moves on as those clips run out.
 * Positions index a reel's own strip, while m_Chosen holds mode ids. Commit copies positions into
 * m_Chosen and the data values, and a change from outside goes the other way, setting a target
 * that the reel is nudged towards. Initialise must run before presses, hooks or steps have any
 * effect.
 */
#include "code/brantle/frontend/ZNFE_GribpotControlEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/rules/GribpotModes.h"
#include "code/brantle/rules/GribpotService.h"
#include "code/brantle/rules/ZNAddShopCoins.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstring>
#include <string>

namespace {

// The strips list mode ids in the order the reel shows them, and a reel position is an index here,
// not a mode id. Each strip starts with mode 1, which ReelIndexOf's fallback of 0 lands on. The
// lengths differ (26, 24 and 21), so wrapping must use the reel's own count.
constexpr uint32_t kGribpotReel1[] = {1,  2,  3, 4,  5,  6,  11, 10, 17, 9,  16, 15, 14,
                                      13, 12, 7, 30, 20, 23, 25, 27, 28, 29, 31, 32, 35};
constexpr uint32_t kGribpotReel2[] = {1,  2,  3,  4,  5,  6,  11, 10, 9,  37, 8,  18,
                                      19, 15, 14, 13, 20, 23, 25, 27, 29, 31, 32, 35};
constexpr uint32_t kGribpotReel3[] = {1, 2, 3, 4, 5, 6, 11, 10, 26, 36, 21, 20, 22, 23, 24, 25, 27, 29, 31, 32, 35};

// Indexed by mode id, so the order must follow the ids; entries 0 and 1 share the same face.
const char* const kGribpotFaces[kGribpotLastMode + 1] = {
    "FE.GP.Nothing",
    "FE.GP.Nothing",
    "FE.GP.SExplosives",
    "FE.GP.SClusters",
    "FE.GP.SAnimals",
    "FE.GP.SFirearms",
    "FE.GP.SHand",
    "FE.GP.GribsOnlyDrown",
    "FE.GP.DAndG",
    "FE.GP.FallingHurts",
    "FE.GP.DoubleDamage",
    "FE.GP.LotsOfCrates",
    "FE.GP.SpecialistGribs",
    "FE.GP.NoRetreatTime",
    "FE.GP.2xHealthCrates",
    "FE.GP.WindEffectMore",
    "FE.GP.EnergyOrEnemy",
    "FE.GP.CratesOnly",
    "FE.GP.StickyMode",
    "FE.GP.SlippyMode",
    "FE.GP.PermanentGravity",
    "FE.GP.DisableFlips",
    "FE.GP.RopeArtGribs",
    "FE.GP.WindAffectsGuns",
    "FE.GP.PermanentQuickWalk",
    "FE.GP.DisableFirstPerson",
    "FE.GP.SpawnMineEveryTurn",
    "FE.GP.GirdersDontEndTurn",
    "FE.GP.DeathTouch",
    "FE.GP.NoParachuteDrops",
    "FE.GP.VampireMode",
    "FE.GP.VitalGrib",
    "FE.GP.SecretSuperWeapons",
    "FE.GP.DonorCard",
    "FE.GP.GirdersOnly",
    "FE.GP.WindAffectsGribs",
    "FE.GP.GribsJumpOnly",
    "FE.GP.OneShotOneKill",
};

// The place in this list plus one is the button's kind. PressButton does arithmetic on it: kinds 1
// to 9 go up, info, down for one reel after another, then 10 is the handle and 11 the reset.
// Reordering the names changes what the buttons do.
const char* const kGribpotButtonNames[] = {"NudgeUp1",    "InfoButton1", "NudgeDown1", "NudgeUp2",
                                           "InfoButton2", "NudgeDown2",  "NudgeUp3",   "InfoButton3",
                                           "NudgeDown3",  "Handle",      "Reset"};

// The clips of one button; a null one is skipped by the code that would play it.
struct GribpotButtonClips
{
    const char* Loop;
    const char* Select;
    const char* Reset;
};
// Indexed by kind, with entry 0 for no button. The numbers in the clip names do not follow the
// kinds: kind 3 plays Button_04 and kind 4 plays Button_02.
const GribpotButtonClips kGribpotButtonClips[ZNFE_GribpotControlEntity::kButtons] = {
    {nullptr, nullptr, nullptr},
    {"Button_01_Loop", "Button_01_Select", "Button_01_Reset"},
    {"Button_01_Info_Loop", "Button_01_Info_Select", "Button_01_Info_Reset"},
    {"Button_04_Loop", "Button_04_Select", "Button_04_Reset"},
    {"Button_02_Loop", "Button_02_Select", "Button_02_Reset"},
    {"Button_02_Info_Loop", "Button_02_Info_Select", "Button_02_Info_Reset"},
    {"Button_05_Loop", "Button_05_Select", "Button_05_Reset"},
    {"Button_03_Loop", "Button_03_Select", "Button_03_Reset"},
    {"Button_03_Info_Loop", "Button_03_Info_Select", "Button_03_Info_Reset"},
    {"Button06_Loop", "Button_06_Select", "Button_06_Reset"},
    {"Handle_Loop", "Handle_Select", nullptr},
    {"Button_Reset_Loop", "Button_Reset_Select", nullptr},
};

// How long each clip runs (ms). The machine's meshes carry their own lengths; these stand in for
// them so that the steps follow the same order without a display.
struct GribpotClipRow
{
    const char* Name;
    uint32_t Length;
};
// Spin_Loop also sets the pace of a spin, as a reel turns one face each time that clip runs out.
const GribpotClipRow kGribpotClipLengths[] = {
    {"NudgeUp_Loop", 150}, {"NudgeDown_Loop", 150}, {"NudgeUp_Outro", 120}, {"Spin_Intro", 300},
    {"Spin_Loop", 60},     {"Spin_Outro", 300},     {"Bounce", 250},        {"Outro", 500},
};
constexpr uint32_t kGribpotOtherClipLength = 250; // button clips and the body's entry clip

// A name not in the table gets the common length without any report, so a misspelt clip still
// runs, for 250 ms.
uint32_t GribpotClipLength(const char* name)
{
    for (const GribpotClipRow& row : kGribpotClipLengths)
        if (std::strcmp(row.Name, name) == 0)
            return row.Length;
    return kGribpotOtherClipLength;
}

// The reel must be 0 to 2; the index is not checked here or in GribpotNameValueName.
const char* GribpotReelValueName(uint32_t reel)
{
    static const char* const kNames[] = {"FE.Gribpot.Reel1", "FE.Gribpot.Reel2", "FE.Gribpot.Reel3"};
    return kNames[reel];
}

const char* GribpotNameValueName(uint32_t reel)
{
    static const char* const kNames[] = {"ZNFE.Gribpot.Name1", "ZNFE.Gribpot.Name2", "ZNFE.Gribpot.Name3"};
    return kNames[reel];
}

// Takes 64 bits so that signed data values and unsigned stored ones compare without wrapping: a
// stored 4294967295 stays huge and is refused instead of turning into -1.
bool GribpotIsMode(int64_t value)
{
    return value >= int64_t(kGribpotNothing) && value <= int64_t(kGribpotLastMode);
}

// A reel value as a mode id: anything that is no mode (a hostile save's negative or huge number)
// is refused with a log line and read as "Nothing".
uint32_t GribpotReadReel(uint32_t reel)
{
    const int32_t value = ZNDataWholeOr(GribpotReelValueName(reel), int32_t(kGribpotNothing));
    if (GribpotIsMode(value))
        return uint32_t(value);
    *ZefGetLog() << "Gribpot: " << GribpotReelValueName(reel) << " holds " << value
                 << ", which is no mode; the reel shows Nothing\n";
    return kGribpotNothing;
}

// Turns a missing name into an empty text, so callers can hand the result on without a null check.
const char* GribpotDisplayName(uint32_t mode)
{
    const char* text = GribpotService::GetModeDisplayName(mode);
    return text != nullptr ? text : "";
}

// The message carries the bare pointer, not a copy made here, so the text must outlive its use by
// the receivers. Both callers pass string literals.
void GribpotSendText(const char* message, const char* text)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

} // namespace

// Any reel above 1 gets the third strip, and count is written on every path.
const uint32_t* ZNFE_GribpotControlEntity::ReelModes(uint32_t reel, uint32_t* count)
{
    switch (reel) {
    case 0:
        *count = uint32_t(std::size(kGribpotReel1));
        return kGribpotReel1;
    case 1:
        *count = uint32_t(std::size(kGribpotReel2));
        return kGribpotReel2;
    default:
        *count = uint32_t(std::size(kGribpotReel3));
        return kGribpotReel3;
    }
}

// A mode missing from the strip gives 0, the same answer as for mode 1. Mode 17 is at index 8 on
// the first reel but gives 0 on the second, which does not carry it.
uint32_t ZNFE_GribpotControlEntity::ReelIndexOf(uint32_t reel, uint32_t mode)
{
    uint32_t count = 0;
    const uint32_t* modes = ReelModes(reel, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (modes[i] == mode)
            return i;
    return 0;
}

const char* ZNFE_GribpotControlEntity::FaceResource(uint32_t mode)
{
    return mode <= kGribpotLastMode ? kGribpotFaces[mode] : kGribpotFaces[0];
}

// Gives 0 for null or an unknown name, which is itself a valid kind: selecting it takes the focus
// off the real buttons. "InfoButton2" is at index 4 and gives 5.
uint32_t ZNFE_GribpotControlEntity::ButtonKind(const char* name)
{
    if (name == nullptr)
        return 0;
    for (uint32_t i = 0; i < std::size(kGribpotButtonNames); ++i)
        if (std::strcmp(name, kGribpotButtonNames[i]) == 0)
            return i + 1;
    return 0;
}

// Compares the steps up from c to t with the steps down, both round a strip of n. With c 2, t 22
// and n 24 it is 20 up against 4 down, so it answers false. On a tie it goes towards t without
// wrapping past the end only by chance of order: c 0 and t 12 go down, c 12 and t 0 go up.
bool ZNFE_GribpotControlEntity::SeekUp(uint32_t c, uint32_t t, uint32_t n)
{
    if (c < t)
        return t - c < c + n - t;
    return !(c - t < t + n - c);
}

// The hooks are later given the addresses of m_HookContexts, which point back to this object, so
// it must stay at one address while they are registered.
ZNFE_GribpotControlEntity::ZNFE_GribpotControlEntity()
{
    for (uint32_t i = 0; i < kButtons; ++i) {
        m_Buttons[i].Kind = i;
        m_Buttons[i].LoopClip = kGribpotButtonClips[i].Loop;
        m_Buttons[i].SelectClip = kGribpotButtonClips[i].Select;
        m_Buttons[i].ResetClip = kGribpotButtonClips[i].Reset;
    }
    for (uint32_t reel = 0; reel < kReels; ++reel)
        m_HookContexts[reel] = HookContext{this, reel};
}

ZNFE_GribpotControlEntity::~ZNFE_GribpotControlEntity()
{
    Shutdown();
}

// Keeps m_Pot only for a descriptor of the right class and clears it otherwise. Initialise looks
// there for the mesh, so the descriptor has to be set first for the intro clip to play.
void ZNFE_GribpotControlEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Pot = nullptr;
    if (descriptor != nullptr && descriptor->GetClass() != nullptr &&
        descriptor->GetClass()->IsDerivedFrom(&ZNFE_GribPotControlDesc::sClass))
        m_Pot = static_cast<ZNFE_GribPotControlDesc*>(descriptor);
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_GribpotControlEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_GribpotControlEntity") == 0)
        return true;
    return ZNFE_BaseNavItem::IsA(className);
}

// Holds the item open until the outro clip has run out. The test uses m_Now, which Update moves
// on, so updates must continue during closing.
bool ZNFE_GribpotControlEntity::IsFinished() const
{
    return ZNFE_BaseNavItem::IsFinished() && !m_OutroClip.IsActive(m_Now);
}

// Starts the outro whatever the arguments are, timed from the last m_Now; IsFinished then waits
// for its 500 ms.
void ZNFE_GribpotControlEntity::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    ZNFE_BaseNavItem::SetActive(closeNow, alsoFollowingSiblings);
    PlayBodyClip(&m_OutroClip, "Outro", false);
}

// Loads the reels in a fixed order: hooks, stored modes, then positions and faces. m_Ready is set
// last because ReelValueChanged, PressButton and Update do nothing until then, so half-loaded
// reels are not stepped.
void ZNFE_GribpotControlEntity::Initialise(uint32_t nowMs)
{
    m_State = kStarting;
    m_Now = nowMs;
    for (uint32_t reel = 0; reel < kReels; ++reel)
        (void)ZNRegisterDataUpdateHook(GribpotReelValueName(reel), &ZNFE_GribpotControlEntity::OnReelValueChanged,
                                       reinterpret_cast<uintptr_t>(&m_HookContexts[reel]), &m_Hooks[reel]);

    // The modes the set-up stored (a reel at 1 keeps its value).
    m_Writing = 1;
    // Without app data the loop is skipped and the reels keep what their data values hold.
    const AppData* app = ZNPeekAppData();
    for (uint32_t reel = 0; reel < kReels && app != nullptr; ++reel) {
        const uint32_t stored = app->GribpotReels[reel];
        if (stored == kGribpotNothing)
            continue;
        if (GribpotIsMode(stored))
            (void)ZNSetDataInt(GribpotReelValueName(reel), int32_t(stored));
        else
            *ZefGetLog() << "Gribpot: the stored mode " << stored << " of reel " << reel + 1
                         << " is no mode; ignored\n";
    }
    m_Writing = 0;

    // Reads back what the data values now hold. Targets equal positions, so no reel starts out
    // seeking, and m_OnEntry becomes the base that PublishChanged compares with.
    for (uint32_t reel = 0; reel < kReels; ++reel) {
        m_Chosen[reel] = GribpotReadReel(reel);
        KeepReelValue(reel);
        m_OnEntry[reel] = m_Chosen[reel];
        m_Positions[reel] = ReelIndexOf(reel, m_Chosen[reel]);
        m_Targets[reel] = m_Positions[reel];
    }

    m_BodyClip = ZNFE_GribpotClip{};
    const ZNFE_MeshObjectDesc* mesh = m_Pot != nullptr ? m_Pot->m_Mesh.Get() : nullptr;
    if (mesh != nullptr && !mesh->m_Anim_In_Mesh.IsEmpty())
        PlayBodyClip(&m_BodyClip, "Intro", false);
    BuildFaces(0, kReels - 1);
    // PressButton needs m_State to be 0, so presses are refused until Update sees the intro clip
    // end.
    m_State = kIntro;
    // The sound setting is read once here; a later change to it is not picked up until the next
    // Initialise.
    m_Sounds = (app == nullptr || !app->SoundOff) ? 1 : 0;
    (void)ZNSetDataInt("Q.Hot", 1);
    m_Ready = 1;
}

// Can be called again, as the destructor does: the hooks are already empty and the state stays
// kCleanedUp. An entity still in kStarting and not ready keeps that state.
void ZNFE_GribpotControlEntity::Shutdown()
{
    for (ZefPtr<DataUpdateHook>& hook : m_Hooks)
        hook = nullptr;
    m_SpinLoopPlaying = 0;
    m_Sounds = 0;
    if (m_Ready != 0 || m_State != kStarting)
        m_State = kCleanedUp;
    m_Ready = 0;
}

// "Over_NudgeUp2" focuses kind 4. The name after "Selected_" is not read: the press goes to
// whichever button has the focus, so the "Over_" message must come first.
void ZNFE_GribpotControlEntity::OnGribpotMessage(const char* text)
{
    if (text == nullptr || !IsOnTopLayer() || IsClosing())
        return;
    if (std::strncmp(text, "Over_", 5) == 0)
        SelectButton(ButtonKind(text + 5));
    else if (std::strncmp(text, "Selected_", 9) == 0)
        PressButton();
}

int32_t ZNFE_GribpotControlEntity::OnReelValueChanged(XDataResource*, uintptr_t user)
{
    const HookContext* context = reinterpret_cast<const HookContext*>(user);
    if (context != nullptr && context->Self != nullptr)
        context->Self->ReelValueChanged(context->Reel);
    return 0;
}

// Handles a reel value written from outside. m_Chosen takes the new mode at once, while
// m_Positions catches up nudge by nudge in StepSeeks. Writes made under m_Writing are ignored, or
// Commit would set off a seek of its own.
void ZNFE_GribpotControlEntity::ReelValueChanged(uint32_t reel)
{
    if (m_Writing != 0 || m_Ready == 0)
        return;
    m_Chosen[reel] = GribpotReadReel(reel);
    KeepReelValue(reel);
    m_Targets[reel] = ReelIndexOf(reel, m_Chosen[reel]);
    // Clearing kSpinning while the reels turn cuts the spin short: StepReels then ends each moving
    // reel at its next clip end, and Update skips the result step, so no win is paid.
    m_State = (m_State & ~kSpinning) | ReelSeekFlag(reel);
    (void)ZNSetDataString(GribpotNameValueName(reel), GribpotDisplayName(m_Chosen[reel]));
}

// A refused value is replaced by the mode read instead, so the game set-up never sees it.
void ZNFE_GribpotControlEntity::KeepReelValue(uint32_t reel)
{
    if (ZNDataWholeOr(GribpotReelValueName(reel), int32_t(kGribpotNothing)) == int32_t(m_Chosen[reel]))
        return;
    // The earlier flag is put back instead of being cleared, so a caller that is itself writing
    // stays guarded.
    const uint8_t writing = m_Writing;
    m_Writing = 1;
    (void)ZNSetDataInt(GribpotReelValueName(reel), int32_t(m_Chosen[reel]));
    m_Writing = writing;
}

// Fills the visible faces from two places before the position, so the chosen mode is the third
// face. The reel's count is added before subtracting to keep the unsigned index from wrapping:
// position 1 of 24 starts at 23, then 0, then 1.
void ZNFE_GribpotControlEntity::BuildFaces(uint32_t first, uint32_t last)
{
    for (uint32_t reel = first; reel <= last && reel < kReels; ++reel) {
        uint32_t count = 0;
        const uint32_t* modes = ReelModes(reel, &count);
        uint32_t d = m_Positions[reel] < 2 ? m_Positions[reel] + count - 2 : m_Positions[reel] - 2;
        for (uint32_t face = 0; face < kFacesShown; ++face) {
            m_Faces[reel][face] = modes[d % count];
            d = (d + 1) % count;
        }
    }
}

void ZNFE_GribpotControlEntity::PlayItemSound(const char* name) const
{
    if (m_Sounds != 0)
        ZNPlayShortSound(name);
}

// Not marked looping even for Spin_Loop, because StepReels waits for the clip to end before it
// turns a face and starts the next pass.
void ZNFE_GribpotControlEntity::PlayReelClip(uint32_t reel, const char* name)
{
    m_ReelClips[reel] = ZNFE_GribpotClip{name, m_Now, GribpotClipLength(name), false};
}

void ZNFE_GribpotControlEntity::PlayBodyClip(ZNFE_GribpotClip* clip, const char* name, bool looping) const
{
    *clip = ZNFE_GribpotClip{name, m_Now, GribpotClipLength(name), looping};
}

// Moves the focus to the button of this kind; a kind that no button has leaves the focus alone.
void ZNFE_GribpotControlEntity::SelectButton(uint32_t kind)
{
    if (m_Buttons[m_Focused].Kind == kind)
        return;
    uint32_t found = kButtons;
    for (uint32_t i = 0; i < kButtons && found == kButtons; ++i)
        if (m_Buttons[i].Kind == kind)
            found = i;
    if (found == kButtons)
        return;
    ZNFE_GribpotButton& old = m_Buttons[m_Focused];
    if (old.Loop.IsActive(m_Now)) {
        old.Loop.Looping = false;
        // The handle and the reset button have no reset clip, so for them the loop only stops
        // repeating.
        if (old.ResetClip != nullptr) {
            old.Loop = ZNFE_GribpotClip{};
            PlayBodyClip(&old.Reset, old.ResetClip, false);
        }
    }
    m_Focused = found;
    ZNFE_GribpotButton& now = m_Buttons[found];
    if (now.LoopClip != nullptr)
        PlayBodyClip(&now.Loop, now.LoopClip, true);
    // Silent during the intro and when the focus moves to no button.
    if ((m_State & kIntro) == 0 && kind != 0 && m_Sounds != 0)
        ZNPlayShortSound("Highlight");
}

// Acts on the focused button, and only when no m_State bit is set, so a press during a spin, a
// nudge or a button clip is dropped. StepSeeks also comes through here with a borrowed kind;
// m_Seeking then mutes the button's clip and sound.
void ZNFE_GribpotControlEntity::PressButton()
{
    if (m_State != 0 || m_Ready == 0)
        return;
    ZNFE_GribpotButton& button = m_Buttons[m_Focused];
    button.Loop.Looping = false;
    if (m_Seeking == 0) {
        if (button.SelectClip != nullptr)
            PlayBodyClip(&button.Select, button.SelectClip, false);
        PlayItemSound(button.Kind == 10 ? "Gribpot_handle_pull" : "Gribpot_button");
    }
    m_State |= kButtonClip;
    const uint32_t kind = button.Kind;
    // For kinds 1 to 9, (kind - 1) % 3 is 0 for up, 1 for info and 2 for down, and (kind - 1) / 3
    // is the reel. Kind 6 gives 2 and 1: down on the second reel.
    if (kind >= 1 && kind <= 9 && (kind - 1) % 3 != 1) {
        const uint32_t reel = (kind - 1) / 3;
        const bool up = (kind - 1) % 3 == 0;
        uint32_t count = 0;
        (void)ReelModes(reel, &count);
        if (up)
            m_Positions[reel] = (m_Positions[reel] + 1) % count;
        else
            m_Positions[reel] = m_Positions[reel] == 0 ? count - 1 : m_Positions[reel] - 1;
        // The position has already moved, so this stores the new mode at once; the faces follow
        // when the nudge clip ends. During a seek it does nothing, which keeps the modes passed on
        // the way out of the data values.
        Commit();
        PlayNudge();
        m_State |= up ? ReelUpFlag(reel) : ReelDownFlag(reel);
        PlayReelClip(reel, up ? "NudgeUp_Loop" : "NudgeDown_Loop");
    } else if (kind == 2 || kind == 5 || kind == 8) {
        ShowInfo(m_Chosen[(kind - 1) / 3]);
    } else if (kind == 10) {
        if (m_Seeking != 0)
            return;
        m_State |= kSpinIntro;
        for (uint32_t reel = 0; reel < kReels; ++reel)
            PlayReelClip(reel, "Spin_Intro");
        // Each stop time builds on the one before, so the reels stop from first to last. The first
        // stops 1000 to 5999 ms after the press and each of the others 500 to 1499 ms after its
        // neighbour. The result is not drawn here: it is wherever the reels stand when their times
        // have passed.
        m_StopTimes[0] = m_Now + 1000 + ZefGraphicsRandom() % 5000;
        m_StopTimes[1] = m_StopTimes[0] + 500 + ZefGraphicsRandom() % 1000;
        m_StopTimes[2] = m_StopTimes[1] + 500 + ZefGraphicsRandom() % 1000;
        (void)ZNSetDataInt("Q.Hot", 0);
        (void)ZNSetDataInt("Q.Changed", 0);
    } else if (kind == 11) {
        // Unlike in Commit, m_Writing stays 0, so the hooks take these writes as changes from
        // outside and the reels roll back by seeking. PublishChanged comes last because it
        // compares m_Chosen, which the hooks update.
        for (uint32_t reel = 0; reel < kReels; ++reel)
            (void)ZNSetDataInt(GribpotReelValueName(reel), int32_t(kGribpotNothing));
        for (uint32_t reel = 0; reel < kReels; ++reel)
            (void)ZNSetDataString(GribpotNameValueName(reel), GribpotDisplayName(kGribpotNothing));
        PublishChanged();
    }
}

// Compares with the modes on entry, not the previous ones, so nudging a reel up and back down
// publishes 0 again.
void ZNFE_GribpotControlEntity::PublishChanged() const
{
    bool changed = false;
    for (uint32_t reel = 0; reel < kReels; ++reel)
        changed = changed || m_Chosen[reel] != m_OnEntry[reel];
    (void)ZNSetDataInt("Q.Changed", changed ? 1 : 0);
}

// Makes the current positions the chosen modes and writes all three reels, even after a nudge of
// one. m_Writing keeps the hooks from answering these writes with a seek.
void ZNFE_GribpotControlEntity::Commit()
{
    if (m_Seeking != 0 || IsClosing())
        return;
    m_Writing = 1;
    for (uint32_t reel = 0; reel < kReels; ++reel) {
        uint32_t count = 0;
        const uint32_t* modes = ReelModes(reel, &count);
        m_Chosen[reel] = modes[m_Positions[reel] % count];
        (void)ZNSetDataInt(GribpotReelValueName(reel), int32_t(m_Chosen[reel]));
        (void)ZNSetDataString(GribpotNameValueName(reel), GribpotDisplayName(m_Chosen[reel]));
    }
    m_Writing = 0;
    PublishChanged();
    (void)ZNSetDataInt("Q.Hot", 1);
}

void ZNFE_GribpotControlEntity::PlayNudge()
{
    PlayItemSound("Gribpot_nudge");
}

// The texts are set before the message goes out, so they are in place when the pop-up is created.
void ZNFE_GribpotControlEntity::ShowInfo(uint32_t mode)
{
    (void)ZNSetDataString("ZNFE.Gribpot.Title", GribpotDisplayName(mode));
    const char* help = GribpotService::GetModeHelpText(mode);
    (void)ZNSetDataString("ZNFE.Gribpot.Info", help != nullptr ? help : "");
    GribpotSendText("ZNMsg.CreatePopUp", "ZNFEP.GribpotInfo");
}

// One spin step: the reel turns one face down.
void ZNFE_GribpotControlEntity::StepReelBack(uint32_t reel)
{
    uint32_t count = 0;
    (void)ReelModes(reel, &count);
    m_Positions[reel] = m_Positions[reel] == 0 ? count - 1 : m_Positions[reel] - 1;
    BuildFaces(reel, reel);
}

// Moves each reel on when its clip has run out. A nudge has already changed the position, so only
// its faces are rebuilt; a spin changes the position here.
void ZNFE_GribpotControlEntity::StepReels()
{
    for (uint32_t reel = 0; reel < kReels; ++reel) {
        const uint32_t moving = ReelUpFlag(reel) | ReelDownFlag(reel);
        if ((m_State & moving) != 0 && !m_ReelClips[reel].IsActive(m_Now)) {
            if ((m_State & kSpinning) == 0 || m_Seeking != 0) {
                BuildFaces(reel, reel);
                PlayReelClip(reel, "NudgeUp_Outro");
                m_State = (m_State & ~moving) | ReelOutroFlag(reel);
            } else {
                // Turns one face at most per call, so a long frame slows the reel instead of
                // skipping faces.
                StepReelBack(reel);
                // Signed: the task time may have passed the stop time by any amount.
                if (int32_t(m_StopTimes[reel] - m_Now) < 0) {
                    PlayReelClip(reel, "Spin_Outro");
                    PlayBodyClip(&m_BounceClip, "Bounce", false);
                    PlayItemSound("Gribpot_spin_stop");
                    // The last reel has the latest stop time, so its stop ends the spin sound.
                    if (reel == kReels - 1)
                        m_SpinLoopPlaying = 0;
                    m_State = (m_State & ~moving) | ReelOutroFlag(reel);
                } else
                    PlayReelClip(reel, "Spin_Loop");
            }
        }
        if ((m_State & ReelOutroFlag(reel)) != 0 && !m_ReelClips[reel].IsActive(m_Now))
            m_State &= ~ReelOutroFlag(reel);
    }
}

// Brings reels to their targets one nudge at a time by pressing a button on their behalf, going
// the shorter way round.
void ZNFE_GribpotControlEntity::StepSeeks()
{
    for (uint32_t reel = 0; reel < kReels; ++reel) {
        if ((m_State & ReelSeekFlag(reel)) == 0)
            continue;
        if (m_Positions[reel] == m_Targets[reel]) {
            m_State &= ~ReelSeekFlag(reel);
            // m_Seeking is shared by the reels, so it is cleared only when the last seek flag has
            // gone; earlier, Commit would store another reel's halfway mode.
            bool anySeek = false;
            for (uint32_t k = 0; k < kReels; ++k)
                anySeek = anySeek || (m_State & ReelSeekFlag(k)) != 0;
            if (!anySeek)
                m_Seeking = 0;
            continue;
        }
        // The last nudge is still running; the next one waits for its clip to end.
        if ((m_State & (ReelUpFlag(reel) | ReelDownFlag(reel))) != 0)
            continue;
        uint32_t count = 0;
        (void)ReelModes(reel, &count);
        const bool up = SeekUp(m_Positions[reel], m_Targets[reel], count);
        ZNFE_GribpotButton& focused = m_Buttons[m_Focused];
        const uint32_t kind = focused.Kind;
        const uint32_t before = m_State;
        // Lends the focused button the kind of this nudge: for the second reel, 4 for up or 6 for
        // down. m_State goes to 0 because PressButton refuses anything else, and the saved bits
        // are merged back afterwards so the other reels' steps and seeks survive.
        focused.Kind = reel * 3 + (up ? 1 : 3);
        m_State = 0;
        m_Seeking = 1;
        PressButton();
        focused.Kind = kind;
        m_State |= before;
    }
}

// m_Now is set before anything is tested, since the clips are all timed against it. StepReels runs
// before the spin and seek checks, so a reel that finishes in this call can be acted on in the
// same call.
void ZNFE_GribpotControlEntity::Update(uint32_t time)
{
    ZNFE_BaseNavItem::Update(time);
    m_Now = time;
    if (m_Ready == 0)
        return;
    if ((m_State & kIntro) != 0 && !m_BodyClip.IsActive(m_Now))
        m_State = 0;
    // The bit blocks further presses while the select clip plays; then the button goes back to its
    // loop.
    if ((m_State & kButtonClip) != 0) {
        ZNFE_GribpotButton& focused = m_Buttons[m_Focused];
        if (focused.SelectClip == nullptr || !focused.Select.IsActive(m_Now)) {
            m_State &= ~kButtonClip;
            if (focused.LoopClip != nullptr)
                PlayBodyClip(&focused.Loop, focused.LoopClip, true);
        }
    }
    StepReels();
    // Looking at the first reel is enough, as the three intro clips start together and have the
    // same length.
    if ((m_State & kSpinIntro) != 0 && !m_ReelClips[0].IsActive(m_Now)) {
        m_State = (m_State & ~kSpinIntro) | kSpinning | ReelDownFlag(0) | ReelDownFlag(1) | ReelDownFlag(2);
        for (uint32_t reel = 0; reel < kReels; ++reel)
            PlayReelClip(reel, "Spin_Loop");
        PlayItemSound("Gribpot_spin_start");
        m_SpinLoopPlaying = m_Sounds;
    }
    // The modes the reels stopped on are stored first, because the win test below reads m_Chosen.
    if ((m_State & kSpinning) != 0 && (m_State & kReelMoving) == 0) {
        Commit();
        m_State = (m_State & ~kSpinning) | kSpinResult;
    }
    if ((m_State & kSpinResult) != 0) {
        // A win is the same mode on all three reels, and three times Nothing counts too. An item
        // that is closing pays nothing.
        if (!IsClosing() && m_Chosen[0] == m_Chosen[1] && m_Chosen[1] == m_Chosen[2]) {
            GribpotSendText("ZNMsg.CreatePopUp", "ZNFEP.GribpotWin");
            ZNAddShopCoins(kWinCoins);
            // The coins are the player's to keep: the save game holds them from now on.
            if (ZefFailed(ZNWriteSaveGame()))
                *ZefGetLog() << "Gribpot: the save game was not written; the win is kept until the next save\n";
        }
        m_State &= ~kSpinResult;
    }
    StepSeeks();
    if ((m_State & kSpinning) == 0)
        m_SpinLoopPlaying = 0;
}
