/*
 * Runs one animated Grib in a front-end menu: its model, its actors in the scene manager, and the
 * hat, glasses, tash and gloves it wears. Initialise hooks the data values named by the
 * description, makes the model and actors and binds a GribRig between them; Shutdown undoes this.
 * In between, the hooks turn changed values into looks, moods and animations, while Update follows
 * the mouse, runs the timers and starts idle actions. Both paths steer the same main actor, so
 * SetMood, PlayAnim and LookAt first ask Ready and may refuse.
 */
#include "code/brantle/frontend/ZNFE_GribEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/grib/graphics/GribRig.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Numbers the front-end Gribs' actors; grows by one each time a model is taken.
uint32_t s_GribModels = 0;

// Cuts at the first colon: "Cap:3" gives name "Cap" and set 3. Without a colon the whole text is
// the name and *set is left untouched, so the caller must have given it a value. A negative or
// oversized number, or text without digits, gives set 0 and still counts as numbered.
void GribSplit(const std::string& reference, std::string* name, int32_t* set, bool* numbered)
{
    const size_t colon = reference.find(':');
    *name = reference.substr(0, colon);
    *numbered = false;
    if (colon == std::string::npos)
        return;
    // strtol does not clear errno on success, so an old error has to be wiped before the overflow
    // test.
    errno = 0;
    const long n = std::strtol(reference.c_str() + colon + 1, nullptr, 10);
    *set = errno == 0 && n >= 0 && n <= 0x7fffffffL ? int32_t(n) : 0;
    *numbered = true;
}

// Returns a copy, so the text stays valid when the data value is overwritten, as TakeRequest does.
// A value that cannot be read gives an empty string.
std::string GribText(const char* name)
{
    const char* text = nullptr;
    if (name == nullptr || name[0] == '\0' || ZNGetDataString(name, &text) != S_OK || text == nullptr)
        return std::string();
    return text;
}

const ZNFE_GribAttachments* GribRecord(const std::string& name)
{
    XContainer* record = nullptr;
    if (name.empty() || ZNGetDataContainer(name.c_str(), &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
        return nullptr;
    return static_cast<const ZNFE_GribAttachments*>(record);
}

// The hands swapped in and out are those of the model.
constexpr const char* kNoGloves = "";
// A look target must move this far to be looked at.
constexpr float kLookMove = 50.0f;
// The longest step one frame counts.
constexpr uint32_t kLongestFrame = 100;

SceneBinIndex GribBin(int32_t depth)
{
    // Depth 0 goes to bin 30, depth -40 is held at 0 and depth 300 at 254.
    return SceneBinIndex(std::clamp(depth + 30, 0, 254));
}

void GribLight(XGraphicalInstanceCore* instance, SceneBinIndex bin)
{
    FrontEndService* frontEnd = FrontEndService::GetInstance();
    if (instance == nullptr || frontEnd == nullptr || instance->GetKind() != kResourceKindMesh)
        return;
    if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
        (void)static_cast<XMeshInstance*>(instance)->AddLight(light); // refused: drawn unlit
}

} // namespace

// Follows at most one step of indirection. If "Q.Hat:1" names a string value holding "Cap:2", the
// result is "Cap" with set 2; if it holds plain "Cap", set 1 from the outer reference remains. An
// empty reference is a success with an empty name, meaning nothing is worn, so callers test the
// name as well before looking up the record.
bool ZNFE_GribEntity::ResolveAttachment(const char* reference, std::string* name, int32_t* set)
{
    *set = 0;
    name->clear();
    if (reference == nullptr || reference[0] == '\0')
        return true;
    bool numbered = false;
    GribSplit(reference, name, set, &numbered);
    DataResourceKind kind = kDRK_Undefined;
    if (ZNGetDataType(name->c_str(), &kind) == S_OK && kind == kDRK_String) {
        int32_t inner = *set;
        GribSplit(GribText(name->c_str()), name, &inner, &numbered);
        if (numbered)
            *set = inner;
    }
    return GribRecord(*name) != nullptr;
}

ZNFE_GribEntity::ZNFE_GribEntity() = default;

ZNFE_GribEntity::~ZNFE_GribEntity()
{
    Shutdown();
}

void ZNFE_GribEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Grib = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_GribDesc::sClass)
                 ? static_cast<ZNFE_GribDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_GribEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_GribEntity") == 0) || ZNFE_BaseNavItem::IsA(className);
}

bool ZNFE_GribEntity::HitTest(float x, float y) const
{
    if (m_HasModel == 0 || m_Grib == nullptr)
        return false;
    // Scale serves as the half extent, with a floor of 20 so that a tiny Grib can still be pointed
    // at: a scale of 5 tests an area 40 wide.
    const float sx = std::max(m_Grib->m_Scale.x, 20.0f);
    const float sy = std::max(m_Grib->m_Scale.y, 20.0f);
    const float corners[4][2] = {{-sx, sy}, {sx, sy}, {sx, -sy}, {-sx, -sy}};
    return ZNFE_HitTestCorners(corners, x, y);
}

void ZNFE_GribEntity::Initialise()
{
    // A second call does nothing until Shutdown has cleared m_HasModel, so hooks and actors are
    // not made twice.
    if (m_Grib == nullptr || m_HasModel != 0)
        return;
    const char* interest = m_Grib->m_Interest.GetText();
    DataResourceKind kind = kDRK_Undefined;
    // The text "NONE" turns mouse following off; otherwise a name is hooked only when it holds a
    // value of the right type.
    if (std::strcmp(interest, "NONE") == 0)
        m_MouseOff = 1;
    else if (interest[0] != '\0' && ZNGetDataType(interest, &kind) == S_OK && kind == kDRK_Vector)
        (void)ZNRegisterDataUpdateHook(interest, &ZNFE_GribEntity::OnInterest, reinterpret_cast<uintptr_t>(this),
                                       &m_InterestHook); // no hook: the Grib looks about by itself
    const char* anim = m_Grib->m_Anim.GetText();
    if (anim[0] != '\0' && ZNGetDataType(anim, &kind) == S_OK && kind == kDRK_String)
        (void)ZNRegisterDataUpdateHook(anim, &ZNFE_GribEntity::OnAnim, reinterpret_cast<uintptr_t>(this),
                                       &m_AnimHook); // as above
    const char* mood = m_Grib->m_Mood.GetText();
    if (mood[0] != '\0' && ZNGetDataType(mood, &kind) == S_OK && kind == kDRK_String)
        (void)ZNRegisterDataUpdateHook(mood, &ZNFE_GribEntity::OnMood, reinterpret_cast<uintptr_t>(this),
                                       &m_MoodHook); // as above
    m_Coyness = m_Grib->m_Coyness;
    m_EyeZone = m_Grib->m_EyeZone;
    m_BlendRate = m_Grib->m_BlendRate;

    ++s_GribModels;
    // Set before the model exists because SetMood, through Ready, and UpdateAttachments refuse to
    // work while it is 0.
    m_HasModel = 1;
    m_ActorName = "FrontendGrib" + std::to_string(s_GribModels);
    CreateModel();
    if (ZNSceneManagerService* scenes = ZNSceneManagerService::Get()) {
        m_MainActor = scenes->AddActor(m_ActorName.c_str(), kActorGrib);
        // Actor names, not data values.
        const std::string number = std::to_string(s_GribModels);
        // LookAt swaps between these two, so a new target gets the actor not in use.
        for (int i = 0; i < 2; ++i) {
            m_LookActors[i] = scenes->AddActor(("Actor " + std::to_string(i) + number).c_str(), kActorGrib);
            if (GribActor* look = Actor(m_LookActors[i]))
                look->Position = {0.0f, 0.0f, 100.0f};
        }
        if (m_MouseOff == 0) {
            m_MouseActor = scenes->AddActor(("Mouse Actor" + number).c_str(), kActorGrib);
            const InputTranslationService* input = InputTranslationService::GetInstance();
            // Starting from the pointer's present place keeps FollowMouse from taking a resting
            // mouse for a move on the first update.
            m_MouseTarget = {input != nullptr ? std::trunc(input->GetMouseX()) : 0.0f,
                             input != nullptr ? std::trunc(input->GetMouseY()) : 0.0f, kLookDepth};
            if (GribActor* mouse = Actor(m_MouseActor))
                mouse->Position = m_MouseTarget;
        }
    }
    if (GribActor* actor = Actor(m_MainActor)) {
        actor->BlendSpeed = m_BlendRate;
        actor->Set(kActorBlinks, true);
        if (m_MouseOff == 0)
            actor->SetLookAtTarget(kActorTargetNone);
    }
    // The rig needs a mesh; without one m_Rig stays null and RigIdle reports idle, so moods and
    // looks still reach the actor.
    if (m_Model && m_Model->GetKind() == kResourceKindMesh) {
        m_Rig = std::make_unique<GribRig>();
        m_Rig->Bind(m_MainActor, static_cast<XMeshInstance*>(m_Model.Get()));
    }
    (void)SetMood("Happy");
    UpdateAttachments();
}

void ZNFE_GribEntity::CreateModel()
{
    if (ZefGetExistingGraphicalResourceManager() == nullptr)
        return; // no display: the Grib behaves without a picture
    const SceneBinIndex bin = GribBin(GetDepth());
    // Items have no nodes of their own: the Grib's node stands where its parents put it.
    XVector3 base{0.0f, 0.0f, 0.0f};
    // Parents at (10, 0, 0) and (5, 20, 0) put the base at (15, 20, 0). The Grib's own position is
    // left out here and goes on the model instead.
    for (const ZNFE_BaseItem* i = GetParent(); i != nullptr; i = i->GetParent()) {
        ZNFE_BaseItemDesc* d = i->GetDescription();
        if (d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
            base = base + static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Position;
    }
    const XVector3 at = DescPosition();
    if (ZefSucceeded(ZNSetGraphicalInstance("NULL", &m_Node, bin)))
        (void)m_Node->SetPosition(base.x, base.y, base.z, false); // looks only
    if (ZefFailed(ZNSetGraphicalInstance(kModel, &m_Model, bin, kResourceKindMesh))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create Mesh : " << kModel << "\n";
        return;
    }
    // With the base at (15, 20, 0) and an own position of (3, 4, 0), the model sits at (3, 4, 0)
    // under the node, or at (18, 24, 0) when there is no node. A scale of 100 becomes 7.
    const XVector3 scale = m_Grib->m_Scale;
    (void)m_Model->SetScale(scale.x * 0.07f, scale.y * 0.07f, scale.z * 0.07f, false); // as above
    (void)m_Model->SetPosition(at.x + (m_Node ? 0.0f : base.x), at.y + (m_Node ? 0.0f : base.y),
                               at.z + (m_Node ? 0.0f : base.z), false);
    (void)m_Model->SetRotation(m_Grib->m_Orientation.x, m_Grib->m_Orientation.y, m_Grib->m_Orientation.z, false);
    if (m_Node)
        (void)m_Node->AttachChild(m_Model.Get(), nullptr); // refused: the model stands alone
    GribLight(m_Model.Get(), bin);
}

// The order matters: worn meshes go before the model that carries them, the gloves are swapped
// back while m_Model still exists, since SetGloves does nothing without it, and the rig goes
// before the mesh it was bound to.
void ZNFE_GribEntity::ReleaseModel()
{
    m_HatMesh.Reset();
    m_GlassesMesh.Reset();
    m_TashMesh.Reset();
    SetGloves(kNoGloves);
    m_Rig.reset();
    m_Model.Reset();
    m_Node.Reset();
    if (ZNSceneManagerService* scenes = ZNSceneManagerService::Get())
        for (uint8_t* slot : {&m_LookActors[0], &m_LookActors[1], &m_MainActor, &m_MouseActor})
            if (*slot != kNoActorSlot)
                scenes->RemoveActor(*slot);
    // Cleared even when the scene manager is gone, so no old slot number is kept.
    m_LookActors[0] = m_LookActors[1] = m_MainActor = m_MouseActor = kNoActorSlot;
}

void ZNFE_GribEntity::Shutdown()
{
    // The hooks hold this object as a plain number, so they are dropped first, and also when no
    // model was made.
    m_InterestHook = nullptr;
    m_AnimHook = nullptr;
    m_MoodHook = nullptr;
    if (m_HasModel == 0)
        return;
    ReleaseModel();
    m_Hat = ZNFE_WornAttachment();
    m_Glasses = ZNFE_WornAttachment();
    m_Tash = ZNFE_WornAttachment();
    m_HatTag.clear();
    m_GlassesTag.clear();
    m_TashTag.clear();
    m_GlovesName.clear();
    m_HasModel = 0;
}

XVector3 ZNFE_GribEntity::DescPosition() const
{
    return m_Grib != nullptr ? m_Grib->m_Position : XVector3{0.0f, 0.0f, 0.0f};
}

// Looks the actor up anew on each use instead of keeping a pointer; null for an empty slot or
// without a scene manager.
GribActor* ZNFE_GribEntity::Actor(uint8_t slot) const
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    return scenes != nullptr && slot != kNoActorSlot ? scenes->GetActor(slot) : nullptr;
}

bool ZNFE_GribEntity::RigIdle() const
{
    return m_Rig == nullptr || m_Rig->IsIdle();
}

// True only while a new mood, look or animation may start. Requests made while the rig is busy are
// refused, not queued.
bool ZNFE_GribEntity::Ready() const
{
    return m_HasModel != 0 && Actor(m_MainActor) != nullptr && RigIdle();
}

void ZNFE_GribEntity::RestartIdleTimer()
{
    // The limit of 3600 keeps the result, at most 3604000 ms, well inside int32_t. A base of 5
    // with a random part of 3 gives 8000.
    const uint32_t base = m_Grib != nullptr ? std::min<uint32_t>(m_Grib->m_MinElapsTimeSecs, 3600u) : 5u;
    m_IdleTimer = int32_t((base + ZefGraphicsRandom() % 5u) * 1000u);
}

bool ZNFE_GribEntity::SetMood(const char* mood)
{
    if (mood == nullptr || !Ready() || m_MoodHold > 0.0f || std::strcmp(mood, m_Mood.c_str()) == 0)
        return false;
    m_Mood = mood;
    Actor(m_MainActor)->Face = m_Mood;
    // No other mood gets in until this has run out: a blend rate of 0.5 holds for 550 ms.
    m_MoodHold = m_BlendRate * 1100.0f;
    return true;
}

bool ZNFE_GribEntity::PlayAnim(const char* anim)
{
    if (anim == nullptr || anim[0] == '\0' || !Ready())
        return false;
    m_Anim = anim;
    Actor(m_MainActor)->Expression = m_Anim;
    m_AnimPlaying = 1;
    return true;
}

// Points the Grib at a place. Unforced calls get the fixed depth and succeed only after a move of
// more than 50 and while the mouse has no hold on the look; a move of (30, 40) is exactly 50 and
// not enough. While m_LookingAhead is set, forced calls are refused too.
bool ZNFE_GribEntity::LookAt(XVector3 target, bool forced)
{
    if (!Ready() || m_LookingAhead != 0)
        return false;
    if (!forced)
        target.z = kLookDepth;
    const XVector3 d = target - m_LastLook;
    const bool moved =
        std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kLookMove && (m_MouseOff != 0 || m_MouseHold <= 0.0f);
    // Stored even when the move is too small, so a target creeping along in small steps does not
    // add up to a look; the current look actor is still moved along with it.
    m_LastLook = target;
    const bool looks = forced || moved;
    if (looks)
        m_LookToggle ^= 1;
    const uint8_t slot = m_LookActors[m_LookToggle];
    if (GribActor* look = Actor(slot))
        look->Position = target;
    if (!looks)
        return false;
    RestartIdleTimer();
    // Ready has already found this actor, so it is not null.
    GribActor* actor = Actor(m_MainActor);
    actor->SetLookAtTarget(int8_t(slot));
    actor->SetGestureTarget(int8_t(slot));
    return true;
}

bool ZNFE_GribEntity::FollowMouse()
{
    const InputTranslationService* input = InputTranslationService::GetInstance();
    if (input == nullptr)
        return false;
    return FollowMouseTo(input->GetMouseX(), input->GetMouseY());
}

// Returns true when the pointer's truncated position changed; a shift from 10.2 to 10.8 is no
// move.
bool ZNFE_GribEntity::FollowMouseTo(float x, float y)
{
    if (m_MouseOff != 0 || m_Grib == nullptr)
        return false;
    const XVector3 mouse{std::trunc(x), std::trunc(y), kLookDepth};
    if (mouse.x == m_MouseTarget.x && mouse.y == m_MouseTarget.y)
        return false;
    m_MouseTarget = mouse;
    if (GribActor* pointer = Actor(m_MouseActor))
        pointer->Position = mouse;
    GribActor* actor = Actor(m_MainActor);
    // Only the first move after the hold has lapsed turns the Grib to the mouse; later ones within
    // the hold just shift the mouse actor.
    if (m_MouseHold <= 0.0f && actor != nullptr) {
        actor->SetLookAtTarget(int8_t(m_MouseActor));
        actor->SetGestureTarget(int8_t(m_MouseActor));
    }
    m_MouseHold = float(3000u + ZefGraphicsRandom() % 3000u);
    // The pointer decides the mood only when the description names no mood value. With a scale of
    // 100, a pointer 49 away asks for "Angry" and one 50 away for "Happy".
    if (m_Grib->m_Mood.IsEmpty()) {
        // Near the Grib's middle (within half its width) it takes offence.
        const XVector3 at = DescPosition();
        const float dx = mouse.x - at.x;
        const float dy = mouse.y - at.y;
        (void)SetMood(std::sqrt(dx * dx + dy * dy) < m_Grib->m_Scale.x * 0.5f ? "Angry" : "Happy");
    }
    RestartIdleTimer();
    return true;
}

void ZNFE_GribEntity::Update(uint32_t time)
{
    ZNFE_BaseNavItem::Update(time);
    // The first frame counts as 0 since there is no earlier time to compare with. Unsigned
    // subtraction stays right when the clock wraps, and a long stall counts as 100.
    const uint32_t elapsedMs = m_Timed != 0 ? std::min(time - m_LastFrame, kLongestFrame) : 0u;
    m_Timed = 1;
    m_LastFrame = time;
    const float elapsed = float(elapsedMs);
    // FollowMouse does its work inside this condition: a move renews the hold, and only a resting
    // mouse lets it run down.
    if (m_MouseOff == 0 && Ready() && !FollowMouse() && m_MouseHold > 0.0f) {
        m_MouseHold -= elapsed;
        if (m_MouseHold <= 0.0f) {
            m_MouseHold = 0.0f;
            if (m_Grib != nullptr && m_Grib->m_Mood.IsEmpty()) {
                GribActor* actor = Actor(m_MainActor);
                actor->SetLookAtTarget(int8_t(m_LookActors[m_LookToggle]));
                actor->SetGestureTarget(int8_t(m_LookActors[m_LookToggle]));
                (void)SetMood("Happy");
            }
        }
    }
    if (m_Rig != nullptr)
        m_Rig->Update(nullptr, 0, 0, 1.0f);
    m_MoodHold = std::max(0.0f, m_MoodHold - elapsed);
    m_IdleTimer -= int32_t(elapsedMs);
    if (m_AnimPlaying != 0 && RigIdle()) {
        m_AnimPlaying = 0;
        // With the hold gone, the next mouse move turns the Grib to the pointer again.
        if (m_MouseOff == 0)
            m_MouseHold = 0.0f;
        // Without this, an idle timer that ran out during the animation could start the next idle
        // action at once.
        if (m_IdleTimer <= 0)
            RestartIdleTimer();
    }
    if (m_IdleTimer <= 0 && RigIdle() && m_MoodHold <= 0.0f)
        IdleAction();
}

// Works in two turns. The first looks straight ahead and sets m_LookingAhead, which blocks other
// looks; LookAt also restarts the idle timer, so the second turn comes after another wait and
// plays a random animation. With no animations listed, neither turn does more than clear the flag.
void ZNFE_GribEntity::IdleAction()
{
    if (m_Grib == nullptr)
        return;
    const uint32_t count = m_Grib->m_RandomAnims.GetCount();
    if (m_LookingAhead != 0) {
        m_LookingAhead = 0;
        if (count == 0)
            return;
        uint32_t pick = 0;
        if (count > 1 && m_LastRandomAnim >= 0 && uint32_t(m_LastRandomAnim) < count) {
            // Any but the last one played.
            pick = ZefGraphicsRandom() % (count - 1);
            // With 4 animations and number 1 played last, the draws 0, 1 and 2 become 0, 2 and 3.
            if (pick >= uint32_t(m_LastRandomAnim))
                ++pick;
        } else if (count > 1) {
            pick = ZefGraphicsRandom() % count;
        }
        m_LastRandomAnim = int32_t(pick);
        (void)PlayAnim(m_Grib->m_RandomAnims[pick].c_str());
        return;
    }
    if (count == 0)
        return;
    const XVector3 at = DescPosition();
    m_LookingAhead = LookAt({at.x, at.y, kAheadDepth}, true) ? 1 : 0;
    // Set even when the look was refused, which spaces out the next try.
    m_MoodHold = m_BlendRate * 1100.0f;
}

// Reads a request and empties its value, so setting the same text again counts as a new request.
// The emptying can call the hook again from inside; m_Writing makes that inner call return empty.
std::string ZNFE_GribEntity::TakeRequest(const char* name)
{
    if (m_Writing != 0)
        return std::string();
    std::string request = GribText(name);
    m_Writing = 1;
    (void)ZNSetDataString(name, ""); // the request is taken once
    m_Writing = 0;
    return request;
}

// Unlike the anim and mood values, the interest is only read and keeps its content.
int32_t ZNFE_GribEntity::OnInterest(XDataResource*, uintptr_t self)
{
    auto* grib = reinterpret_cast<ZNFE_GribEntity*>(self);
    XVector3 target{};
    if (grib != nullptr && grib->m_Grib != nullptr &&
        ZNGetDataVector(grib->m_Grib->m_Interest.GetText(), &target) == S_OK)
        (void)grib->LookAt(target, false);
    return 0;
}

int32_t ZNFE_GribEntity::OnAnim(XDataResource*, uintptr_t self)
{
    auto* grib = reinterpret_cast<ZNFE_GribEntity*>(self);
    if (grib == nullptr || grib->m_Grib == nullptr)
        return 0;
    const std::string anim = grib->TakeRequest(grib->m_Grib->m_Anim.GetText());
    if (!anim.empty()) {
        grib->OnAnimRequested(anim);
        (void)grib->PlayAnim(anim.c_str());
    }
    return 0;
}

int32_t ZNFE_GribEntity::OnMood(XDataResource*, uintptr_t self)
{
    auto* grib = reinterpret_cast<ZNFE_GribEntity*>(self);
    if (grib == nullptr || grib->m_Grib == nullptr)
        return 0;
    const std::string mood = grib->TakeRequest(grib->m_Grib->m_Mood.GetText());
    // The request is already used up here, so a mood refused now is not tried later.
    if (!mood.empty() && grib->m_HasModel != 0 && grib->Actor(grib->m_MainActor) != nullptr)
        (void)grib->SetMood(mood.c_str());
    return 0;
}

void ZNFE_GribEntity::WearMesh(const ZNFE_WornAttachment& worn, bool remade, GraphicalInstanceHolder* mesh,
                               const char* slot)
{
    if (worn.Mesh.empty()) {
        mesh->Reset();
        return;
    }
    if (!m_Model || ZefGetExistingGraphicalResourceManager() == nullptr)
        return;
    // An empty holder is tried again too, which covers a mesh that could not be made on an earlier
    // call.
    if (remade || !*mesh) {
        mesh->Reset();
        const SceneBinIndex bin = GribBin(GetDepth());
        if (ZefFailed(ZNSetGraphicalInstance(worn.Mesh.c_str(), mesh, bin))) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogError)
                << "Error: Counld not create '" << worn.Mesh.c_str() << "' " << slot << " \n";
            return;
        }
        GribLight(mesh->Get(), bin);
        (void)m_Model->AttachChild(mesh->Get(), "HatLocator"); // a model without the locator wears it loose
    }
    (void)(*mesh)->SetPosition(worn.Position.x, worn.Position.y, worn.Position.z, false); // looks only
    (void)(*mesh)->SetRotation(worn.Orientation.x, worn.Orientation.y, worn.Orientation.z, false);
    (void)(*mesh)->SetScale(worn.Scale.x, worn.Scale.y, worn.Scale.z, false);
}

// m_HandsOn names the gloves really on the model and changes only after a successful swap. An
// empty mesh name takes the gloves off.
void ZNFE_GribEntity::SetGloves(const std::string& mesh)
{
    if (mesh == m_HandsOn || !m_Model || m_Model->GetKind() != kResourceKindMesh)
        return;
    auto* model = static_cast<XMeshInstance*>(m_Model.Get());
    // Other gloves go on bare hands.
    if (!m_HandsOn.empty() && SwapGribHands(model, kModel, false))
        m_HandsOn.clear();
    if (!mesh.empty() && SwapGribHands(model, mesh.c_str(), true))
        m_HandsOn = mesh;
}

void ZNFE_GribEntity::OnGribControl(const char* text)
{
    if (text != nullptr && std::strcmp(text, "AttachmentsReady") == 0)
        UpdateAttachments();
}

// Resolves one slot into worn, tag and shownName. False means the record has the wrong type: the
// item worn so far stays and *found is null. True with a null *found means the slot was emptied.
// Slots with a single allowed type pass it twice.
bool ZNFE_GribEntity::WearSlot(const char* reference, uint32_t type1, uint32_t type2, const char* notA,
                               ZNFE_WornAttachment* worn, std::string* tag, std::string* shownName,
                               const ZNFE_GribAttachments** found)
{
    *found = nullptr;
    std::string name;
    int32_t set = 0;
    const ZNFE_GribAttachments* record =
        ResolveAttachment(reference, &name, &set) && !name.empty() ? GribRecord(name) : nullptr;
    if (record == nullptr) {
        *worn = ZNFE_WornAttachment();
        tag->clear();
        return true;
    }
    if (uint32_t(record->m_Type) != type1 && uint32_t(record->m_Type) != type2) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Error: '" << reference << notA;
        return false;
    }
    *found = record;
    if (!record->m_MeshTextNameID.IsEmpty())
        *shownName = GribText(record->m_MeshTextNameID.GetText());
    const ZNFE_AttachmentOffsets* offsets = nullptr;
    // A set past the end falls back to 0 with no offset and scale 1: "Cap:7" on a record with 3
    // sets gets the tag "Cap:0".
    if (set >= 0 && uint32_t(set) < record->m_Offsets.GetCount())
        offsets = record->m_Offsets[uint32_t(set)];
    if (offsets == nullptr)
        set = 0;
    const std::string wornTag = name + ":" + std::to_string(set);
    if (wornTag != *tag) {
        // What is worn changed: the mesh is made again.
        worn->Mesh = record->m_MeshID.GetText();
        // UpdateAttachments compares this count with its earlier value to learn whether the mesh
        // has to be made again.
        ++worn->Made;
        *tag = wornTag;
    }
    // Renewed outside the tag test, so changed offsets take effect without a new mesh.
    worn->Position = offsets != nullptr ? offsets->m_PositionOffset : XVector3{0.0f, 0.0f, 0.0f};
    worn->Orientation = offsets != nullptr ? offsets->m_OrientationOffset : XVector3{0.0f, 0.0f, 0.0f};
    worn->Scale = offsets != nullptr ? offsets->m_ScaleOffset : XVector3{1.0f, 1.0f, 1.0f};
    return true;
}

// Reads all four references again and brings meshes, gloves, shown names and eyebrows in line. The
// hat comes first because its record decides whether glasses, tash and eyebrows are allowed.
void ZNFE_GribEntity::UpdateAttachments()
{
    if (m_HasModel == 0 || m_Grib == nullptr)
        return;
    const std::string none = GribText("FETXT.None");
    std::string hatName = none;
    std::string glassesName = none;
    std::string tashName = none;
    std::string glovesName = none;
    bool allowsGlasses = true;
    bool allowsTash = true;
    bool showsEyebrows = true;
    const uint32_t made[3] = {m_Hat.Made, m_Glasses.Made, m_Tash.Made};

    const ZNFE_GribAttachments* hat = nullptr;
    if (WearSlot(m_Grib->m_Hat.GetText(), kAttachmentHat, kAttachmentPartialHat, "' is not a hat\n", &m_Hat, &m_HatTag,
                 &hatName, &hat) &&
        hat != nullptr) {
        allowsGlasses = hat->m_Glasses;
        allowsTash = hat->m_Tash;
        showsEyebrows = hat->m_Eyebrow;
    }
    const ZNFE_GribAttachments* record = nullptr;
    if (allowsGlasses)
        (void)WearSlot(m_Grib->m_Glasses.GetText(), kAttachmentGlasses, kAttachmentGlasses, "' is not glasses \n",
                       &m_Glasses, &m_GlassesTag, &glassesName, &record);
    else {
        // An emptied slot makes WearMesh take the glasses off.
        m_Glasses = ZNFE_WornAttachment();
        m_GlassesTag.clear();
    }
    if (allowsTash)
        (void)WearSlot(m_Grib->m_Tash.GetText(), kAttachmentMustache, kAttachmentMustache, "' is not a Tash \n",
                       &m_Tash, &m_TashTag, &tashName, &record);
    else {
        m_Tash = ZNFE_WornAttachment();
        m_TashTag.clear();
    }

    WearMesh(m_Hat, m_Hat.Made != made[0], &m_HatMesh, "Hat");
    WearMesh(m_Glasses, m_Glasses.Made != made[1], &m_GlassesMesh, "Glasses");
    WearMesh(m_Tash, m_Tash.Made != made[2], &m_TashMesh, "Tash");

    // Gloves go on the hands, not the hat locator.
    const std::string oldGloves = m_GlovesName;
    std::string name;
    int32_t set = 0;
    const char* reference = m_Grib->m_Gloves.GetText();
    const ZNFE_GribAttachments* gloves =
        ResolveAttachment(reference, &name, &set) && !name.empty() ? GribRecord(name) : nullptr;
    // A record of the wrong type leaves m_GlovesName, and so the gloves, as they were.
    if (gloves == nullptr)
        m_GlovesName.clear();
    else if (gloves->m_Type != kAttachmentGloves)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Error: '" << reference << "' is not Gloves \n";
    else {
        if (!gloves->m_MeshTextNameID.IsEmpty())
            glovesName = GribText(gloves->m_MeshTextNameID.GetText());
        m_GlovesName = gloves->m_MeshID.GetText();
    }
    SetGloves(m_GlovesName);
    // Only a real change of gloves, with no animation running, makes the Grib inspect its hands;
    // m_AnimPlaying stays 0 for this.
    if (m_GlovesName != oldGloves && m_AnimPlaying == 0 && RigIdle()) {
        m_ActorAnim = "InspectHands";
        ++m_HandInspections;
        if (GribActor* actor = Actor(m_MainActor))
            actor->Expression = m_ActorAnim.c_str();
    }

    (void)ZNSetDataString("ZNFE.HatName", hatName.c_str()); // a menu without the texts shows none
    (void)ZNSetDataString("ZNFE.GlassesName", glassesName.c_str());
    (void)ZNSetDataString("ZNFE.GlovesName", glovesName.c_str());
    (void)ZNSetDataString("ZNFE.TashName", tashName.c_str());
    // Weight and rig flag run opposite ways: shown eyebrows give 0 here and 1 in the rig call.
    m_EyebrowWeight = showsEyebrows ? 0.0f : 1.0f;
    if (m_Rig != nullptr)
        m_Rig->SetEyebrows(showsEyebrows ? 1 : 0);
}
