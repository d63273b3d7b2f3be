/*
 * Picks actors for scripted scenes and starts those scenes when acting events arrive. At start-up,
 * movie resources are filed by name into one list per event, and the tag of each cast track is
 * parsed into the rules its actor must meet. A trigger message then sorts candidate actors into a
 * first and a second pool, shuffles both, and walks the event's list until one scene can be cast
 * for the registered player. Actor records sit in a fixed slot array handed out from a free stack,
 * so the initialise message must be handled before actors are added.
 */
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNCameraPosition.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/world/EFMV_MovieContainer.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

ZEF_IMPLEMENT_CLASS(ZNSceneManagerService, Service)

namespace {

// Set by StartUp and cleared by CleanUp, so Get() gives null outside that span.
ZNSceneManagerService* sScenes = nullptr;
// Never deleted here. While it is null, CastScene still uses up the pools and marks actors but
// returns false.
GribScenePlayer* sPlayer = nullptr;
MessageNameHandle sSceneManagerServiceActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

// The index is the event number that OnActingTrigger switches on, and the text is what scene names
// are searched for, so the order must agree with the case numbers there: 11 is "DamageSilent", 19
// "CrateDrop", 31 "Victory".
const char* const kEventNames[kActingEventCount] = {
    "TimedPayloadFive",
    "TimedPayloadFour",
    "TimedPayloadThree",
    "TimedPayloadTwo",
    "TimedPayloadOne",
    "BlastSplat",
    "FallSplat",
    "Idle",
    "Sick",
    "Abducted",
    "DamageInflicted",
    "DamageSilent",
    "Boring",
    "Mistake",
    "Death",
    "Collect",
    "ShortOnTime",
    "SkipGo",
    "Punch",
    "CrateDrop",
    "WeaponFired",
    "FirstBlood",
    "MaxDamage",
    "StartTurn",
    "Waiting",
    "Airstrike",
    "Blasted",
    "GribBounce",
    "FireDamage",
    "Revenge",
    "Missed",
    "Victory",
    "Targeted",
    "Poisoned",
    "Zap",
    "TauntMelee",
    "TauntRanged",
    "TauntStrike",
    "Titter",
    "GrenadeFive",
    "GrenadeFour",
    "GrenadeThree",
    "GrenadeTwo",
    "GrenadeOne",
    "ItemReact",
    "Bored",
    "Retreat",
    "Thinking",
};

constexpr float kFacingCosine = 0.34202015f; // the cosine of 1.2217305, precomputed: within 70 degrees
// Bounds the repeat loops in OnActingTrigger: a scene without a special member takes nobody from
// the first pool, so waiting for that pool to empty might never end.
constexpr int32_t kMaxRepeatedCasts = kActorSlotCount;

// Position of the word in the text, both compared upper-cased over at most 255 characters; -1.
int32_t FindIgnoringCase(const char* text, const char* word)
{
    const size_t length = std::min<size_t>(std::strlen(text), 255);
    const size_t wordLength = std::strlen(word);
    if (wordLength == 0 || wordLength > length)
        return -1;
    for (size_t at = 0; at + wordLength <= length; ++at) {
        size_t i = 0;
        // The cast to uint8_t matters because toupper is undefined for negative char values other
        // than EOF.
        while (i < wordLength && std::toupper(uint8_t(text[at + i])) == std::toupper(uint8_t(word[i])))
            ++i;
        if (i == wordLength)
            return int32_t(at);
    }
    return -1;
}

int8_t ReadReference(const char* text)
{
    // Text without digits reads as 0 and large numbers stop at the last cast place. Anything
    // negative becomes -1, which MemberPoint takes as the camera and the friend and foe test takes
    // as the current allied group.
    const long value = std::strtol(text, nullptr, 10);
    return int8_t(std::clamp<long>(value, -1, kSceneCastPlaces - 1));
}

struct RuleWord
{
    // Matched anywhere in a cast name, without regard to case. NumberAt is counted from the start
    // of the word and equals its length, so the two must change together.
    const char* Word;
    uint32_t Bit;
    int32_t NumberAt; // -1: no number
};
const RuleWord kRuleWords[] = {
    {"Crit", kCastCrit, -1},
    {"Friend", kCastFriend, 6},
    {"Foe", kCastFoe, 3},
    {"Sick", kCastSick, -1},
    {"Abducted", kCastAbducted, -1},
    {"See", kCastSee, 3},
    {"Blind", kCastBlind, 5},
    {"Near", kCastNear, 4},
    {"Special", kCastSpecial, -1},
    {"Payload", kCastPayload, -1},
    {"InFront", kCastInFront, 7},
    {"Behind", kCastBehind, 6},
    {"Active", kCastActive, -1},
    {"OnScreen", kCastOnScreen, -1},
    {"Idle", kCastIdle, -1},
    {"Targeted", kCastTargeted, -1},
    {"Interesting", kCastInteresting, -1},
    {"Safe", kCastSafe, -1},
    {"Threat", kCastThreat, -1},
    {"Goodies", kCastGoodies, -1},
    {"Distraction", kCastDistraction, -1},
    {"LOS", kCastLineOfSight, 3},
};

bool Faces(const GribActor& actor, const XVector3& point)
{
    XVector3 d = point - actor.Position;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // An actor standing exactly on the point counts as facing it, which also avoids dividing by
    // zero.
    if (length <= 0.0f)
        return true;
    d = d * (1.0f / length);
    // Facing has to be of unit length for this to be a cosine: 0.5 (60 degrees off) passes, 0.3
    // (about 73 degrees) does not.
    return actor.Facing.x * d.x + actor.Facing.y * d.y + actor.Facing.z * d.z >= kFacingCosine;
}

void Remove(std::vector<uint8_t>* pool, uint8_t slot)
{
    pool->erase(std::remove(pool->begin(), pool->end(), slot), pool->end());
}

} // namespace

const char* ActingEventName(int32_t event)
{
    return event >= 0 && event < kActingEventCount ? kEventNames[event] : nullptr;
}

void ZNSetGribScenePlayer(GribScenePlayer* player)
{
    sPlayer = player;
}

GribScenePlayer* ZNGetGribScenePlayer()
{
    return sPlayer;
}

// ---------------------------------------------------------------------------------------------
// Actor records

void GribActor::Reset()
{
    LookAtTarget = GestureTarget = kActorTargetNone;
    BlendSpeed = 0.3f;
    HeadLag = HeadOffset = 0.0f;
    Face = Expression = XString();
    BlendTime = 0.0f;
    SceneSlot = -1;
    AlliedGroup = 0;
    // Only a pending gesture reset and the targeted mark outlive a reset; other bits in Flags are
    // dropped before blinking and on-screen are switched on.
    Flags = uint8_t((Flags & (kActorGestureReset | kActorTargeted)) | kActorBlinks | kActorOnScreen);
    Flags2 = uint8_t(Flags2 & ~(kActorUnsafe | kActorIdle));
    Mesh = XString();
}

void GribActor::SetLookAtTarget(int8_t target)
{
    // Setting the same target again raises no change flag.
    if (target != LookAtTarget)
        Flags |= kActorTargetChanged;
    LookAtTarget = target;
}

void GribActor::SetGestureTarget(int8_t target)
{
    if (target != GestureTarget)
        Flags |= kActorTargetChanged;
    GestureTarget = target;
}

void GribActor::ResetLookAtTarget()
{
    LookAtTarget = kActorTargetReset;
    Flags |= kActorTargetChanged;
}

void GribActor::ResetGestureTarget()
{
    GestureTarget = kActorTargetReset;
    // Gestures have their own reset flag, and Reset() keeps it, unlike the change flag raised by
    // ResetLookAtTarget.
    Flags |= kActorGestureReset;
}

void GribActor::SetSpeech(const char* phrase, bool exclusive)
{
    Phrase = phrase != nullptr ? phrase : "";
    Set2(kActorSpeakExclusive, exclusive);
}

void GribActor::SetAttachment(const char* mesh, const char* node)
{
    Mesh = mesh != nullptr ? mesh : "";
    Node = node != nullptr ? node : "";
}

void GribActor::SetEffect(const char* effect, const char* locator)
{
    Effect = effect != nullptr ? effect : "";
    // Node is shared with SetAttachment, so whichever of the two is called last decides it.
    Node = locator != nullptr ? locator : "";
}

void GribActor::SetScene(int32_t sceneSlot)
{
    SceneSlot = sceneSlot;
    Set2(kActorUnsafe, false);
    if (sceneSlot == -1) {
        Mesh = "CLEAR"; // the scene's prop goes with it
        Node = XString();
    }
}

int8_t GribActor::TakeLookAtTarget()
{
    // The Take methods empty the field as they read it, so a value is delivered once: a second
    // call gives kActorTargetNone until a new target is set.
    const int8_t target = LookAtTarget;
    LookAtTarget = kActorTargetNone;
    return target;
}

int8_t GribActor::TakeGestureTarget()
{
    const int8_t target = GestureTarget;
    GestureTarget = kActorTargetNone;
    return target;
}

XString GribActor::TakeFace()
{
    XString face = Face;
    Face = XString();
    return face;
}

XString GribActor::TakeExpression()
{
    XString expression = Expression;
    Expression = XString();
    return expression;
}

float GribActor::TakeBlendTime()
{
    const float time = BlendTime;
    BlendTime = 0.0f;
    return time;
}

// ---------------------------------------------------------------------------------------------
// The service

ZNSceneManagerService* ZNSceneManagerService::Get()
{
    return sScenes;
}

ZefResult ZNSceneManagerService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first so that its failure stops start-up before the global pointer
        // is set. Clean-up runs the other way round, with this class first.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return Service::HandleMessage(message);
    }
    if (ZefIsMessage(id, sSceneManagerServiceActingTrigger)) {
        // A message with this id but another payload type is ignored, yet still counts as handled.
        if (const auto* trigger = ZefMessageAs<ActingTriggerMessage>(message))
            OnActingTrigger(trigger->m_Event, trigger->m_Actor);
        return S_OK;
    }
    return Service::HandleMessage(message);
}

void ZNSceneManagerService::StartUp()
{
    sScenes = this;
    for (int32_t i = 0; i < kActorSlotCount; ++i) {
        // m_Free is a stack and m_Top the index of its top entry, so the first actor added gets
        // the highest slot, kActorSlotCount - 1.
        m_Free[i] = uint8_t(i);
        m_Used[i] = false;
    }
    m_Top = kActorSlotCount - 1;
    const int16_t id = sSceneManagerServiceActingTrigger.GetId(true);
    // Failing to register loses only the triggers; the scenes are filed all the same.
    if (MessageRegistrationService* registry = MessageRegistrationService::Get(); registry != nullptr && id != -1) {
        const uint16_t interest = uint16_t(id);
        if (ZefFailed(registry->RegisterInterest(this, &interest, &m_Interest)))
            *ZefGetLogStream(kZefLogGameSet, kZefLogWarning) << "ZNSceneManagerService: no interest in acting\n";
    }
    FileScenes();
}

void ZNSceneManagerService::FileScenes()
{
    uint32_t iterator = 0;
    ZefPtr<XDataResource> resource;
    // The walk ends with the resources; a refused scene logs and the others are still filed.
    while (ZNGetNextDataResource(&iterator, &resource)) {
        if (resource->GetKind() != kDRK_Container)
            continue;
        XContainer* record = resource->GetContainer();
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&EFMV_MovieContainer::sClass))
            continue;
        const auto* movie = static_cast<const EFMV_MovieContainer*>(record);
        // The cast members, in cast order, are the movie's tracks named by their tags.
        std::vector<std::string> cast;
        // Reading one track more than a cast may hold lets FileScene see that the cast is too long
        // and refuse it, without copying every tag.
        const uint32_t tracks = std::min<uint32_t>(movie->m_Track.GetCount(), uint32_t(kSceneCastPlaces) + 1);
        for (uint32_t i = 0; i < tracks; ++i) {
            const EFMV_TrackContainer* track = movie->m_Track[i];
            // A null track keeps its place as a tag without rules. Skipping it would shift later
            // members and break the numbers by which cast names refer to each other.
            cast.emplace_back(track != nullptr ? track->m_Tag.c_str() : "");
        }
        (void)FileScene(resource->GetName(), cast);
    }
}

void ZNSceneManagerService::CleanUp()
{
    if (sScenes == this)
        sScenes = nullptr;
    for (auto& list : m_Lists)
        list.clear();
    for (int32_t slot = 0; slot < kActorSlotCount; ++slot)
        if (m_Used[slot])
            RemoveActor(uint8_t(slot));
}

uint8_t ZNSceneManagerService::AddActor(const char* name, int32_t kind)
{
    if (m_Top < 0) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning) << "ZNSceneManagerService: every actor slot is in use; '"
                                                         << (name != nullptr ? name : "") << "' gets none\n";
        return kNoActorSlot;
    }
    const uint8_t slot = m_Free[m_Top--];
    m_Used[slot] = true;
    GribActor& actor = m_Actors[slot];
    // Reset() does not touch Position, Facing or GribSlot, so they hold whatever the slot had
    // before until they are set again.
    actor.Reset();
    actor.Name = name != nullptr ? name : "";
    actor.Kind = kind;
    return slot;
}

void ZNSceneManagerService::RemoveActor(uint8_t slot)
{
    // Removing a slot twice must do nothing: a second push would put it on the free stack twice
    // and two actors would later share one record.
    if (slot >= kActorSlotCount || !m_Used[slot] || m_Top + 1 >= kActorSlotCount)
        return;
    m_Free[++m_Top] = slot;
    m_Used[slot] = false;
    GribActor& actor = m_Actors[slot];
    actor.Phrase = actor.Mesh = actor.Effect = actor.Node = XString();
    actor.Face = actor.Expression = XString();
    actor.Kind = kActorFree;
}

GribActor* ZNSceneManagerService::GetActor(int32_t slot)
{
    // Checks the range only; the record is returned whether or not its slot is in use.
    return slot >= 0 && slot < kActorSlotCount ? &m_Actors[slot] : nullptr;
}

uint8_t ZNSceneManagerService::FindActor(const char* name) const
{
    if (name == nullptr)
        return kNoActorSlot;
    // The match is exact, case included, and the lowest matching slot wins.
    for (int32_t slot = 0; slot < kActorSlotCount; ++slot)
        if (std::strcmp(m_Actors[slot].Name.c_str(), name) == 0)
            return uint8_t(slot);
    return kNoActorSlot;
}

XVector3 ZNSceneManagerService::GetActorPosition(int32_t slot)
{
    const GribActor* actor = GetActor(slot);
    // A slot out of range, such as one for no actor, gives the origin, which callers cannot tell
    // from a real position there.
    return actor != nullptr ? actor->Position : XVector3{0.0f, 0.0f, 0.0f};
}

// ---------------------------------------------------------------------------------------------
// Filing

CastRequirement ZNSceneManagerService::ParseCastName(const char* name, bool* complete)
{
    // Rule words may run together in any order. "CritFoe0See-1" sets three bits: Foe starts at 4,
    // so its number is read at 7 and gives member 0; See starts at 8, so its number is read at 11
    // and gives -1, the camera.
    CastRequirement member;
    *complete = true;
    const size_t length = std::strlen(name);
    for (const RuleWord& rule : kRuleWords) {
        const int32_t at = FindIgnoringCase(name, rule.Word);
        if (at < 0)
            continue;
        member.Flags |= rule.Bit;
        if (rule.NumberAt < 0)
            continue;
        const size_t numberAt = size_t(at) + size_t(rule.NumberAt);
        if (numberAt >= length) {
            *complete = false; // the word ends the name: no number to read
            continue;
        }
        const int8_t reference = ReadReference(name + numberAt);
        // Friend and Foe share one reference, as do See and LOS, and InFront and Behind. If a name
        // holds both words, the later one in kRuleWords wins: "See1LOS2" tests both against member
        // 2.
        switch (rule.Bit) {
        case kCastFriend:
        case kCastFoe:
            member.FriendFoe = reference;
            break;
        case kCastSee:
        case kCastLineOfSight:
            member.See = reference;
            break;
        case kCastBlind:
            member.Blind = reference;
            break;
        case kCastNear: {
            member.Near = reference;
            // The comma may follow a reference of one or two characters. "Near2,15" has it at
            // numberAt + 1 and "Near-1,15" at numberAt + 2; both give factor 15, which CastScene
            // turns into a reach of 300. Without a comma the default factor stays.
            for (size_t comma : {numberAt + 1, numberAt + 2})
                if (comma < length && name[comma] == ',') {
                    const long factor = std::strtol(name + comma + 1, nullptr, 10);
                    member.NearFactor = uint8_t(std::clamp<long>(factor, 0, 255));
                    break;
                }
            break;
        }
        default:
            member.Facing = reference;
            break;
        }
    }
    return member;
}

ZefResult ZNSceneManagerService::FileScene(const char* name, const std::vector<std::string>& castNames)
{
    if (name == nullptr)
        return E_POINTER;
    if (castNames.size() > size_t(kSceneCastPlaces)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "ZNSceneManagerService: scene '" << name << "' has " << uint32_t(castNames.size())
            << " cast members, more than the cast holds; refused\n";
        return E_INVALIDARG;
    }
    // The whole cast is parsed before any list is touched, so a refused scene is left in none of
    // them.
    SceneEntry scene;
    scene.Name = name;
    for (const std::string& castName : castNames) {
        bool complete = true;
        scene.Cast.push_back(ParseCastName(castName.c_str(), &complete));
        if (!complete) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
                << "ZNSceneManagerService: scene '" << name << "' cast name '" << castName.c_str()
                << "' ends before its number; refused\n";
            return E_INVALIDARG;
        }
    }
    const size_t nameLength = std::strlen(name);
    for (int32_t event = 0; event < kActingEventCount; ++event) {
        // The search goes on after a match, so one scene can be filed under several events. A name
        // that matches none is filed nowhere and still returns S_OK.
        if (FindIgnoringCase(name, kEventNames[event]) < 0)
            continue;
        const size_t at = std::strlen(kEventNames[event]);
        // "Idle12" gives variant 12 and plain "Idle" gives 0; values above 65535 are held there to
        // fit the field.
        const long variant = at < nameLength ? std::strtol(name + at, nullptr, 10) : 0;
        scene.Variant = uint16_t(std::clamp<long>(variant, 0, 0xFFFF));
        auto& list = m_Lists[event];
        // Keeps the list in falling variant order, with equal variants in the order they were
        // filed. CastScene tries scenes from the front, so higher variants come first, and
        // RotateList needs equal ones side by side.
        auto before = std::find_if(list.begin(), list.end(),
                                   [&](const SceneEntry& entry) { return entry.Variant < scene.Variant; });
        list.insert(before, scene);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Casting

std::vector<uint8_t> ZNSceneManagerService::PresentGribs() const
{
    std::vector<uint8_t> present;
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib) {
        const GribDataContainer* d = ZNGetGribData(grib);
        const uint8_t slot = GetGribActorSlot(grib);
        // A grib takes part only if its data is active and its actor slot is in use; the result
        // follows grib order until it is shuffled.
        if (d != nullptr && d->GetActive() && slot < kActorSlotCount && m_Used[slot])
            present.push_back(slot);
    }
    return present;
}

void ZNSceneManagerService::Shuffle(std::vector<uint8_t>* pool)
{
    for (size_t i = 0; i + 1 < pool->size(); ++i) {
        const uint32_t c = ZefGraphicsRandom();
        // Swaps each place with itself or a later one. With 4 entries, i = 1 and c = 130, the sum
        // is 132, and 132 % 3 = 0 picks place 1 itself.
        const size_t pick = i + size_t((c + c / 64) % uint32_t(pool->size() - i));
        std::swap((*pool)[i], (*pool)[pick]);
    }
}

void ZNSceneManagerService::RotateList(int32_t event)
{
    auto& list = m_Lists[event];
    for (size_t start = 0; start < list.size();) {
        size_t end = start + 1;
        while (end < list.size() && list[end].Variant == list[start].Variant)
            ++end;
        // Moves the first scene of each run of equal variants to the end of that run, so equals
        // take turns at being tried first. Variants 3, 3, 1 holding A, B, C become B, A, C; the
        // order between variants is unchanged.
        std::rotate(list.begin() + long(start), list.begin() + long(start) + 1, list.begin() + long(end));
        start = end;
    }
}

void ZNSceneManagerService::OnActingTrigger(int32_t event, uint8_t m)
{
    if (event < 0 || event >= kActingEventCount)
        return;
    int32_t activeGrib = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &activeGrib); // none: no active actor
    // Slot of the active grib's actor, or kNoActorSlot, in which case removing it from a pool
    // changes nothing.
    const uint8_t a = activeGrib >= 0 ? GetGribActorSlot(activeGrib) : kNoActorSlot;
    const std::vector<uint8_t> present = PresentGribs();
    // Takes the pool by value, so present stays whole for later use.
    auto but = [](std::vector<uint8_t> pool, std::initializer_list<uint8_t> out) {
        for (uint8_t slot : out)
            Remove(&pool, slot);
        return pool;
    };
    std::vector<uint8_t> first, second;
    CastCall call;
    call.Active = a;
    bool repeat = false;
    int32_t followList = -1; // the damage events go on with "DamageSilent"
    switch (event) {
    // For timed payloads and crate drops, gribs within 100 units of actor m fill the first pool
    // and the rest the second. Casting repeats so that several nearby gribs can react.
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 19: {
        const XVector3 centre = GetActorPosition(m);
        for (uint8_t slot : but(present, {a})) {
            const XVector3 d = m_Actors[slot].Position - centre;
            (d.x * d.x + d.y * d.y + d.z * d.z < 100.0f * 100.0f ? first : second).push_back(slot);
        }
        call.Primary = m;
        call.BusyMark = call.IdleAllowed = repeat = true;
        break;
    }
    // Actor m is the one special candidate; the bystanders exclude both m and the active actor.
    case 5:
    case 6:
    case 14:
    case 15:
    case 26:
    case 33:
    case 34:
        first = {m};
        second = but(present, {m, a});
        break;
    // These draw on every used slot except the active one, not just on gribs.
    case 7:
    case 8:
    case 9:
    case 44:
    case 47:
        for (int32_t slot = 0; slot < kActorSlotCount; ++slot)
            if (m_Used[slot] && slot != a)
                second.push_back(uint8_t(slot));
        break;
    case 10:
    case 21:
    case 22:
    case 29:
        for (uint8_t slot : present) {
            const GribDataContainer* d = ZNGetGribData(m_Actors[slot].GribSlot);
            bool damaged = false;
            // A grib counts as damaged when one of its first five pending damage entries is above
            // zero; missing data counts as undamaged.
            for (uint32_t i = 0; d != nullptr && i < 5 && i < d->m_PoolDamagePending.GetCount(); ++i)
                damaged = damaged || d->m_PoolDamagePending.GetData()[i] > 0;
            (damaged ? first : second).push_back(slot);
        }
        call.BusyMark = event != 10 ? true : false;
        followList = 11;
        break;
    case 13:
        first = {m};
        second = but(present, {m});
        break;
    case 17:
        second = but(present, {a});
        break;
    // Here m is a team index, not an actor slot. Gribs allied with that team go first, the others
    // second; an unknown team puts everyone in the second pool.
    case 31:
        for (uint8_t slot : present) {
            const TeamDataContainer* team = m < kTeamSlotCount ? ZNGetTeamData(m) : nullptr;
            const bool ally = team != nullptr && m_Actors[slot].AlliedGroup == team->GetAlliedGroup();
            (ally ? first : second).push_back(slot);
        }
        call.SpecialFailsScene = false; // special members may stay empty
        break;
    case 45:
        for (uint8_t slot : but(present, {a}))
            if (m_Actors[slot].Flags2 & kActorIdle)
                second.push_back(slot);
        break;
    // These events play nothing when triggered. "DamageSilent" (11) is still reached through
    // followList.
    case 11:
    case 18:
    case 27:
    case 28:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
        return; // no scene
    default:
        second = but(present, {a});
        call.Primary = event == 20 ? m : kNoActorSlot;
        call.BusyMark = event != 12;
        break;
    }
    Shuffle(&first);
    Shuffle(&second);
    bool cast = CastScene(event, call, &first, &second);
    // Every round starts again from the front of the same list, since rotation comes only at the
    // end. The loop stops when a cast fails or the first pool is empty.
    for (int32_t i = 0; repeat && cast && !first.empty() && i < kMaxRepeatedCasts; ++i)
        cast = CastScene(event, call, &first, &second);
    // Damaged gribs the main scene did not use get "DamageSilent" scenes. This runs even if the
    // main cast failed, because a scene that cannot be cast leaves the pools as they were.
    if (followList >= 0 && !first.empty()) {
        CastCall follow = call;
        follow.BusyMark = follow.IdleAllowed = true;
        cast = true;
        for (int32_t i = 0; cast && !first.empty() && i < kMaxRepeatedCasts; ++i)
            cast = CastScene(followList, follow, &first, &second);
    }
    RotateList(event);
}

bool ZNSceneManagerService::MemberPoint(int8_t member, const uint8_t (&cast)[kSceneCastPlaces], XVector3* point,
                                        int32_t* actor)
{
    *actor = -1;
    // The camera has a position but no actor, so *actor stays -1 and rules that need an actor must
    // check for it.
    if (member < 0)
        return ZNGetCameraPosition(point);
    // Members are cast in order, so a rule can only refer to an earlier member that was filled.
    if (member >= kSceneCastPlaces || cast[member] >= kActorSlotCount)
        return false; // a member still empty cannot be referred to
    *actor = cast[member];
    *point = m_Actors[cast[member]].Position;
    return true;
}

bool ZNSceneManagerService::Passes(uint8_t slot, const CastRequirement& member, const uint8_t (&cast)[kSceneCastPlaces],
                                   const CastCall& call)
{
    if (slot >= kActorSlotCount || !m_Used[slot])
        return false;
    const GribActor& actor = m_Actors[slot];
    const uint32_t rules = member.Flags;
    if (actor.Kind == kActorTarget)
        return false;
    // These rules work both ways: the actor must have the trait if the word is given and must lack
    // it if not. A sick actor therefore never passes for a member without "Sick".
    auto same = [&](uint32_t bit, bool has) { return ((rules & bit) != 0) == has; };
    if (!same(kCastSick, actor.Has(kActorSick)) || !same(kCastAbducted, actor.Has(kActorAbducted)) ||
        !same(kCastInteresting, actor.Has(kActorInteresting)) || !same(kCastThreat, actor.Kind == kActorThreat) ||
        !same(kCastGoodies, actor.Kind == kActorGoodies) || !same(kCastDistraction, actor.Kind == kActorDistraction))
        return false;
    if ((rules & kCastOnScreen) && !actor.Has(kActorOnScreen))
        return false;
    if ((rules & kCastTargeted) && !actor.Has(kActorTargeted))
        return false;
    if ((rules & kCastSafe) && (actor.Flags2 & kActorUnsafe))
        return false;
    // An actor already in a scene passes only if the call allows idle actors and this one is
    // marked idle. Without the "Idle" word, a busy actor can be chosen and CastScene stops its
    // scene.
    if ((rules & kCastIdle) && actor.SceneSlot >= 0 && !(call.IdleAllowed && (actor.Flags2 & kActorIdle)))
        return false;
    if (rules & (kCastFriend | kCastFoe)) {
        // A negative reference compares with the current allied group; otherwise the group of the
        // referenced member is used.
        uint8_t group = m_CurrentAlliedGroup;
        if (member.FriendFoe >= 0) {
            if (member.FriendFoe >= kSceneCastPlaces || cast[member.FriendFoe] >= kActorSlotCount)
                return false;
            group = m_Actors[cast[member.FriendFoe]].AlliedGroup;
        }
        if ((rules & kCastFriend) && actor.AlliedGroup != group)
            return false;
        if ((rules & kCastFoe) && actor.AlliedGroup == group)
            return false;
    }
    XVector3 point{};
    int32_t other = -1;
    if (rules & (kCastSee | kCastLineOfSight)) {
        if (!MemberPoint(member.See, cast, &point, &other))
            return false;
        if ((rules & kCastSee) && !Faces(actor, point))
            return false;
        if (rules & kCastLineOfSight) {
            // Line of sight is tested between two gribs, so a reference to the camera or to an
            // actor without a grib slot fails.
            if (other < 0 || actor.GribSlot < 0 || m_Actors[other].GribSlot < 0 ||
                !CanGribsSeeEachOther(uint32_t(actor.GribSlot), uint32_t(m_Actors[other].GribSlot)))
                return false;
        }
    }
    if (rules & kCastBlind) {
        if (!MemberPoint(member.Blind, cast, &point, &other) || Faces(actor, point))
            return false;
    }
    if (rules & (kCastInFront | kCastBehind)) {
        // The test below needs another actor's facing, so the camera cannot be the reference here.
        if (member.Facing < 0 || !MemberPoint(member.Facing, cast, &point, &other))
            return false;
        // The direction is reversed from "See": the referenced member must face this actor for
        // "InFront", and must not for "Behind".
        const bool faced = Faces(m_Actors[other], actor.Position);
        if (((rules & kCastInFront) && !faced) || ((rules & kCastBehind) && faced))
            return false;
    }
    return true;
}

bool ZNSceneManagerService::CastScene(int32_t event, const CastCall& call, std::vector<uint8_t>* first,
                                      std::vector<uint8_t>* second)
{
    for (const SceneEntry& scene : m_Lists[event]) {
        // Candidates are taken from copies, so a scene that fails halfway costs the next one
        // nothing; the caller's pools change only once a scene is fully cast.
        std::vector<uint8_t> pools[2] = {*first, *second};
        uint8_t cast[kSceneCastPlaces];
        std::fill(std::begin(cast), std::end(cast), kNoActorSlot);
        bool failed = false;
        bool any = false;
        for (size_t i = 0; i < scene.Cast.size() && !failed; ++i) {
            const CastRequirement& member = scene.Cast[i];
            uint8_t chosen = kNoActorSlot;
            if (member.Flags & kCastPayload) {
                if (call.Primary >= kActorSlotCount) {
                    failed = true;
                    break;
                }
                // The payload's actor is used without going through Passes, so other rule words on
                // this member have no effect.
                chosen = call.Primary;
            } else if (member.Flags & kCastActive) {
                if (!Passes(call.Active, member, cast, call)) {
                    failed = true;
                    break;
                }
                chosen = call.Active;
            } else {
                std::vector<uint8_t>& pool = pools[(member.Flags & kCastSpecial) ? 0 : 1];
                if (member.Flags & kCastNear) {
                    XVector3 centre{};
                    int32_t other = -1;
                    if (MemberPoint(member.Near, cast, &centre, &other)) {
                        const float reach = float(member.NearFactor) * 20.0f;
                        float best = reach * reach;
                        for (uint8_t slot : pool) {
                            const XVector3 d = m_Actors[slot].Position - centre;
                            const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
                            // best shrinks with each match, leaving the nearest actor that passes.
                            // Distances are squared: factor 10 gives a reach of 200 and a limit of
                            // 40000, with the limit itself included.
                            if (distance <= best && Passes(slot, member, cast, call)) {
                                best = distance;
                                chosen = slot;
                            }
                        }
                    }
                } else {
                    // The pools were shuffled, so taking the first match is a random choice among
                    // those that pass.
                    for (uint8_t slot : pool)
                        if (Passes(slot, member, cast, call)) {
                            chosen = slot;
                            break;
                        }
                }
                if (chosen < kActorSlotCount)
                    Remove(&pool, chosen);
            }
            if (chosen >= kActorSlotCount) {
                // An empty special place follows the call's setting, even if the member is also
                // "Crit". Other members fail the scene only when critical; otherwise their place
                // stays kNoActorSlot.
                failed = (member.Flags & kCastSpecial) ? call.SpecialFailsScene : (member.Flags & kCastCrit) != 0;
                continue;
            }
            cast[i] = chosen;
            any = true;
        }
        // A scene in which nobody was cast is passed over, even if all its members were optional.
        if (failed || !any)
            continue;
        *first = pools[0];
        *second = pools[1];
        for (size_t i = 0; i < scene.Cast.size(); ++i) {
            if (cast[i] >= kActorSlotCount)
                continue;
            GribActor& actor = m_Actors[cast[i]];
            if (call.BusyMark) {
                actor.Set2(kActorIdle, false);
                actor.ActingEvent = event;
            }
            // Actors drawn from the pools must leave their old scene before the new one starts.
            // Payload and active members are not stopped here.
            if (!(scene.Cast[i].Flags & (kCastPayload | kCastActive)) && actor.SceneSlot >= 0 && sPlayer != nullptr)
                sPlayer->StopScene(actor.SceneSlot);
        }
        // The first scene that can be cast settles the matter: if the player refuses it, no other
        // is tried and its actors stay out of the pools.
        return sPlayer != nullptr && sPlayer->PlayScene(scene.Name.c_str(), cast);
    }
    return false;
}
