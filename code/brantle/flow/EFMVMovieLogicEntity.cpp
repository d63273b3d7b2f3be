/*
 * Plays a timed list of events as a cut-scene. HandleMessage turns the initialise message into
 * Start, Update advances the clock and fires what is due, and the clean-up message takes back the
 * input override, the pause, the looping sound and the HUD graphic. Advance keeps one cursor per
 * track and hands due events to Fire, which passes them on as data values followed by a message,
 * or through service calls. m_PathRunning and m_DialogOn, cleared by incoming messages, keep the
 * player alive after its last event. Normal play and a skip both finish with RemoveTask, requested
 * once under m_Removing.
 */
#include "code/brantle/flow/EFMVMovieLogicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/EFMV_EventContainers.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>

namespace {

// Set by the constructor and cleared by CleanUp or the destructor, each only while it still points
// at that same object. If a second player is constructed before the first is gone, the newer one
// stays registered when the older one ends.
EFMVMovieLogicEntity* sEfmvPlayer = nullptr;

// In the order of the start step's registrations.
const char* const kEfmvInterestNames[EFMVMovieLogicEntity::kInterestCount] = {
    "Input.QuitEFMV", "Game.BriefingDialogOkPressed", "Camera.Path.Stopped", "Edit.StopEFMV",
    "Game.BriefingDialogNowOn"};
// Indexes into m_Interests, which Start fills by walking kEfmvInterestNames. The two lists must
// keep the same order and length: kEfmvQuit is 0 and so "Input.QuitEFMV", kEfmvDialogOn is 4 and
// so "Game.BriefingDialogNowOn". A new entry also needs kInterestCount raised.
enum EfmvInterest
{
    kEfmvQuit,
    kEfmvDialogOk,
    kEfmvPathStopped,
    kEfmvEditStop,
    kEfmvDialogOn,
};

MessageNameHandle sEfmvInterruptsOff("xo.msgInterruptsOff", MessageNameHandle::kStatic);
MessageNameHandle sEfmvInterruptsOn("xo.msgInterruptsOn", MessageNameHandle::kStatic);
MessageNameHandle sEfmvTerminated("EFMV.Terminated", MessageNameHandle::kStatic);
// Despite their names, "EFMV.Start" and "EFMV.End" are sent by the border events and may come at
// any point of a movie, or not at all. The end of the player itself is announced by
// "EFMV.Terminated".
MessageNameHandle sEfmvBordersOn("EFMV.Start", MessageNameHandle::kStatic);
MessageNameHandle sEfmvBordersOff("EFMV.End", MessageNameHandle::kStatic);
MessageNameHandle sEfmvPathStart("Camera.Path.Start", MessageNameHandle::kStatic);
MessageNameHandle sEfmvShakeStart("Camera.ShakeStart", MessageNameHandle::kStatic);
MessageNameHandle sEfmvNewEmitter("Particle.NewUserIdEmitter", MessageNameHandle::kStatic);
MessageNameHandle sEfmvDeleteEmitter("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);
MessageNameHandle sEfmvTimedText("CommentaryPanel.TimedText", MessageNameHandle::kStatic);
MessageNameHandle sEfmvRespawn("Grib.Respawn", MessageNameHandle::kStatic);
MessageNameHandle sEfmvUnspawn("ZNGribManager.UnspawnGrib", MessageNameHandle::kStatic);
MessageNameHandle sEfmvGribSelected("GribSelect.GribSelected", MessageNameHandle::kStatic);
MessageNameHandle sEfmvWeaponSelected("Weapon.Selected", MessageNameHandle::kStatic);
MessageNameHandle sEfmvExplosion("Explosion.Construct", MessageNameHandle::kStatic);
MessageNameHandle sEfmvDetailAnim("Detail.PlayAnim", MessageNameHandle::kStatic);
MessageNameHandle sEfmvPointLight("Land.SetPointLightColor", MessageNameHandle::kStatic);
MessageNameHandle sEfmvClearCoded("Land.ClearCoded", MessageNameHandle::kStatic);
MessageNameHandle sEfmvPopUp("ZNMsg.CreatePopUp", MessageNameHandle::kStatic);

// True for the class itself and for classes derived from it, so the static casts that follow a
// successful test are valid. The event must not be null; Advance steps over null entries before it
// fires.
bool EfmvIs(const EFMV_BaseEventContainer* event, XContainerClass* cls)
{
    return const_cast<EFMV_BaseEventContainer*>(event)->GetClass()->IsDerivedFrom(cls); // GetClass is not const
}

// A message carrying a text field of the event: the movie's data value keeps it alive.
void EfmvBroadcastText(MessageNameHandle& name, const XString& text)
{
    ZNBroadcastMessage<PointerMessage>(name, reinterpret_cast<uintptr_t>(text.c_str()));
}

// Numbers the cameras, the input and the HUD cannot use become 0.
float EfmvFinite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

InputTranslationService* EfmvInput()
{
    return InputTranslationService::GetInstance();
}

// Start and CleanUp also send their ordinary interrupt notices through here, so a line at error
// level does not by itself mean that something failed.
void EfmvLogError(const char* text)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogError) << text;
}

} // namespace

EFMVMovieLogicEntity::EFMVMovieLogicEntity()
{
    sEfmvPlayer = this;
    // The input records a joypad event forwards reach the translation as device input does.
    if (InputTranslationService* input = EfmvInput())
        (void)AddListener(input, &m_InputLink, 0); // a fresh link is never refused
}

EFMVMovieLogicEntity::~EFMVMovieLogicEntity()
{
    if (sEfmvPlayer == this)
        sEfmvPlayer = nullptr;
    m_InputLink.Unlink();
    // CleanUp sets m_LoopingSound back to 0, so this release only acts when the player is
    // destroyed while it still holds a loop, and the handle is not released twice.
    if (ZNGameSounds* sounds = m_LoopingSound != 0 ? ZNGetGameSounds() : nullptr)
        sounds->ReleaseSound(m_LoopingSound);
}

EFMVMovieLogicEntity* EFMVMovieLogicEntity::GetInstance()
{
    return sEfmvPlayer;
}

// Null before Start has accepted a record and again after CleanUp. The cast relies on Start, which
// stores a resource in m_Movie only once its container has proved to be an EFMV_MovieContainer.
const EFMV_MovieContainer* EFMVMovieLogicEntity::Movie() const
{
    return m_Movie ? static_cast<const EFMV_MovieContainer*>(m_Movie->GetContainer()) : nullptr;
}

// Takes over the shared state first (interrupts, input group, "EFMV.Active") and looks for the
// movie afterwards. A missing movie therefore leaves by the same road as a finished one: Advance
// finds no movie, reports the end, and CleanUp gives everything back.
void EFMVMovieLogicEntity::Start()
{
    for (int32_t i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kEfmvInterestNames[i], &m_Interests[i]); // unknown: never heard
    EfmvLogError("EFMV player disables network interrupts\n");
    (void)ZNBroadcastMessage<TaskMessage>(sEfmvInterruptsOff);
    if (InputTranslationService* input = EfmvInput())
        input->SetOverride(InputTranslationService::kSlotCutScene, "EFMVMovie");
    (void)ZNSetDataInt("EFMV.Active", 1);

    const char* movieName = nullptr;
    const bool named = ZefSucceeded(ZNGetDataString("EFMV.MovieName", &movieName));
    ZefPtr<XDataResource> resource;
    XContainer* record = nullptr;
    // The kind is checked before the container is asked for, and the class below before the
    // resource is kept. A name that leads to another kind of resource ends up as a null record and
    // is logged like a missing clip.
    if (named && ZefSucceeded(ZNGetDataResource(movieName, &resource)) && resource &&
        resource->GetKind() == kDRK_Container)
        record = resource->GetContainer();
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(EFMV_MovieContainer::StaticClass())) {
        // Nothing is played; the first update ends the player with the usual clean-up.
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "Couldn't find EFMV clip '" << (named ? movieName : "") << "'\r\n";
        return;
    }
    m_Movie = resource;
    const EFMV_MovieContainer* movie = Movie();
    // One cursor per track: the index of the next event to fire, or -1 once the track has ended.
    // Null and empty tracks stay at -1 from the beginning, so they never hold the movie open.
    m_Next.assign(movie->m_Track.GetCount(), -1);
    for (uint32_t i = 0; i < movie->m_Track.GetCount(); ++i)
        if (movie->m_Track[i] != nullptr && movie->m_Track[i]->m_Event.GetCount() > 0)
            m_Next[i] = 0;
    (void)ZNRegisterActiveObject("EFMV Movie playing", __FILE__, __LINE__, &m_Activity); // none without rules
    m_Clock = 0;
    m_PausedByStop = m_DialogOn = m_PathRunning = m_FastForward = false;
    // A start past the longest movie plays from its end.
    const uint32_t start = uint32_t(ZNDataWholeOr("EFMV.StartTime", 0));
    m_Clock = start < kEfmvLongestMovieMs ? start : kEfmvLongestMovieMs;
    // Catches up with a late start in a single step. With a start of 5000, each event up to 5000
    // ms fires now, critical or not, one whole track after another and not in time order across
    // tracks; the clock then stands at 5010. The result is dropped because the next Update finds a
    // finished movie by itself. m_FastForward keeps stop events in this stretch from pausing the
    // program.
    if (m_Clock > 0) {
        m_FastForward = true;
        (void)Advance(false);
        m_FastForward = false;
    }
}

// Each track is read strictly in list order, so an event listed behind a later one waits for it
// whatever its own time says. Without a movie the loop does not run and the result is true, which
// is how a failed start comes to its end.
bool EFMVMovieLogicEntity::Advance(bool criticalOnly)
{
    const EFMV_MovieContainer* movie = Movie();
    bool finished = true;
    for (uint32_t i = 0; movie != nullptr && i < m_Next.size(); ++i) {
        const EFMV_TrackContainer* track = movie->m_Track[i];
        int32_t& next = m_Next[i];
        const uint32_t events = track != nullptr ? track->m_Event.GetCount() : 0;
        // Several events of a track may fire in one step, since the loop goes on until it meets
        // one that is not yet due. Null entries are passed over at once, and in a skip the events
        // that are not critical are consumed without firing.
        while (next != -1 && uint32_t(next) < events) {
            const EFMV_BaseEventContainer* e = track->m_Event[uint32_t(next)];
            // Tested before the due time, so the track ends as soon as such an event is next in
            // line. Otherwise it would keep the movie running until the clock got there.
            if (e != nullptr && e->GetTime() > kEfmvLongestMovieMs) {
                *ZefGetLogStream(kZefLogGameSet, kZefLogError)
                    << "EFMV clip '" << m_Movie->GetName() << "': event " << next << " of track " << i << " at "
                    << e->GetTime() << " ms is past the longest movie; the track ends there\r\n";
                next = -1;
                break;
            }
            if (e != nullptr && m_Clock < e->GetTime())
                break;
            if (e != nullptr && (!criticalOnly || e->GetCritical()))
                Fire(e, i);
            // A fired event may have ended the movie (a removal through the editor's stop).
            if (Movie() == nullptr)
                return true;
            next = uint32_t(next) + 1 < events ? next + 1 : -1;
        }
        // Covers a cursor that lies beyond the track's present event count, or a track that is now
        // null. The loop above does not touch such a cursor, and left alone it would keep the
        // movie from ever finishing.
        if (next != -1 && uint32_t(next) >= events)
            next = -1;
        finished = finished && next == -1;
    }
    // The clock moves after the firing, so the first step works at the start time itself. From 0,
    // an event at 25 ms is passed by at 0, 10 and 20 and fires in the fourth step, at 30.
    m_Clock += kUpdateMs;
    return finished;
}

void EFMVMovieLogicEntity::Skip()
{
    // Steps of 10 ms as in play, so the critical events keep their order across tracks; the steps
    // in which nothing is due are taken at once.
    while (!Advance(true)) {
        const EFMV_MovieContainer* movie = Movie();
        // The earliest time among the events next in line on the tracks still running. UINT32_MAX
        // stands for none found, as when the remaining cursors point at null entries; the clock is
        // then not moved ahead.
        uint32_t due = UINT32_MAX;
        for (uint32_t i = 0; movie != nullptr && i < m_Next.size(); ++i)
            if (m_Next[i] != -1)
                if (const EFMV_BaseEventContainer* e = movie->m_Track[i]->m_Event[uint32_t(m_Next[i])])
                    due = e->GetTime() < due ? e->GetTime() : due;
        // Rounding down to whole steps keeps the clock on the grid it would follow in play. At 30
        // with the next event due at 95, it moves by 60 to 90; the step at 90 fires nothing and
        // the one at 100 fires it, just as in play.
        if (due != UINT32_MAX && due > m_Clock)
            m_Clock += (due - m_Clock) / kUpdateMs * kUpdateMs; // the next step reaches it
    }
    // An Update may have requested the removal already, for instance when a skip arrives before
    // the clean-up. The flag keeps the request to one.
    if (!m_Removing) {
        m_Removing = true;
        (void)RemoveTask();
    }
}

// Grib scene events go to the acting service alone, with their track number, and are dropped when
// there is no such service. Other events are offered to all five groups in turn; each group tests
// for its own classes and ignores the rest.
void EFMVMovieLogicEntity::Fire(const EFMV_BaseEventContainer* e, uint32_t track)
{
    if (EfmvIs(e, EFMV_GribBaseEventContainer::StaticClass())) {
        if (ZNCutSceneActing* acting = ZNGetCutSceneActing())
            acting->HandleMovieEvent(e, track);
        return;
    }
    FireCamera(e);
    FireInput(e);
    FireHudGraphic(e);
    FireGrib(e);
    FireWorld(e);
}

// The camera messages carry no parameters, so the data values must be written before the
// broadcast. Path and cut share the "Camera.Path" values, which is why a cut resets loops, steps
// and tension: those of an earlier path would otherwise still be there.
void EFMVMovieLogicEntity::FireCamera(const EFMV_BaseEventContainer* e)
{
    if (EfmvIs(e, EFMV_PathCameraEventContainer::StaticClass())) {
        const auto* path = static_cast<const EFMV_PathCameraEventContainer*>(e);
        (void)ZNSetDataString("Camera.Path.Knots.Position", path->GetPositionKnotList().c_str());
        (void)ZNSetDataString("Camera.Path.Knots.LookAt", path->GetLookAtKnotList().c_str());
        (void)ZNSetDataInt("Camera.Path.Loop.LookAt", path->GetLoopLookAt() ? 1 : 0);
        (void)ZNSetDataInt("Camera.Path.Loop.Position", path->GetLoopPosition() ? 1 : 0);
        (void)ZNSetDataFloat("Camera.Path.Tension.Position", EfmvFinite(path->GetPositionTension()));
        (void)ZNSetDataFloat("Camera.Path.Tension.LookAt", EfmvFinite(path->GetLookAtTension()));
        (void)ZNSetDataInt("Camera.Path.Steps.LookAt", int32_t(path->GetLookAtSteps()));
        (void)ZNSetDataInt("Camera.Path.Steps.Position", int32_t(path->GetPositionSteps()));
        (void)ZNSetDataInt("Camera.Path.DrawDebugDots", path->GetDrawDebugDots() ? 1 : 0);
        // Set before the broadcast, so that a "Camera.Path.Stopped" arriving during it can clear
        // the flag again. Set afterwards, the flag would stay true and Update would wait for an
        // end already reported.
        m_PathRunning = true;
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvPathStart);
    } else if (EfmvIs(e, EFMV_CutCameraEventContainer::StaticClass())) {
        const auto* cut = static_cast<const EFMV_CutCameraEventContainer*>(e);
        (void)ZNSetDataString("Camera.Path.Knots.Position", cut->GetPosition().c_str());
        (void)ZNSetDataString("Camera.Path.Knots.LookAt", cut->GetLookAt().c_str());
        (void)ZNSetDataInt("Camera.Path.Loop.LookAt", 0);
        (void)ZNSetDataInt("Camera.Path.Loop.Position", 0);
        (void)ZNSetDataInt("Camera.Path.Steps.LookAt", 0);
        (void)ZNSetDataInt("Camera.Path.Steps.Position", 0);
        (void)ZNSetDataFloat("Camera.Path.Tension.Position", 0.0f);
        (void)ZNSetDataFloat("Camera.Path.Tension.LookAt", 0.0f);
        m_PathRunning = false; // a cut does not report its end
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvPathStart);
    } else if (EfmvIs(e, EFMV_ShakeCameraEventContainer::StaticClass())) {
        const auto* shake = static_cast<const EFMV_ShakeCameraEventContainer*>(e);
        (void)ZNSetDataInt("Camera.Shake.Length", int32_t(shake->GetDuration()));
        (void)ZNSetDataFloat("Camera.Shake.Magnitude", EfmvFinite(shake->GetMagnitude()));
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvShakeStart);
    } else if (EfmvIs(e, EFMV_CreateBordersEventContainer::StaticClass())) {
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvBordersOn);
    } else if (EfmvIs(e, EFMV_DeleteBordersEventContainer::StaticClass())) {
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvBordersOff);
    }
}

// Turns a recorded button or stick event into the matching input message and forwards it over the
// link made in the constructor. The "EFMVMovie" override has to go first, so that the record meets
// the game's own control groups; only the Start of another player sets it again.
void EFMVMovieLogicEntity::FireInput(const EFMV_BaseEventContainer* e)
{
    const bool button = EfmvIs(e, EFMV_JoypadButtonEventContainer::StaticClass());
    if (!button && !EfmvIs(e, EFMV_JoypadStickEventContainer::StaticClass()))
        return;
    // From the first simulated input on, the game's own control groups apply again.
    if (InputTranslationService* input = EfmvInput())
        input->SetOverride(InputTranslationService::kSlotCutScene, nullptr);
    if (button) {
        const auto* pad = static_cast<const EFMV_JoypadButtonEventContainer*>(e);
        InputJoystickButtonMessage record(ZnJoypadDeviceNumber(pad->GetButton()), 2, pad->GetIsPressed() ? 1 : 0);
        (void)ForwardToListeners(&record);
    } else {
        const auto* stick = static_cast<const EFMV_JoypadStickEventContainer*>(e);
        // The value is held to the range -1 to 1, and one that is not finite becomes 0: 1.5 is
        // sent as 1, NaN as a centred stick.
        const float value = EfmvFinite(stick->GetValue());
        InputJoystickAxisMessage record(ZnJoypadDeviceNumber(stick->GetAxisName()), 2,
                                        value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value));
        (void)ForwardToListeners(&record);
    }
}

void EFMVMovieLogicEntity::FireHudGraphic(const EFMV_BaseEventContainer* e)
{
    ZNCutSceneHud* hud = ZNGetCutSceneHud(); // none without a display
    if (hud == nullptr)
        return;
    if (EfmvIs(e, EFMV_CreateCustomHudGraphicEventContainer::StaticClass())) {
        const auto* graphic = static_cast<const EFMV_CreateCustomHudGraphicEventContainer*>(e);
        hud->Show(graphic->GetGraphicName().c_str(), EfmvFinite(graphic->GetX()), EfmvFinite(graphic->GetY()));
        // Remembered so that CleanUp hides the graphic only when this movie showed one and did not
        // delete it.
        m_HudShown = true;
    } else if (EfmvIs(e, EFMV_AnimateCustomHudGraphicEventContainer::StaticClass())) {
        const auto* anim = static_cast<const EFMV_AnimateCustomHudGraphicEventContainer*>(e);
        hud->Animate(anim->GetAnimName().c_str(), anim->GetLoop(), anim->GetQueueAtEnd());
    } else if (EfmvIs(e, EFMV_DeleteCustomHudGraphicEventContainer::StaticClass())) {
        hud->Hide();
        m_HudShown = false;
    }
}

void EFMVMovieLogicEntity::FireGrib(const EFMV_BaseEventContainer* e)
{
    // A Grib number outside the slots would index past the Grib records: refused with a line.
    auto slotOf = [this](uint32_t grib) {
        if (grib < uint32_t(kGribSlotCount))
            return int32_t(grib);
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "EFMV clip '" << m_Movie->GetName() << "': no Grib slot " << grib << "\r\n";
        return -1;
    };
    if (EfmvIs(e, EFMV_SpawnGribEventContainer::StaticClass())) {
        const auto* spawn = static_cast<const EFMV_SpawnGribEventContainer*>(e);
        const int32_t grib = slotOf(spawn->GetGribId());
        XContainer* details = nullptr;
        // Both the slot and the details are settled before the write handle is opened, so a
        // refusal here leaves the Grib's record untouched. slotOf has already logged a bad slot,
        // hence the extra line only for missing details.
        if (grib < 0 || ZefFailed(ZNGetDataContainer(spawn->GetDataId().c_str(), &details)) || details == nullptr) {
            if (grib >= 0)
                *ZefGetLogStream(kZefLogGameSet, kZefLogError)
                    << "EFMV clip '" << m_Movie->GetName() << "': no Grib details '" << spawn->GetDataId() << "'\r\n";
            return;
        }
        GameDataWriteHandle handle;
        // The details are copied into the slot's record before the respawn message goes out,
        // because the message carries only the slot number. Once the handle has been passed here,
        // both the failure path and the normal one call EndEdit.
        GribDataContainer* data = ZNGetGribDataForWrite(grib, &handle);
        if (data == nullptr || ZefFailed(XContainer::CopyFields(data, details))) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogError)
                << "EFMV clip '" << m_Movie->GetName() << "': '" << spawn->GetDataId() << "' holds no Grib details\r\n";
            handle.EndEdit();
            return;
        }
        (void)ZNBroadcastMessage<IntMessage>(sEfmvRespawn, grib);
        handle.EndEdit();
    } else if (EfmvIs(e, EFMV_UnspawnGribEventContainer::StaticClass())) {
        const int32_t grib = slotOf(static_cast<const EFMV_UnspawnGribEventContainer*>(e)->GetGribId());
        if (grib >= 0)
            (void)ZNBroadcastMessage<IntMessage>(sEfmvUnspawn, grib);
    } else if (EfmvIs(e, EFMV_SelectGribEventContainer::StaticClass())) {
        const int32_t grib = slotOf(static_cast<const EFMV_SelectGribEventContainer*>(e)->GetGribId());
        if (grib >= 0) {
            (void)ZNSetDataInt("ActiveGribIndex", grib);
            (void)ZNBroadcastMessage<TaskMessage>(sEfmvGribSelected);
        }
    } else if (EfmvIs(e, EFMV_SelectWeaponEventContainer::StaticClass())) {
        const uint32_t weapon = static_cast<const EFMV_SelectWeaponEventContainer*>(e)->GetWeaponId();
        // The weapon goes to the Grib that "ActiveGribIndex" names at this moment, which a select
        // event earlier in the movie may have set. With no value the default of -1 is refused
        // below, and a weapon number from kWeaponTerminal upward is refused before it is cast to
        // the enum.
        const int32_t grib = ZNDataIntOr("ActiveGribIndex", -1);
        if (weapon >= kWeaponTerminal || grib < 0 || grib >= kGribSlotCount) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "EFMV clip '" << m_Movie->GetName() << "': weapon "
                                                           << weapon << " for Grib " << grib << " refused\r\n";
            return;
        }
        GameDataWriteHandle handle;
        if (GribDataContainer* data = ZNGetGribDataForWrite(grib, &handle)) {
            data->SetWeaponIndex(WeaponNameEnum(weapon));
            (void)ZNBroadcastMessage<TaskMessage>(sEfmvWeaponSelected);
        }
        handle.EndEdit();
    }
}

void EFMVMovieLogicEntity::FireWorld(const EFMV_BaseEventContainer* e)
{
    if (EfmvIs(e, EFMV_CreateEmitterEventContainer::StaticClass())) {
        const auto* emitter = static_cast<const EFMV_CreateEmitterEventContainer*>(e);
        // Without a location the effect is created directly at the origin under this player's task
        // id, and the event's user id is not used. With one, the request goes out by message under
        // the user id, the same kind of id a delete event sends to remove an emitter.
        if (emitter->GetLocation().IsEmpty()) {
            if (ZNParticleEffects* effects = ZNGetParticleEffects())
                (void)effects->CreateParticleEffect(XVector3{0.0f, 0.0f, 0.0f}, emitter->GetEmitterName().c_str(),
                                                    GetTaskId());
        } else {
            (void)ZNSetDataString("Particle.DetailObject", emitter->GetLocation().c_str());
            (void)ZNSetDataString("Particle.Name", emitter->GetEmitterName().c_str());
            (void)ZNSetDataString("Particle.Locator", emitter->GetLocator().c_str());
            (void)ZNBroadcastMessage<IntMessage>(sEfmvNewEmitter, int32_t(emitter->GetUserId()));
        }
    } else if (EfmvIs(e, EFMV_DeleteEmitterEventContainer::StaticClass())) {
        (void)ZNBroadcastMessage<IntMessage>(
            sEfmvDeleteEmitter, int32_t(static_cast<const EFMV_DeleteEmitterEventContainer*>(e)->GetUserId()));
    } else if (EfmvIs(e, EFMV_CommentEventContainer::StaticClass())) {
        const auto* comment = static_cast<const EFMV_CommentEventContainer*>(e);
        (void)ZNSetDataString("CommentaryPanel.Comment", comment->GetComment().c_str());
        (void)ZNSetDataInt("CommentaryPanel.Delay", int32_t(comment->GetDuration()));
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvTimedText);
    } else if (EfmvIs(e, EFMV_StopEventContainer::StaticClass())) {
        // Pauses only while a briefing dialog is up, since its OK message is what lifts the pause
        // during play; without a dialog the movie would have nothing to wait for. m_PausedByStop
        // keeps a second stop from pausing again and marks the pause as this player's to lift.
        if (!m_FastForward && m_DialogOn && !m_PausedByStop) {
            m_PausedByStop = true;
            if (ZefAppBase* app = ZefAppBase::Get())
                app->Pause();
        }
    } else if (EfmvIs(e, EFMV_TriggerSoundEffectEventContainer::StaticClass())) {
        const auto* sound = static_cast<const EFMV_TriggerSoundEffectEventContainer*>(e);
        ZNGameSounds* sounds = ZNGetGameSounds(); // none while sound is off
        if (sounds == nullptr)
            return;
        const uint32_t handle = sounds->PlaySound(sound->GetEffectName().c_str());
        // A sound that does not loop is not tracked: its handle is given back at once, and 0,
        // meaning no handle, is left alone.
        if (!sound->GetLooping()) {
            if (handle != 0)
                sounds->ReleaseSound(handle);
            return;
        }
        // One loop is held at a time. The new one is requested first, then the old handle is
        // released; if the new sound gave 0, no loop is held from here on.
        if (m_LoopingSound != 0)
            sounds->ReleaseSound(m_LoopingSound);
        m_LoopingSound = handle;
    } else if (EfmvIs(e, EFMV_AnimateDetailEventContainer::StaticClass())) {
        const auto* detail = static_cast<const EFMV_AnimateDetailEventContainer*>(e);
        (void)ZNSetDataString("Detail.AnimName", detail->GetAnimName().c_str());
        EfmvBroadcastText(sEfmvDetailAnim, detail->GetFourCC());
    } else if (EfmvIs(e, EFMV_CreateExplosionEventContainer::StaticClass())) {
        const auto* blast = static_cast<const EFMV_CreateExplosionEventContainer*>(e);
        (void)ZNSetDataString("Explosion.DetailObject", blast->GetLocation().c_str());
        (void)ZNSetDataFloat("Explosion.GribDamageMagnitude", blast->GetGribDamageMagnitude());
        (void)ZNSetDataFloat("Explosion.ImpulseMagnitude", blast->GetImpulseMagnitude());
        (void)ZNSetDataFloat("Explosion.GribDamageRadius", blast->GetGribDamageRadius());
        (void)ZNSetDataFloat("Explosion.LandDamageRadius", blast->GetLandDamageRadius());
        (void)ZNSetDataFloat("Explosion.ImpulseRadius", blast->GetImpulseRadius());
        (void)ZNSetDataString("Explosion.ParticleEffect", blast->GetParticleEffect().c_str());
        (void)ZNSetDataFloat("Explosion.ImpulseOffset", blast->GetImpulseOffset());
        // The rules build the explosion from these values (a value that is not finite reads as 0).
        (void)ZNBroadcastMessage<TaskMessage>(sEfmvExplosion);
    } else if (EfmvIs(e, EFMV_RaiseWaterEventContainer::StaticClass())) {
        // The delta is added to the present level, so repeated events add up: two of 5 on a level
        // of 10 give 20. When the level cannot be read nothing is written, rather than counting
        // from 0.
        float level = 0.0f;
        if (ZefSucceeded(ZNGetDataFloat("Water.Level", &level)))
            (void)ZNSetDataFloat("Water.Level",
                                 level + float(static_cast<const EFMV_RaiseWaterEventContainer*>(e)->GetDelta()));
    } else if (EfmvIs(e, EFMV_SetPointLightColorEventContainer::StaticClass())) {
        const auto* light = static_cast<const EFMV_SetPointLightColorEventContainer*>(e);
        (void)ZNSetDataInt("Point.Red", light->GetRed());
        (void)ZNSetDataInt("Point.Green", light->GetGreen());
        (void)ZNSetDataInt("Point.Blue", light->GetBlue());
        EfmvBroadcastText(sEfmvPointLight, light->GetCode());
    } else if (EfmvIs(e, EFMV_DeleteLandframeEventContainer::StaticClass())) {
        EfmvBroadcastText(sEfmvClearCoded, static_cast<const EFMV_DeleteLandframeEventContainer*>(e)->GetCode());
    } else if (EfmvIs(e, EFMV_CreateZNBriefingBoxEventContainer::StaticClass())) {
        const auto* box = static_cast<const EFMV_CreateZNBriefingBoxEventContainer*>(e);
        // Stays an empty string when the lookup fails. The text and the image are stored before
        // the pop-up message, which itself carries only the box's type.
        const char* text = "";
        (void)ZNGetDataString(box->GetTextId().c_str(), &text); // no such text: an empty box
        (void)ZNSetDataString("ZND.BriefingText", text);
        (void)ZNSetDataString("ZND.BriefingImage", box->GetImage().c_str());
        EfmvBroadcastText(sEfmvPopUp, box->GetType());
    }
}

// Runs on the clean-up message, also when Start found no movie, so each part checks whether there
// is anything to give back. Members are reset as they are released, which leaves the destructor
// nothing to release twice.
void EFMVMovieLogicEntity::CleanUp()
{
    if (sEfmvPlayer == this)
        sEfmvPlayer = nullptr;
    m_Next.clear();
    // Only a pause made by a stop event is lifted. The flag is cleared when the dialog's OK has
    // already done so, and a pause from elsewhere is not touched.
    if (m_PausedByStop) {
        m_PausedByStop = false;
        if (ZefAppBase* app = ZefAppBase::Get())
            app->Unpause();
    }
    if (m_LoopingSound != 0) {
        if (ZNGameSounds* sounds = ZNGetGameSounds())
            sounds->ReleaseSound(m_LoopingSound);
        m_LoopingSound = 0;
    }
    if (ZNCutSceneHud* hud = m_HudShown ? ZNGetCutSceneHud() : nullptr)
        hud->Hide();
    m_HudShown = false;
    if (InputTranslationService* input = EfmvInput())
        input->SetOverride(InputTranslationService::kSlotCutScene, nullptr);
    (void)ZNSetDataInt("EFMV.Active", 0);
    (void)ZNBroadcastMessage<TaskMessage>(sEfmvTerminated);
    EfmvLogError("EFMV player enables network interrupts\n");
    (void)ZNBroadcastMessage<TaskMessage>(sEfmvInterruptsOn);
    m_Activity = nullptr; // the count of moving objects may reach zero here
    // The default camera comes back only while the world's game is still running; once it is over,
    // the camera is left as the movie set it.
    if (ZNCameraDirector* cameras = ZNGetCameraDirector(); cameras != nullptr && !IsWorldGameOver())
        cameras->SetCamera("Default");
    m_Movie = nullptr;
    for (MessageInterestHolder& interest : m_Interests)
        interest = nullptr;
}

// Advance stands first in the condition so that the clock and the tracks move on while a path or a
// dialog is still open. Once all tracks have ended, the player stays until the path has reported
// its stop and the dialog its OK.
int32_t EFMVMovieLogicEntity::Update(uint32_t)
{
    // Updates may still arrive between the removal request and the clean-up; they must neither
    // fire events nor request the removal again.
    if (m_Removing)
        return kUpdateMs;
    if (Advance(false) && !m_PathRunning && !m_DialogOn) {
        m_Removing = true;
        (void)RemoveTask();
    }
    return kUpdateMs;
}

ZefResult EFMVMovieLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    const uint16_t id = message->GetId();
    // The base class must accept the initialise message before Start touches any shared state.
    // This branch returns directly, while the other messages handled below are still passed to the
    // base class afterwards.
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Start();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
    } else if (ZNIsInterestMessage(message, m_Interests[kEfmvQuit])) {
        const AppData* app = GetAppData();
        // The player's skip is ignored for an unskippable movie and when the program was started
        // as the editor. The editor's own stop, below, has neither condition.
        if (ZNDataIntOr("EFMV.Unskipable", 0) == 0 && (app == nullptr || !app->IsEditorStartup()))
            Skip();
    } else if (ZNIsInterestMessage(message, m_Interests[kEfmvEditStop])) {
        Skip();
    } else if (ZNIsInterestMessage(message, m_Interests[kEfmvDialogOn])) {
        m_DialogOn = true;
    } else if (ZNIsInterestMessage(message, m_Interests[kEfmvDialogOk])) {
        // Cleared even when nothing was paused, because Update also waits for this flag before it
        // ends the movie.
        m_DialogOn = false;
        if (m_PausedByStop) {
            m_PausedByStop = false;
            if (ZefAppBase* app = ZefAppBase::Get())
                app->Unpause();
        }
    } else if (ZNIsInterestMessage(message, m_Interests[kEfmvPathStopped])) {
        m_PathRunning = false;
    }
    return LogicEntity::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(EFMVMovieLogicEntity, LogicEntity)
