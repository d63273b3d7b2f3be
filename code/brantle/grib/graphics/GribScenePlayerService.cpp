/*
 * Plays acting scenes by reading the timed events on a movie's tracks and writing each due event
 * into an actor record of the scene manager. A playback slot holds the movie, a clock, the cast
 * and the next event of each track; track i acts on cast place i. Update steps slots 1 to 19,
 * Advance picks the due events and Apply carries them out. Slot 0 is not stepped: its events
 * arrive through HandleMovieEvent. The global pointers to the service are set by the initialise
 * message and cleared by clean-up.
 */
#include "code/brantle/grib/graphics/GribScenePlayerService.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>

namespace {

GribScenePlayerService* sGribScenePlayer = nullptr;

// Broken data gives the actor its ordinary value instead of a number the rig cannot use.
float GribSceneFinite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

bool GribSceneIs(const EFMV_BaseEventContainer* event, XContainerClass* cls)
{
    return const_cast<EFMV_BaseEventContainer*>(event)->GetClass()->IsDerivedFrom(cls); // GetClass is not const
}

} // namespace

GribScenePlayerService::GribScenePlayerService()
{
    // The cast bytes have no default in the struct, so each place is marked empty here; a place
    // left at 0 would name actor slot 0.
    for (Slot& slot : m_Slots)
        std::memset(slot.Cast, kNoActorSlot, sizeof slot.Cast);
}

GribScenePlayerService::~GribScenePlayerService()
{
    // Each pointer is cleared only while it still names this object, so a service that another has
    // replaced does not unhook its successor.
    if (sGribScenePlayer == this)
        sGribScenePlayer = nullptr;
    if (ZNGetGribScenePlayer() == this)
        ZNSetGribScenePlayer(nullptr);
    if (ZNGetCutSceneActing() == this)
        ZNSetCutSceneActing(nullptr);
}

GribScenePlayerService* GribScenePlayerService::Get()
{
    return sGribScenePlayer;
}

const EFMV_MovieContainer* GribScenePlayerService::MovieOf(const Slot& slot)
{
    XContainer* record = slot.Scene ? slot.Scene->GetContainer() : nullptr;
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(EFMV_MovieContainer::StaticClass()))
        return nullptr;
    return static_cast<const EFMV_MovieContainer*>(record);
}

bool GribScenePlayerService::PlayScene(const char* scene, const uint8_t (&cast)[kSceneCastPlaces])
{
    return PlaySceneWithCast(scene, cast);
}

bool GribScenePlayerService::PlaySceneWithCast(const char* scene, const uint8_t* cast)
{
    if (ZNDataIntOr("EFMV.Active", 0) != 0)
        return false; // no acting while a cut-scene runs
    // Slot 0 belongs to the cut-scene, so the search begins at 1. With slots 1 to 3 busy the scene
    // gets slot 4; with 1 to 19 busy s ends at kSlotCount and the call fails.
    int32_t s = 1;
    while (s < kSlotCount && m_Slots[s].Scene)
        ++s;
    if (s == kSlotCount)
        return false;
    Slot& slot = m_Slots[s];
    // A slot used before still has the clock and event positions of its last scene, where -1 marks
    // a finished track, so both go back to the start.
    slot.Clock = 0;
    for (int32_t& next : slot.Next)
        next = 0;
    // Only a movie is held: any other name leaves the slot free, and the steps below run alike.
    ZefPtr<XDataResource> resource;
    if (scene != nullptr && ZefSucceeded(ZNGetDataResource(scene, &resource)) && resource &&
        resource->GetKind() == kDRK_Container) {
        slot.Scene = resource;
        // MovieOf looks at what the slot holds, so the resource goes in first and comes out again
        // when it is no movie.
        if (MovieOf(slot) == nullptr) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogWarning) << "Acting scene '" << scene << "' is no movie\n";
            slot.Scene = nullptr;
        }
    }
    if (cast != nullptr) {
        // A bare pointer carries no size: the caller must supply all 30 places, since the copy
        // reads every one of them.
        std::memcpy(slot.Cast, cast, sizeof slot.Cast);
        ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
        for (uint8_t actor : slot.Cast)
            if (GribActor* a = actor != kNoActorSlot && scenes != nullptr ? scenes->GetActor(actor) : nullptr)
                a->SetScene(s);
        slot.FixedCast = true;
    } else {
        // Without a cast from the caller the places stay open to the movie's own cast events,
        // which Apply ignores while FixedCast is set.
        slot.FixedCast = false;
    }
    return true;
}

void GribScenePlayerService::ReleaseCast(int32_t s)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    for (uint8_t actor : m_Slots[s].Cast)
        if (GribActor* a = actor != kNoActorSlot && scenes != nullptr ? scenes->GetActor(actor) : nullptr)
            a->SetScene(-1);
}

void GribScenePlayerService::StopScene(int32_t s)
{
    // An actor in no scene has scene slot -1, so a negative number is ordinary input here and does
    // nothing.
    if (s < 0 || s >= kSlotCount)
        return;
    m_Slots[s].Scene = nullptr;
    ReleaseCast(s);
}

bool GribScenePlayerService::IsSlotPlaying(int32_t s) const
{
    return s >= 0 && s < kSlotCount && m_Slots[s].Scene;
}

uint8_t GribScenePlayerService::GetCastActor(int32_t s, int32_t member) const
{
    if (s < 0 || s >= kSlotCount || member < 0 || member >= kSceneCastPlaces)
        return kNoActorSlot;
    return m_Slots[s].Cast[member];
}

void GribScenePlayerService::HandleMovieEvent(const EFMV_BaseEventContainer* event, uint32_t track)
{
    // A cast holds 30 members: the Grib events of later tracks have nobody to act on.
    if (event != nullptr && track < uint32_t(kSceneCastPlaces))
        Apply(0, event, track);
}

// Applies the events whose time has come and tells whether no track is still waiting. With one
// track and events at 0, 30 and 40 ms, the calls at clock 0, 20 and 40 apply the first event,
// none, and then the last two together, and the third call returns true.
bool GribScenePlayerService::Advance(int32_t s)
{
    Slot& slot = m_Slots[s];
    const EFMV_MovieContainer* movie = MovieOf(slot);
    bool finished = true;
    // A slot whose movie cannot be read has no tracks, so it counts as finished and Update stops
    // it.
    const uint32_t tracks = movie != nullptr ? movie->m_Track.GetCount() : 0;
    for (uint32_t i = 0; i < tracks && i < uint32_t(kSceneTracks); ++i) {
        const EFMV_TrackContainer* track = movie->m_Track[i];
        const uint32_t events = track != nullptr ? track->m_Event.GetCount() : 0;
        if (events == 0)
            continue; // a track without events does not count
        // The index of the first event not yet applied, or -1 once the track is done.
        int32_t j = slot.Next[i];
        while (j != -1) {
            const EFMV_BaseEventContainer* e = track->m_Event[uint32_t(j)];
            if (e != nullptr && e->GetTime() > kEfmvLongestMovieMs) {
                *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
                    << "Acting scene '" << slot.Scene->GetName() << "': event " << j << " of track " << i
                    << " is past the longest movie and ends its track\n";
                j = -1;
                break;
            }
            // Only the front event is tested, so a track's events must stand in rising time order:
            // a late one holds back all those behind it.
            if (e != nullptr && slot.Clock < e->GetTime()) {
                finished = false;
                break;
            }
            if (e != nullptr)
                Apply(s, e, i);
            j = uint32_t(j) + 1 < events ? j + 1 : -1;
        }
        slot.Next[i] = j;
    }
    // The clock moves by a fixed step and only after the tests, so events at time 0 are applied on
    // the first call.
    slot.Clock += kUpdateMs;
    return finished;
}

// Carries out one event for the cast member whose place equals the event's track, so k must be
// below 30; both callers see to that. The branches only write to the actor record, and what shows
// of it is up to the code that reads the record.
void GribScenePlayerService::Apply(int32_t s, const EFMV_BaseEventContainer* e, uint32_t k)
{
    Slot& slot = m_Slots[s];
    const uint8_t a = slot.Cast[k];
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    GribActor* actor = a != kNoActorSlot && scenes != nullptr ? scenes->GetActor(a) : nullptr;
    // A target outside the cast has nobody to look or gesture at.
    auto target = [&](int8_t member, int8_t* actorTarget) {
        // A negative member stands for the camera and 0 to 29 is looked up in the cast. On false
        // the caller leaves the actor's target as it was.
        if (member < 0)
            *actorTarget = kActorTargetCamera;
        else if (member < kSceneCastPlaces)
            *actorTarget = int8_t(slot.Cast[member]);
        else
            return false;
        return true;
    };
    if (actor != nullptr) {
        int8_t to = kActorTargetNone;
        if (GribSceneIs(e, EFMV_GribEmoteEventContainer::StaticClass())) {
            const auto* emote = static_cast<const EFMV_GribEmoteEventContainer*>(e);
            actor->Face = emote->GetEmote();
            actor->HeadOffset = GribSceneFinite(emote->GetCoyness(), 0.0f);
            actor->HeadLag = GribSceneFinite(emote->GetPermittedEyeMovement(), 0.0f);
            actor->BlendSpeed = GribSceneFinite(emote->GetBlendTime(), 0.3f);
            actor->Set(kActorBlinks, emote->GetAllowBlink());
        } else if (GribSceneIs(e, EFMV_GribLookAtEventContainer::StaticClass())) {
            const int8_t member = static_cast<const EFMV_GribLookAtEventContainer*>(e)->GetTargetCastMember();
            // An actor told to look at its own place has its look target reset instead.
            if (member == int8_t(k))
                actor->ResetLookAtTarget();
            else if (target(member, &to))
                actor->SetLookAtTarget(to);
        } else if (GribSceneIs(e, EFMV_GribGestureAtEventContainer::StaticClass())) {
            if (target(static_cast<const EFMV_GribGestureAtEventContainer*>(e)->GetTargetCastMember(), &to))
                actor->SetGestureTarget(to);
        } else if (GribSceneIs(e, EFMV_PlayAnimationEventContainer::StaticClass())) {
            actor->Expression = static_cast<const EFMV_PlayAnimationEventContainer*>(e)->GetAnimation();
        } else if (GribSceneIs(e, EFMV_StopAnimationEventContainer::StaticClass())) {
            actor->BlendTime =
                GribSceneFinite(static_cast<const EFMV_StopAnimationEventContainer*>(e)->GetBlendTime(), 0.0f);
        } else if (GribSceneIs(e, EFMV_TriggerSpeechEventContainer::StaticClass())) {
            const auto* speech = static_cast<const EFMV_TriggerSpeechEventContainer*>(e);
            actor->SetSpeech(speech->GetSpeech().c_str(), speech->GetFullVolume());
        } else if (GribSceneIs(e, EFMV_SpawnAccessoryEventContainer::StaticClass())) {
            const auto* accessory = static_cast<const EFMV_SpawnAccessoryEventContainer*>(e);
            actor->SetAttachment(accessory->GetResourceId().c_str(), accessory->GetAttachmentPoint().c_str());
        } else if (GribSceneIs(e, EFMV_SpawnParticleEventContainer::StaticClass())) {
            const auto* particle = static_cast<const EFMV_SpawnParticleEventContainer*>(e);
            actor->SetEffect(particle->GetResourceId().c_str(), particle->GetAttachmentPoint().c_str());
        } else if (GribSceneIs(e, EFMV_ClearAccessoryEventContainer::StaticClass())) {
            actor->SetAttachment("CLEAR", "");
        } else if (GribSceneIs(e, EFMV_ThreatenGribEventContainer::StaticClass())) {
            actor->Set2(kActorUnsafe, static_cast<const EFMV_ThreatenGribEventContainer*>(e)->GetThreatened());
        }
    }
    // This stands outside the actor test because a place that is still empty gets its first actor
    // here.
    if (GribSceneIs(e, EFMV_CastActorEventContainer::StaticClass()) && !slot.FixedCast)
        slot.Cast[k] =
            scenes != nullptr
                ? scenes->FindActor(static_cast<const EFMV_CastActorEventContainer*>(e)->GetActorName().c_str())
                : kNoActorSlot;
}

int32_t GribScenePlayerService::Update(uint32_t)
{
    static ZNDataHandle sCutScene("EFMV.Active"); // every frame: found by name once
    const bool cutScene = sCutScene.IntOr(0) == 1;
    // A cut-scene ends the acting scenes without applying further events, since the test stops
    // before Advance is called. Either way StopScene also takes the scene slot off the actors.
    for (int32_t s = 1; s < kSlotCount; ++s)
        if (m_Slots[s].Scene && (cutScene || Advance(s)))
            StopScene(s);
    // Advance adds this same 20 ms to a clock at each call, so the scenes keep time only when the
    // calls come at that interval.
    return kUpdateMs;
}

ZefResult GribScenePlayerService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first: the service is not published to others unless it has been
        // initialised.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        sGribScenePlayer = this;
        m_Slots[0].FixedCast = false;
        ZNSetGribScenePlayer(this);
        ZNSetCutSceneActing(this);
        return S_OK;
    }
    // Unhooked before the base class cleans up, so that nobody finds a service that is on its way
    // out.
    if (id == kMsgCleanUp) {
        if (sGribScenePlayer == this)
            sGribScenePlayer = nullptr;
        if (ZNGetGribScenePlayer() == this)
            ZNSetGribScenePlayer(nullptr);
        if (ZNGetCutSceneActing() == this)
            ZNSetCutSceneActing(nullptr);
    }
    return Service::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(GribScenePlayerService, Service)
