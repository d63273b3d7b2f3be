/*
 * Drives a menu box that previews a landscape, either as an image or as a generated land drawn
 * through the shared ZNFE_LandscapeWrapperEntity. Initialise hooks the box's seed and resource
 * values, and a change to either comes back through UpdateResourceCallback and ResourceChanged to
 * RefreshPreview, which picks the kind of preview. Step then pulses the holder's scale and takes
 * the wrapper back when another box has used it. SetDescription must come before Initialise, and
 * Shutdown ends what Initialise began.
 */
#include "code/brantle/frontend/ZNFE_LandscapeEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_LandscapeWrapperEntity.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// The elapsed time one frame may account for.
constexpr uint32_t kLandscapeMostElapsedMs = 100;
// Rebuilds one change may chain (each rebuild can change hooked values again).
constexpr uint32_t kLandscapeMostRebuilds = 8;
// Theme index 5: the theme the level set-up chose.
constexpr int32_t kLandscapePreSelected = 5;

XTextStream& LandscapeLog(ZefLogChannel channel = kZefLogInformation)
{
    return *ZefGetLogStream(kZefLogGameSet, channel);
}

void LandscapePost(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount());
}

// A failed read, a null text and an empty text all come back as an empty string, so callers need
// only one test.
std::string LandscapeString(const char* name)
{
    const char* text = nullptr;
    if (ZNGetDataString(name, &text) != S_OK || text == nullptr)
        return std::string();
    return text;
}

// Accepts ".tga" in any letter case, with at least one character before it: "a.TGA" passes, ".tga"
// alone does not. The casts matter because toupper is undefined for negative char values.
bool LandscapeEndsInTga(const std::string& name)
{
    if (name.size() <= 4)
        return false;
    const char* end = name.c_str() + name.size() - 4;
    return end[0] == '.' && std::toupper(static_cast<unsigned char>(end[1])) == 'T' &&
           std::toupper(static_cast<unsigned char>(end[2])) == 'G' &&
           std::toupper(static_cast<unsigned char>(end[3])) == 'A';
}

// The class is tested before the cast, since a data container of that name may hold some other
// record. Null covers an empty name, a missing record and a wrong class alike.
const ZNFE_LevelDetails* LandscapeLevel(const char* name)
{
    XContainer* record = nullptr;
    if (name == nullptr || name[0] == '\0' || ZNGetDataContainer(name, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
        return nullptr;
    return static_cast<const ZNFE_LevelDetails*>(record);
}

} // namespace

// Index 1 gives "WILDWEST", and 5 reads the theme from the level set-up. An index outside the
// list, such as -1, and an empty set-up value both fall back to "CAMELOT", so the result is never
// empty.
std::string ZNFE_LandscapeEntity::ThemeName(int32_t index)
{
    static const char* const kNames[] = {"ARABIAN", "WILDWEST", "CAMELOT", "PREHISTORIC", "BUILDING"};
    std::string name;
    if (index >= 0 && index < int32_t(std::size(kNames)))
        name = kNames[index];
    else if (index == kLandscapePreSelected)
        name = LandscapeString("ZND.Level.Theme");
    return name.empty() ? std::string("CAMELOT") : name;
}

// Expands the text by hand instead of passing it to printf, so a stray "%s" is copied as it stands
// and reads no argument. With seed 42, "No %08u%%" becomes "No 42%": the width is skipped without
// padding and the doubled sign gives one.
std::string ZNFE_LandscapeEntity::FormatLandscapeCode(const char* text, uint32_t seed)
{
    const std::string form = text != nullptr ? text : "";
    std::string out;
    bool done = false;
    for (size_t i = 0; i < form.size(); ++i) {
        if (form[i] != '%' || i + 1 >= form.size()) {
            out += form[i];
            continue;
        }
        if (form[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags and width are passed over; the first integer conversion takes the seed.
        size_t j = i + 1;
        // strchr would also match a terminating zero, but form was built from a C string and holds
        // none.
        while (j < form.size() && std::strchr("-+ #0123456789l", form[j]) != nullptr)
            ++j;
        if (!done && j < form.size() && std::strchr("uid", form[j]) != nullptr) {
            out += std::to_string(seed);
            done = true;
            i = j;
            continue;
        }
        // Not a usable conversion, or the seed is already placed: only the '%' is copied here, and
        // the characters after it follow as plain text.
        out += form[i];
    }
    return out;
}

ZNFE_LandscapeEntity::ZNFE_LandscapeEntity() = default;

// The data hooks were registered with a raw pointer to this object, so they must be let go before
// it is gone. Shutdown does nothing if it has already run.
ZNFE_LandscapeEntity::~ZNFE_LandscapeEntity()
{
    Shutdown();
}

void ZNFE_LandscapeEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // A descriptor of another class leaves m_Box null, which the other methods test before they
    // use it.
    m_Box = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_LandscapeBoxDesc::sClass)
                ? static_cast<ZNFE_LandscapeBoxDesc*>(descriptor)
                : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_LandscapeEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_LandscapeEntity") == 0) ||
           ZNFE_BaseNavItem::IsA(className);
}

bool ZNFE_LandscapeEntity::HitTest(float x, float y) const
{
    if (m_Box == nullptr)
        return false;
    // The box's place is its own position and those of the items above it.
    float cx = 0.0f;
    float cy = 0.0f;
    // Positions add up along the parents: a box at (20, 10) in an item at (80, 40) has its centre
    // at (100, 50). Items without a graphic descriptor add nothing.
    for (const ZNFE_BaseItem* item = this; item != nullptr; item = item->GetParent()) {
        ZNFE_BaseItemDesc* d = item->GetDescription();
        if (d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass)) {
            cx += static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Position.x;
            cy += static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Position.y;
        }
    }
    // The scale is half the size, measured from the centre, and may be negative. A scale of (40,
    // 30) round (100, 50) covers x from 60 to 140 and y from 20 to 80.
    const float w = std::fabs(m_Box->m_Scale.x);
    const float h = std::fabs(m_Box->m_Scale.y);
    const float corners[4][2] = {{cx - w, cy + h}, {cx + w, cy + h}, {cx + w, cy - h}, {cx - w, cy - h}};
    return ZNFE_HitTestCorners(corners, x, y);
}

int32_t ZNFE_LandscapeEntity::HandleInput(const TaskMessage* message)
{
    if (!IsSelectable() || m_Box == nullptr)
        return ZNFE_BaseNavItem::HandleInput(message);
    using M = ZNFE_MenuMessage;
    const M kind = ZNFE_ClassifyMenuMessage(message);
    const MFieldArray<XString>* list = nullptr;
    if (kind == M::Select || kind == M::LeftMousePressed)
        list = &m_Box->m_Messages_Selected;
    else if (kind == M::AltSelect || kind == M::RightMousePressed)
        list = &m_Box->m_Messages_RightMouse;
    // Messages of other kinds return 1. The four kinds above return 0 even when their list is
    // empty.
    if (list == nullptr)
        return 1;
    if (list->GetCount() > 0) {
        PlayActivation();
        LandscapePost(*list);
    }
    return 0;
}

void ZNFE_LandscapeEntity::SetEnabled(bool on)
{
    // The base goes first, because UpdateFrames reads the enabled state it sets.
    ZNFE_BaseNavItem::SetEnabled(on);
    UpdateFrames();
}

bool ZNFE_LandscapeEntity::SetHighlighted(bool on)
{
    const bool changed = ZNFE_BaseNavItem::SetHighlighted(on);
    // Messages and tooltips wait for the base to report a change, so repeating a state does not
    // post them again. The frame is worked out in either case.
    if (changed) {
        if (m_Box != nullptr)
            LandscapePost(m_Box->m_Messages_Highlighted);
        if (on)
            UpdateToolTip();
        else
            ClearToolTip();
    }
    UpdateFrames();
    return changed;
}

void ZNFE_LandscapeEntity::Initialise(uint32_t nowMs)
{
    // Without a landscape descriptor the box stays uninitialised, so a later call can still
    // succeed once SetDescription has supplied one.
    if (m_Box == nullptr || m_Initialised != 0)
        return;
    m_Initialised = 1;
    // The generators build their preview in the box's scene bin.
    const int32_t scene = GetDepth() + kPreviewSceneOffset;
    int32_t shownScene = 0;
    // The old preview tasks are removed while the value still names their scene; only then is it
    // moved to this box's scene.
    if (ZNGetDataInt("ZND.PreviewScene", &shownScene) == S_OK && shownScene != scene) {
        if (ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance())
            wrapper->RemovePreviewTasks();
        (void)ZNSetDataInt("ZND.PreviewScene", scene); // checked above
    }
    UpdateFrames();
    SetHolderScale(kSmallScale, kSmallScale, 0.0f, 0);

    // The seed comes before the resource, because the first RefreshPreview below already reads
    // m_SeedValue. A missing or wrongly typed seed value is only logged, and the box then draws
    // its own seed at each refresh.
    if (const char* seedName = m_Box->m_SeedId.GetText(); seedName[0] != '\0') {
        ZefPtr<XDataResource> value;
        if (ZNGetDataResource(seedName, &value) != S_OK || value == nullptr) {
            LandscapeLog(kZefLogError) << "ERROR: Data resource '" << seedName << "' does not exist"
                                       << "\n";
        } else if (value->GetKind() != kDRK_Uint32) {
            // The type is checked here because RefreshPreview later writes the seed back as raw
            // 32-bit data.
            LandscapeLog(kZefLogError) << "ERROR: Data resource was not a uint32 '" << seedName << "'"
                                       << "\n";
        } else {
            m_SeedValue = value;
            (void)ZNRegisterDataUpdateHook(seedName, &ZNFE_LandscapeEntity::UpdateResourceCallback,
                                           reinterpret_cast<uintptr_t>(this), &m_SeedHook);
        }
    }
    // The name must lead to a string value, which in turn names a level, or straight to a level
    // record. With an empty name no preview is built here, though a later seed change can still
    // bring one up with the pre-selected theme.
    if (const char* name = m_Box->m_ResourceId.GetText(); name[0] != '\0') {
        DataResourceKind kind = kDRK_Undefined;
        const bool known = ZNGetDataType(name, &kind) == S_OK;
        if (known && (kind == kDRK_String || LandscapeLevel(name) != nullptr)) {
            (void)ZNRegisterDataUpdateHook(name, &ZNFE_LandscapeEntity::UpdateResourceCallback,
                                           reinterpret_cast<uintptr_t>(this), &m_ResourceHook);
            RefreshPreview(true);
        } else {
            LandscapeLog(kZefLogError) << "Failed to create data resource : " << name << "\n";
            SetError("ERROR: Could not get game data '", name);
        }
    }
    ClearToolTip();
    m_LastStepMs = nowMs;
}

void ZNFE_LandscapeEntity::Shutdown()
{
    if (m_Initialised == 0)
        return;
    m_Initialised = 0;
    m_ShownFrame = 0;
    ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance();
    // The wrapper is shared, so the preview is hidden only while it hangs on this box's holder;
    // otherwise another box would lose its own.
    if (wrapper != nullptr && wrapper->GetPreviewHolder() == GetHolder())
        wrapper->ShowPreview(false);
    m_ResourceHook = nullptr;
    m_SeedHook = nullptr;
    m_SeedValue = nullptr;
}

// The first argument is a plain prefix, not a printf format. The prefix ends in an opening quote
// and the closing one is added here, so the name "Level1" ends the text as 'Level1'.
void ZNFE_LandscapeEntity::SetError(const char* format, const char* name)
{
    m_ErrorText = std::string(format) + name + "'";
}

void ZNFE_LandscapeEntity::RefreshPreview(bool force)
{
    if (m_Box == nullptr)
        return;
    // Read afresh each time, because the steps below overwrite m_ResourceName with the level's
    // name and then with its image.
    m_ResourceName = m_Box->m_ResourceId.GetText();
    // The value is read as signed and its bits kept, so -1 stands for seed 4294967295.
    m_Seed = m_SeedValue != nullptr ? uint32_t(m_SeedValue->GetInt()) : 0u;
    if (m_Seed == 0) {
        // A seed of 0 asks for one; it is written back without a rebuild of its own.
        while (m_Seed == 0)
            m_Seed = ZefGraphicsRandom();
        if (m_SeedValue != nullptr) {
            // The write can come back at once through the seed's hook; the flag makes
            // ResourceChanged ignore it instead of starting another rebuild.
            m_Writing = 1;
            const int32_t bits = int32_t(m_Seed);
            (void)m_SeedValue->SetInt(&bits); // a uint32 value, checked at initialisation
            m_Writing = 0;
        }
    }
    if (m_ResourceName.empty()) {
        ShowGeneratedPreview(kLandscapePreSelected, force);
        return;
    }
    ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance();
    if (wrapper != nullptr)
        wrapper->SetPreviewSeed(m_Seed, false);
    DataResourceKind kind = kDRK_Undefined;
    if (ZNGetDataType(m_ResourceName.c_str(), &kind) == S_OK) {
        if (kind == kDRK_String) {
            // A string value is one step of indirection: its text replaces the name and is then
            // looked up as a level record. An empty text means that no level is chosen, so the
            // pre-selected theme is generated.
            m_ResourceName = LandscapeString(m_ResourceName.c_str());
            if (m_ResourceName.empty()) {
                ShowGeneratedPreview(kLandscapePreSelected, force);
                return;
            }
        }
        if (const ZNFE_LevelDetails* level = LandscapeLevel(m_ResourceName.c_str())) {
            if (level->m_Preview_Type == kPT_ImagePreview) {
                m_ResourceName = level->m_Frontend_Image.GetText();
                // A level with no image name leaves whatever is shown as it is and reports no
                // error.
                if (!m_ResourceName.empty()) {
                    if (LandscapeEndsInTga(m_ResourceName))
                        ShowTgaPreview();
                    else
                        ShowImagePreview();
                }
                return;
            }
            if (level->m_Preview_Type == kPT_GeneratePreview) {
                ShowGeneratedPreview(int32_t(level->m_Theme_Type), false);
                return;
            }
        }
    }
    // Reached when the name is unknown, is not a level record, or the level has some other preview
    // type.
    LandscapeLog(kZefLogError) << "Failed to create data resource : " << m_ResourceName.c_str() << "\n";
    SetError("ERROR: Could not get game data '", m_ResourceName.c_str());
}

// Sets the three axes alike, which PulsePreview relies on when it measures only the first. An
// equal scale and target with a step of 0 holds the holder still.
void ZNFE_LandscapeEntity::SetHolderScale(float now, float target, float step, uint32_t pause)
{
    for (int i = 0; i < 3; ++i) {
        m_ScaleNow[i] = now;
        m_ScaleTarget[i] = target;
    }
    m_Step = step;
    m_PauseMs = pause;
}

void ZNFE_LandscapeEntity::DropImage()
{
    m_Image.clear();
    m_ImageIsTga = 0;
}

void ZNFE_LandscapeEntity::ShowGeneratedPreview(int32_t theme, bool force)
{
    (void)ZNSetDataInt("ZND.PreviewScene", GetDepth() + kPreviewSceneOffset); // none: the generators keep theirs
    m_Generated = 1;
    DropImage();
    // A box with any border frame needs the mask. It then stays on until an image preview turns it
    // off.
    if (m_DepthMask == 0 && m_Box != nullptr &&
        (m_Box->m_Border_Normal != 0 || m_Box->m_Border_Highlight != 0 || m_Box->m_Border_Disabled != 0))
        m_DepthMask = 1;
    m_PreviewShown = 1;
    if (ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance()) {
        // Holder and seed are in place before the theme is set as the last step.
        wrapper->AttachPreviewTo(GetHolder());
        wrapper->ShowPreview(true);
        wrapper->SetPreviewSeed(m_Seed, false);
        wrapper->SetPreviewTheme(ThemeName(theme).c_str(), true, force);
    }
    // Starts small, waits out the pause, then grows to the large size over kPulseSteps steps.
    SetHolderScale(kSmallScale, kLargeScale, (kLargeScale - kSmallScale) / float(kPulseSteps), kPauseMs);
    UpdateToolTip();
}

void ZNFE_LandscapeEntity::ShowImagePreview()
{
    m_Generated = 0;
    DropImage();
    m_DepthMask = 0;
    if (ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance())
        wrapper->ShowPreview(false);
    if (m_Box != nullptr) {
        m_ImageSize[0] = m_Box->m_Scale.x * kImageShare;
        m_ImageSize[1] = m_Box->m_Scale.y * kImageShare;
        m_ImageSize[2] = m_Box->m_Scale.z;
    }
    m_Image = m_ResourceName;
    // A fixed scale, so PulsePreview finds the target already reached and leaves the holder alone.
    SetHolderScale(kSmallScale, kSmallScale, 0.0f, 0);
    UpdateToolTip();
}

void ZNFE_LandscapeEntity::ShowTgaPreview()
{
    // Must come first: it clears the TGA flag through DropImage and sets the depth of the size,
    // both of which are replaced below.
    ShowImagePreview();
    m_ImageIsTga = 1;
    m_ImageSize[2] = 1.0f;
}

void ZNFE_LandscapeEntity::ImageFailed()
{
    LandscapeLog(kZefLogError) << "Failed to create button image - resource not found!!!"
                               << "\n";
    // The error text needs the image name, so it is built before DropImage clears it.
    SetError("ERROR: Could not find resource '", m_Image.c_str());
    if (m_ImageIsTga != 0)
        LandscapeLog(kZefLogError) << m_ErrorText.c_str() << "\r\n";
    DropImage();
}

// Picks the border frame, with disabled ahead of highlighted and highlighted ahead of normal. It
// has to be called after each change of those states, as nothing here watches them.
void ZNFE_LandscapeEntity::UpdateFrames()
{
    if (m_Box == nullptr || m_Initialised == 0) {
        m_ShownFrame = 0;
        return;
    }
    if (!IsEnabled())
        m_ShownFrame = uint32_t(m_Box->m_Border_Disabled);
    else if (IsHighlighted())
        m_ShownFrame = uint32_t(m_Box->m_Border_Highlight);
    else
        m_ShownFrame = uint32_t(m_Box->m_Border_Normal);
}

void ZNFE_LandscapeEntity::UpdateToolTip()
{
    if (!IsHighlighted())
        return;
    std::string text;
    // A generated land puts its code, with the seed filled in, before the common text, so the seed
    // must be settled before this is called.
    if (m_Generated != 0)
        text = FormatLandscapeCode(LandscapeString("FETIP.LandscapeCode").c_str(), m_Seed) + " ";
    text += LandscapeString("FETIP.Landscape2");
    (void)ZNSetDataString("FE.ToolTip", text.c_str()); // no tooltip value: nothing to show
    ClearToolTip();
}

// Writes the second tooltip value. A highlighted box with a generated preview gets the
// "FETIP.LandscapeRand" text, and in other cases the value is emptied.
void ZNFE_LandscapeEntity::ClearToolTip()
{
    const std::string text =
        m_Generated != 0 && IsHighlighted() ? LandscapeString("FETIP.LandscapeRand") : std::string();
    (void)ZNSetDataString("FE.ToolTip1", text.c_str()); // as above
}

int32_t ZNFE_LandscapeEntity::UpdateResourceCallback(XDataResource* resource, uintptr_t user)
{
    // The user value is the this pointer given when the hook was registered, so the box has to
    // outlive its hooks.
    reinterpret_cast<ZNFE_LandscapeEntity*>(user)->ResourceChanged(resource != nullptr ? resource->GetName() : "");
    return 0;
}

void ZNFE_LandscapeEntity::ResourceChanged(const char* name)
{
    LandscapeLog() << "ZNFE_LandscapeEntity::UpdateResourceCallback(" << name << ")"
                   << "\r\n";
    // The box's own seed write is no change to rebuild for.
    if (m_Writing != 0) {
        LandscapeLog() << "Ignoring resource change."
                       << "\n";
        return;
    }
    // Marked before the test below, so a change that arrives during a rebuild is remembered and
    // the running loop does another round for it.
    s_Pending = 1;
    if (s_Processing != 0) {
        // The land being built is already out of date, so a busy generator is told to give up
        // early.
        if (RandomLandGeneratorService* generator = GetCurrentLandscapeGenerator(); generator && generator->IsBusy())
            generator->SetAbort(true);
        LandscapeLog() << "Already Processing, Process when finished."
                       << "\n";
        return;
    }
    static MessageNameHandle s_UpdateClient("GS.UpdateClientLandscape", MessageNameHandle::kStatic);
    static MessageNameHandle s_ReadyChange("GS.RequestReadyChange", MessageNameHandle::kStatic);
    // If the first rebuild changes a hooked value, the nested call only sets s_Pending and round
    // two picks it up. After 8 rounds the loop ends even if values keep changing.
    for (uint32_t round = 0; round < kLandscapeMostRebuilds && s_Pending != 0; ++round) {
        const bool local = SetUpInt("Game.Scope") == 0;
        if (!local)
            (void)ZNBroadcastMessage<TaskMessage>(s_UpdateClient); // no registration service: local
        // Cleared before the rebuild, not after it, or a change made during RefreshPreview would
        // be lost.
        s_Pending = 0;
        s_Processing = 1;
        LandscapeLog() << "Processing Land ..."
                       << "\n";
        RefreshPreview(false);
        s_Processing = 0;
        if (!local)
            (void)ZNBroadcastMessage<IntMessage>(s_ReadyChange, int32_t(1)); // as above
    }
    // Drops a change still waiting when the rounds run out, so the next call starts afresh.
    s_Pending = 0;
}

void ZNFE_LandscapeEntity::Update(uint32_t time)
{
    ZNFE_BaseNavItem::Update(time);
    // Uses the system clock and not the time passed in, so the nowMs given to Initialise must come
    // from that same clock.
    Step(uint32_t(ZefGetTimeMs()));
}

void ZNFE_LandscapeEntity::Step(uint32_t nowMs)
{
    const uint32_t elapsed = std::min(nowMs - m_LastStepMs, kLandscapeMostElapsedMs);
    m_LastStepMs = nowMs;
    if (IsClosing() || m_PreviewShown == 0 || !IsOnTopLayer()) {
        // Puts back the time just taken, so no step is lost while the box waits. Because of the
        // cap, at most 100 ms is made up later, however long the wait was.
        m_LastStepMs -= elapsed;
        return;
    }
    ZNFE_LandscapeWrapperEntity* wrapper = ZNFE_LandscapeWrapperEntity::GetInstance();
    // While a rebuild is pending the wrapper is left alone, and the check comes round again on a
    // later frame.
    if (wrapper != nullptr && wrapper->GetPreviewHolder() != GetHolder() && !wrapper->IsRebuildPending()) {
        // Another box showed the preview last: take it back.
        RefreshPreview(true);
        m_LastStepMs -= elapsed;
        return;
    }
    if (elapsed < kStepMs) {
        m_LastStepMs -= elapsed;
        return;
    }
    for (uint32_t steps = elapsed / kStepMs; steps > 0; --steps) {
        // A step goes either to the pause or to the pulse, never to both, and the pause stops at 0
        // instead of wrapping below it.
        if (m_PauseMs > 0)
            m_PauseMs = m_PauseMs > kStepMs ? m_PauseMs - kStepMs : 0;
        else
            PulsePreview();
    }
    // Keeps the remainder under one step for the next frame, so the pulse keeps its pace at any
    // frame rate.
    m_LastStepMs -= elapsed % kStepMs;
}

void ZNFE_LandscapeEntity::PulsePreview()
{
    if (m_ScaleNow[0] == m_ScaleTarget[0] && m_ScaleNow[1] == m_ScaleTarget[1] && m_ScaleNow[2] == m_ScaleTarget[2])
        return;
    // The step is negative while shrinking, hence the absolute values. Nearer than one step, the
    // scale lands on the target itself and does not overshoot.
    if (std::fabs(m_ScaleTarget[0] - m_ScaleNow[0]) < std::fabs(m_Step)) {
        const float reached = m_ScaleTarget[0];
        // The exact comparison works because the target is set from these same constants and never
        // added up in steps. Arriving at small aims for large and the other way round, each time
        // after a new pause.
        const float next = reached == kSmallScale ? kLargeScale : kSmallScale;
        SetHolderScale(reached, next, (next - reached) / float(kPulseSteps), kPauseMs);
        return;
    }
    for (float& axis : m_ScaleNow)
        axis += m_Step;
}
