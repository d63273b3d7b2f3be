/*
 * Turns effect names into emitter tasks and keeps the weather going. The free functions at the end
 * find the live service and forward to its three creators, which check the burst limit, settle the
 * effect id, look the record up and call AddEmitter for it or for each usable entry of an effect
 * list. The emitters of one effect share its id, and deleting or suspending works by broadcasting
 * that id. The records come from the particle bank, loaded when the service starts, so effects are
 * unknown before that. Weather runs on a relayed message that RefreshWeather sends itself again
 * and again.
 */
#include "code/brantle/rules/particles/ParticleHandlerService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/world/EffectDetailsContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/rules/particles/ParticleColliderForm.h"
#include "code/brantle/rules/particles/ParticleEmitter.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/object/ZefCore.h"

#include <cmath>
#include <cstring>
#include <string>

ZEF_IMPLEMENT_CLASS(ParticleHandlerService, Service)

namespace {

constexpr ZefGuid kSnowEmitterGuid = ZefMakeGuid("{000fff3d-d5dd-4ef6-9b91-c9241311f2a4}");
// The same id as in the class declaration of ParticleEmitterLogicEntity: if one changes, the other
// must follow, or AddEmitter no longer finds the class.
constexpr ZefGuid kLogicEmitterGuid = ZefMakeGuid("{1f07296a-22f4-4e99-aae7-695029944e91}");
constexpr ZefGuid kEffectEmitterGuid = ZefMakeGuid("{1e499c81-34d3-4ae9-9035-0f045842495f}");

// Set by the constructor and again at kMsgInitialise, since clean-up clears it. While it is null
// the free functions create, send and change nothing.
ParticleHandlerService* s_LiveParticleHandler = nullptr;
// Ids handed out when the caller gives none; never reset.
ParticleEffectId s_NextParticleEffectId = 0;

// ParticleEmitterLogicEntity registers for the "Particle.DelLogicalEmitter" names instead, so a
// delete sent through these handles does not match its interests.
MessageNameHandle s_DelGraphical("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);
MessageNameHandle s_DelGraphicalImm("Particle.DelGraphicalEmitterImm", MessageNameHandle::kStatic);
MessageNameHandle s_SuspendGraphical("Particle.SspndGraphicalEmitter", MessageNameHandle::kStatic);
MessageNameHandle s_ResumeGraphical("Particle.ResumeGraphicalEmitter", MessageNameHandle::kStatic);
MessageNameHandle s_WeatherTimer("Particle.WeatherTimer", MessageNameHandle::kStatic);

// Stands in for a name that does not begin with "ZN"; it is set after that test and so is not
// subject to it.
const char* const kPlaceholderEffect = "XXX_PlaceholderPP";

// The clock for both the burst limit and the delivery of the weather timer; 0 without a task
// manager.
uint32_t ParticleLogicNow()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

void ParticleUnknownEffect(const char* name)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogWarning) << "Unable to find particle effect : " << name << "\n";
}

// Returns a record of whatever class the name has, so callers must cast and test it. A record that
// is no emitter, such as an effect list, hands null to ParticleTakeColliderForm.
XContainer* ParticleFindRecord(const char* name)
{
    XContainer* record = nullptr;
    if (name == nullptr || ZefFailed(ZNGetDataContainer(name, &record)))
        return nullptr;
    ParticleTakeColliderForm(dynamic_cast<ParticleEmitterContainer*>(record));
    return record;
}

// A bank into the particle section: the XML form first, then the binary one.
ZefResult ParticleLoadBank(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return E_INVALIDARG;
    // The ending is added only when the name has no dot at all: "Foo" is tried as "Foo.xml" and
    // then "Foo.zef", while "Foo.xml" is tried under that same name both times. The caller gets
    // the result of the second try when the first fails.
    std::string xml = name;
    if (std::strchr(name, '.') == nullptr)
        xml += ".xml";
    if (ZefSucceeded(ZNLoadDataBank(xml.c_str(), kDB_PartTwk, 0x40)))
        return S_OK;
    std::string binary = name;
    if (std::strchr(name, '.') == nullptr)
        binary += ".zef";
    return ZNLoadDataBank(binary.c_str(), kDB_PartTwk, 0x20);
}

// Follows lists, expire effects and particle effects until one emitter with a collision frequency
// is found. The depth limit ends effects that name each other in a circle. Empty, unknown and too
// deeply nested names count as having no collider.
bool ParticleHasColliderAt(const char* name, uint32_t depth)
{
    if (depth > ParticleHandlerService::kMaxEffectDepth || name == nullptr || name[0] == '\0')
        return false;
    XContainer* record = ParticleFindRecord(name);
    if (auto* list = dynamic_cast<EffectDetailsContainer*>(record)) {
        for (uint32_t i = 0; i < list->m_EffectNames.GetCount(); ++i)
            if (ParticleHasColliderAt(list->m_EffectNames[i].c_str(), depth + 1))
                return true;
        return false;
    }
    auto* emitter = dynamic_cast<ParticleEmitterContainer*>(record);
    if (emitter == nullptr)
        return false;
    return emitter->m_ParticleCollisionFreq != 0 ||
           ParticleHasColliderAt(emitter->m_EmitterParticleExpireFX.c_str(), depth + 1) ||
           ParticleHasColliderAt(emitter->m_EmitterParticleFX.c_str(), depth + 1);
}

// A weather value the banks keep as a whole number or as a float (a percentage, milliseconds).
uint32_t ParticleWeatherValue(const char* name, uint32_t fallback)
{
    // The float form is tried first and loses its fraction: 12.7 gives 12. The negated comparison
    // also sends a value that is not a number to 0, and values from 4.0e9 on become the largest
    // whole number, because converting a float beyond the target's range is undefined.
    float value = 0.0f;
    if (ZefSucceeded(ZNGetDataFloat(name, &value))) {
        if (!(value > 0.0f))
            return 0;
        return value < 4.0e9f ? uint32_t(value) : 0xFFFFFFFFu;
    }
    return uint32_t(ZNDataWholeOr(name, int32_t(fallback)));
}

} // namespace

ParticleHandlerService::ParticleHandlerService()
{
    s_LiveParticleHandler = this;
}

// Both pointers are cleared only if they still point here, so that destroying an old service does
// not cut off a newer one.
ParticleHandlerService::~ParticleHandlerService()
{
    if (s_LiveParticleHandler == this)
        s_LiveParticleHandler = nullptr;
    if (ZNGetParticleEffects() == &m_Seam)
        ZNSetParticleEffects(nullptr);
}

ParticleHandlerService* ParticleHandlerService::Get()
{
    return s_LiveParticleHandler;
}

// The count falls back to 0 only after a pause of more than kBurstPauseMs since the last accepted
// creation. Refused requests do not move that time, so a caller that keeps asking cannot hold the
// limit in place.
int32_t ParticleHandlerService::Update(uint32_t timeMs)
{
    if (m_BurstCount != 0 && timeMs > m_LastCreationTime + kBurstPauseMs)
        m_BurstCount = 0;
    return kTaskEveryFrame;
}

// Initialise and clean-up return at once; the interest messages go on to Service after they have
// been handled here.
ZefResult ParticleHandlerService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        // A service that was cleaned up and is initialised again has lost this pointer, so the
        // constructor's assignment alone is not enough.
        s_LiveParticleHandler = this;
        // An unknown name is logged by the registration; the service runs without that message.
        (void)ZNRegisterInterest(this, "Particle.ReloadData", &m_ReloadData);
        (void)ZNRegisterInterest(this, "Particle.NewEmitter", &m_NewEmitter);
        (void)ZNRegisterInterest(this, "Particle.NewUserIdEmitter", &m_NewUserIdEmitter);
        (void)ZNRegisterInterest(this, "Particle.SetOverrides", &m_SetOverrides);
        (void)ZNRegisterInterest(this, "GameLogic.GameLoadComplete", &m_GameLoadComplete);
        (void)ZNRegisterInterest(this, "Particle.WeatherTimer", &m_WeatherTimerMessage);
        // Missing values leave their holders empty: the readers then use their fallbacks.
        (void)ZNGetDataResource("Particle.Handle", &m_Handle);
        (void)ZNGetDataResource("Particle.DetailObject", &m_DetailObject);
        (void)ZNGetDataResource("Particle.Name", &m_EffectName);
        (void)ZNGetDataResource("Particle.Locator", &m_Locator);
        (void)ZNGetDataResource("Wind.Direction", &m_WindDirection);
        (void)ZNGetDataResource("Wind.Speed", &m_WindSpeed);
        (void)ZNGetDataResource("Wind.Mode", &m_WindMode);
        if (AppData* app = GetAppData(); app != nullptr && app->IsEditorStartup())
            (void)ZNSetDataFloat("Wind.Speed", 0.0001f); // the editor's banks may lack the value
        // The start-up leaves the particle bank to the particles: the match set-up (and the menu's)
        // loads it here, where the service that reads it starts.
        (void)LoadParticleData(); // a missing bank: every effect is unknown and logged as such
        // Put in place last, so that users of the seam meet a service whose bank load has already
        // been tried.
        ZNSetParticleEffects(&m_Seam);
        return S_OK;
    }
    // The base's result is dropped and S_OK returned, since the rest of the clean-up runs either
    // way. The weather emitter is told to go and its pending timer is cancelled, so that neither
    // outlasts the service; both fields return to 0, which means none.
    if (id == kMsgCleanUp) {
        const ZefResult result = Service::HandleMessage(message);
        if (m_WeatherEffect != 0)
            (void)ZNBroadcastMessage<IntMessage>(s_DelGraphical, m_WeatherEffect);
        if (m_WeatherTimer != 0 && m_WeatherTimer != 0xFFFF)
            if (XMessageRelayService* relay = XMessageRelayService::Get())
                (void)relay->CancelMessage(m_WeatherTimer); // delivered already: nothing to cancel
        m_WeatherEffect = 0;
        m_WeatherTimer = 0;
        if (s_LiveParticleHandler == this)
            s_LiveParticleHandler = nullptr;
        if (ZNGetParticleEffects() == &m_Seam)
            ZNSetParticleEffects(nullptr);
        (void)result;
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ReloadData)) {
        (void)LoadParticleData(); // a missing bank leaves the data there is
    } else if (ZNIsInterestMessage(message, m_SetOverrides)) {
        // Only a text message names a file: a number is no pointer.
        if (const char* name = ZefMessageText(message))
            (void)ParticleLoadBank(name); // a missing override changes nothing
    } else if (ZNIsInterestMessage(message, m_NewEmitter)) {
        // With -1 TakeId hands out a fresh id. The other message brings an id chosen by its
        // sender.
        PlaceEditorEmitter(-1);
    } else if (ZNIsInterestMessage(message, m_NewUserIdEmitter)) {
        if (const auto* value = ZefMessageAs<IntMessage>(message))
            PlaceEditorEmitter(value->GetValue());
    } else if (ZNIsInterestMessage(message, m_GameLoadComplete) ||
               ZNIsInterestMessage(message, m_WeatherTimerMessage)) {
        // A loaded game and the timer take the same path: each draws the weather anew and sets the
        // next timer.
        RefreshWeather();
    }
    return Service::HandleMessage(message);
}

// Called first by all three creators, so a refused request uses up no id. A request counts even
// when its effect turns out to be unknown, and one whole effect list counts once, apart from the
// lists nested in it.
bool ParticleHandlerService::AcceptCreation()
{
    if (m_BurstCount >= kBurstLimit)
        return false;
    m_LastCreationTime = ParticleLogicNow();
    ++m_BurstCount;
    return true;
}

// An id of 1 or more is kept, which lets a nested list join the effect that contains it; 0 and -1
// both ask for a new one.
ParticleEffectId ParticleHandlerService::TakeId(ParticleEffectId id)
{
    if (id >= 1)
        return id;
    // Past the largest id the counter starts again at 1: 0 stays "none".
    s_NextParticleEffectId = s_NextParticleEffectId >= 0x7FFFFFFF ? 1 : s_NextParticleEffectId + 1;
    return s_NextParticleEffectId;
}

// Builds one emitter and adds it to the task tree. Everything the emitter needs is set before
// AddTask, because its start reads those settings when kMsgInitialise arrives. A list record fails
// the cast and gives false.
bool ParticleHandlerService::AddEmitter(const char* name, bool weatherAllowed, uint32_t flags, const XVector3& position,
                                        float offset, ParticleEffectId id, TaskId follow, int32_t particle,
                                        XGraphicalInstanceCore* instance, const char* locator)
{
    auto* data = dynamic_cast<ParticleEmitterContainer*>(ParticleFindRecord(name));
    TaskManager* tasks = ZefGetTaskManager();
    if (data == nullptr || tasks == nullptr)
        return false;
    const ZefGuid* guid = &kEffectEmitterGuid;
    // Weather comes before collision: a snow or rain record is a weather emitter here even if it
    // has a collision frequency. Only CreateAtPosition allows this; at a locator or on a particle
    // the same record becomes a logic or a drawn emitter.
    if (weatherAllowed && (data->m_EmitterType == kSnow || data->m_EmitterType == kRain))
        guid = &kSnowEmitterGuid;
    else if (data->m_ParticleCollisionFreq != 0)
        guid = &kLogicEmitterGuid;
    // A program without a display registers no drawn emitter: look the class up first, so its
    // absence is not reported as a failure to create one.
    ZefCore* core = ZefGetCore();
    const bool registered = core != nullptr && core->FindClass(*guid) != nullptr;
    // A new object starts unowned: the holder takes the first reference.
    ZefPtr<ZefObjectBase> object(registered ? ZefCreateInstance(*guid) : nullptr);
    // The emitter is a task and a ParticleEmitter through two separate base classes, so each side
    // is reached with its own dynamic_cast, and a class lacking either one is refused.
    auto* task = dynamic_cast<BaseTask*>(object.Get());
    auto* emitter = dynamic_cast<ParticleEmitter*>(object.Get());
    if (task == nullptr || emitter == nullptr) {
        // A program without a display has only the emitters that act on the match: the drawn
        // effects and the weather are left out without a word.
        if (guid == &kLogicEmitterGuid)
            *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
                << "ParticleHandlerService: no emitter class for " << name << "\n";
        return false;
    }
    emitter->SetName(name);
    emitter->SetPosition(position);
    emitter->SetEffectId(id);
    emitter->AddFlags(flags);
    emitter->SetForwardOffset(offset);
    if (instance != nullptr) {
        // The base version returns false, as for the logic emitter, which does not override it;
        // such an emitter follows the owner task instead of the locator.
        if (!emitter->AttachToLocator(instance, locator, flags))
            emitter->SetFollow(follow, 0);
    } else if (follow != kNoTask) {
        emitter->SetFollow(follow, particle);
    }
    // The creators ignore this result, so a returned id can stand for fewer emitters than the list
    // names, or for none.
    return tasks->AddTask(task, GetTaskId()) != kNoTask;
}

// The only creator that replaces names, allows weather emitters and goes into nested lists. The
// result is 0 when the burst limit is reached or the record is unknown; otherwise it is the id
// shared by all emitters made here.
ParticleEffectId ParticleHandlerService::CreateAtPosition(const XVector3* position, const char* effect, uint32_t flags,
                                                          float forwardOffset, ParticleEffectId id)
{
    if (!AcceptCreation())
        return 0;
    // "ZNP_RainFall" passes; any other prefix, or null, shows the placeholder. Nested lists come
    // through here again, while the names of single emitters in a list are used as they are.
    if (effect == nullptr || std::strncmp(effect, "ZN", 2) != 0)
        effect = kPlaceholderEffect;
    const ParticleEffectId taken = TakeId(id);
    XContainer* record = ParticleFindRecord(effect);
    if (record == nullptr) {
        ParticleUnknownEffect(effect);
        return 0;
    }
    const XVector3 at = position != nullptr ? *position : XVector3{};
    // Copied: a nested creation may reload nothing, but the list must outlive the loop.
    ZefPtr<XContainer> held(record);
    auto* list = dynamic_cast<EffectDetailsContainer*>(record);
    // A single emitter is treated as a list of one, so one loop serves both cases.
    // kMaxEmittersPerEffect cuts longer lists short.
    const uint32_t count = list != nullptr ? list->m_EffectNames.GetCount() : 1u;
    for (uint32_t i = 0; i < count && i < kMaxEmittersPerEffect; ++i) {
        const XString name = list != nullptr ? list->m_EffectNames[i] : XString(effect);
        XContainer* entry = list != nullptr ? ParticleFindRecord(name.c_str()) : record;
        // One unknown entry is logged and skipped; the rest of the list is still created.
        if (entry == nullptr) {
            ParticleUnknownEffect(name.c_str());
            continue;
        }
        if (dynamic_cast<EffectDetailsContainer*>(entry) != nullptr) {
            // Counts towards the burst, which also ends a list that names itself.
            (void)CreateAtPosition(&at, name.c_str(), flags, forwardOffset, taken);
            continue;
        }
        (void)AddEmitter(name.c_str(), true, flags, at, forwardOffset, taken, kNoTask, 0, nullptr, nullptr);
    }
    return taken;
}

// Position and offset are passed as zero, because the place comes from the locator or the owner. A
// null or unknown effect gives 0 without a log line, unlike CreateAtPosition, but the id counter
// has already moved on.
ParticleEffectId ParticleHandlerService::CreateAtLocator(XGraphicalInstanceCore* instance, const char* locator,
                                                         const char* effect, TaskId owner, uint32_t flags,
                                                         ParticleEffectId id)
{
    if (!AcceptCreation())
        return 0;
    const ParticleEffectId taken = TakeId(id);
    XContainer* record = ParticleFindRecord(effect);
    if (record == nullptr || instance == nullptr)
        return 0;
    ZefPtr<XContainer> held(record);
    auto* list = dynamic_cast<EffectDetailsContainer*>(record);
    const uint32_t count = list != nullptr ? list->m_EffectNames.GetCount() : 1u;
    for (uint32_t i = 0; i < count && i < kMaxEmittersPerEffect; ++i) {
        const XString name = list != nullptr ? list->m_EffectNames[i] : XString(effect);
        // Only emitter records here: a nested list is passed over.
        if (dynamic_cast<ParticleEmitterContainer*>(ParticleFindRecord(name.c_str())) == nullptr) {
            ParticleUnknownEffect(name.c_str());
            continue;
        }
        (void)AddEmitter(name.c_str(), false, flags, XVector3{}, 0.0f, taken, owner, 0, instance,
                         locator != nullptr ? locator : "");
    }
    return taken;
}

// All emitters of the effect get the same owner and particle number, so a list stays together on
// one particle. With kNoTask as owner nothing is followed, and the position, or the origin when it
// is null, is where they stay.
ParticleEffectId ParticleHandlerService::CreateOnParticle(TaskId owner, int32_t particle, const char* effect,
                                                          const XVector3* position, uint32_t flags, ParticleEffectId id)
{
    if (!AcceptCreation())
        return 0;
    const ParticleEffectId taken = TakeId(id);
    XContainer* record = ParticleFindRecord(effect);
    if (record == nullptr)
        return 0;
    ZefPtr<XContainer> held(record);
    auto* list = dynamic_cast<EffectDetailsContainer*>(record);
    const uint32_t count = list != nullptr ? list->m_EffectNames.GetCount() : 1u;
    const XVector3 at = position != nullptr ? *position : XVector3{};
    for (uint32_t i = 0; i < count && i < kMaxEmittersPerEffect; ++i) {
        const XString name = list != nullptr ? list->m_EffectNames[i] : XString(effect);
        if (dynamic_cast<ParticleEmitterContainer*>(ParticleFindRecord(name.c_str())) == nullptr) {
            ParticleUnknownEffect(name.c_str());
            continue;
        }
        (void)AddEmitter(name.c_str(), false, flags, at, 0.0f, taken, owner, particle, nullptr, nullptr);
    }
    return taken;
}

// Places the effect named in the editor's data values on the first land detail with the wanted
// name, looking through the frames in order. If no detail has that name, nothing is created and no
// value changes.
void ParticleHandlerService::PlaceEditorEmitter(ParticleEffectId id)
{
    const char* detailName = nullptr;
    const char* effectText = nullptr;
    const char* locatorText = nullptr;
    if (ZefFailed(ZNGetDataString("Particle.DetailObject", &detailName)) ||
        ZefFailed(ZNGetDataString("Particle.Name", &effectText)))
        return; // banks without the editor's values place nothing
    // Copied: the texts live in the values, which the placement below may change.
    const std::string detail = detailName;
    const std::string effectName = effectText;
    std::string locatorName;
    if (ZefSucceeded(ZNGetDataString("Particle.Locator", &locatorText)) && locatorText != nullptr)
        locatorName = locatorText;
    detailName = detail.c_str();
    const char* effect = effectName.c_str();
    const char* locator = locatorName.c_str();
    LandDetail* found = nullptr;
    const uint32_t frames = GetLandFrameCount();
    for (uint32_t f = 0; f < frames && found == nullptr; ++f) {
        LandFramePseudoEntity* frame = GetLandFrame(f);
        if (frame == nullptr)
            continue;
        for (const auto& detail : frame->GetDetails())
            if (detail && std::strcmp(detail->GetName().c_str(), detailName) == 0) {
                found = detail.get();
                break;
            }
    }
    if (found == nullptr)
        return;
    // The locator counts for one placement: it is emptied even if the detail has no instance, so
    // the next request goes to the detail's position unless a locator is set again. This path
    // always takes a new id and writes neither the detail's emitter nor the handle.
    if (locator != nullptr && locator[0] != '\0') {
        if (found->GetInstance() != 0)
            (void)CreateAtLocator(reinterpret_cast<XGraphicalInstanceCore*>(found->GetInstance()), locator, effect,
                                  kNoTask, 0x1010, -1);
        (void)ZNSetDataString("Particle.Locator", "");
        return;
    }
    // The delete carries an id the new effect may share: it goes out before the creation.
    if (id != -1)
        found->SetEmitter(0);
    const XVector3 at = found->GetPosition();
    const ParticleEffectId made = CreateAtPosition(&at, effect, 0, 0.0f, id);
    // The detail and the "Particle.Handle" value both get the new id, or 0 if the creation failed.
    // The handle is skipped when the banks lack the value.
    found->SetEmitter(uint32_t(made));
    if (m_Handle)
        (void)m_Handle->SetInt(&made);
}

// Decides whether the weather starts, stops or stays, then sets the timer for the next decision.
// Snow is considered only when the rain chance is 0, so the two never compete in one draw.
void ParticleHandlerService::RefreshWeather()
{
    // Missing chances mean no weather; a missing refresh time a refresh a minute.
    uint32_t chance = ParticleWeatherValue("Particle.Rain.Prob", 0);
    const char* effect = "ZNP_RainFall";
    if (chance == 0) {
        chance = ParticleWeatherValue("Particle.Snow.Prob", 0);
        effect = "ZNP_SnowFall";
    }
    if (chance > 100)
        chance = 100;
    // Every machine draws the same at the same logical time, yet the match's generator is not
    // advanced: a match without a display has no weather, and must play the same.
    ZefRandom draw;
    // The local generator only copies the state. Two refreshes with no logic draw between them
    // therefore get the same number.
    draw.Seed(ZefGetLogicRandom().GetState());
    const uint32_t r = (draw.Next() >> 16) % 100u;
    // r runs from 0 to 99. With a chance of 30, weather starts at 0 to 29 and running weather
    // stops at 31 to 99; exactly 30 changes nothing. At 100 it starts at the first draw and is
    // never stopped by a later one.
    if (m_WeatherEffect == 0) {
        if (r < chance) {
            const XVector3 origin{};
            m_WeatherEffect = CreateAtPosition(&origin, effect, 0, 0.0f, -1);
            ApplyWeatherSlipperiness(true);
        }
    } else if (r > chance) {
        (void)ZNBroadcastMessage<IntMessage>(s_DelGraphical, m_WeatherEffect);
        m_WeatherEffect = 0;
        ApplyWeatherSlipperiness(false);
    }
    const uint32_t refresh = ParticleWeatherValue("Particle.Weather.RefreshFreq", 60000);
    XMessageRelayService* relay = XMessageRelayService::Get();
    const int16_t timer = s_WeatherTimer.GetId(true);
    // A refresh out of turn (a load, another sender) replaces the pending one: one chain only.
    if (relay != nullptr && m_WeatherTimer != 0 && m_WeatherTimer != 0xFFFF)
        (void)relay->CancelMessage(m_WeatherTimer); // delivered already: nothing to cancel
    // Cleared before the early return, so that no handle of a cancelled or delivered message stays
    // behind for a later cancel.
    m_WeatherTimer = 0;
    if (relay == nullptr || timer == -1)
        return;
    if (TaskMessage* record = ZefNewMessage<TaskMessage>(uint16_t(timer))) {
        // The relay is given a point in logic time, not a delay: at 5000 with a refresh of 60000
        // the message is due at 65000.
        const int32_t handle = relay->RelayMessage(record, ParticleLogicNow() + refresh);
        // A handle of 0 or less is stored as 0, the mark for no pending timer.
        m_WeatherTimer = handle > 0 ? handle : 0;
    }
}

// The seam offers callers the service without its flags and ids: it passes no flags, no offset and
// -1 for a new id, and leaves the task unused.
uint32_t ParticleHandlerService::Seam::CreateParticleEffect(const XVector3& position, const char* effect, TaskId)
{
    return uint32_t(::CreateParticleEffect(&position, effect, 0, 0.0f, -1));
}

// Asks for kPEF_FollowLocator, so an emitter that can sit on a locator is told to follow it.
uint32_t ParticleHandlerService::Seam::CreateParticleEffectAt(XGraphicalInstanceCore* instance, const char* locator,
                                                              const char* effect, TaskId owner)
{
    return uint32_t(::CreateParticleEffectAtLocator(instance, locator, effect, owner, kPEF_FollowLocator, -1));
}

void ParticleHandlerService::Seam::SuspendParticleEffect(uint32_t effect, bool suspended)
{
    // 0 would address every emitter: the seam's callers mean "no effect" by it.
    if (effect != 0)
        ::SuspendParticleEffect(ParticleEffectId(effect), suspended);
}

void ParticleHandlerService::Seam::DeleteParticleEffect(uint32_t effect)
{
    // Held back for 0 as in SuspendParticleEffect above. The delete is the plain one, not the
    // immediate one.
    if (effect != 0)
        ::DeleteParticleEffect(ParticleEffectId(effect), false);
}

// This and the two creators below return 0 without a live service, the same result as a refused
// creation, so callers need only one test.
ParticleEffectId CreateParticleEffect(const XVector3* position, const char* effect, uint32_t flags, float forwardOffset,
                                      ParticleEffectId id)
{
    ParticleHandlerService* service = ParticleHandlerService::Get();
    return service != nullptr ? service->CreateAtPosition(position, effect, flags, forwardOffset, id) : 0;
}

ParticleEffectId CreateParticleEffectAtLocator(XGraphicalInstanceCore* instance, const char* locator,
                                               const char* effect, TaskId owner, uint32_t flags, ParticleEffectId id)
{
    ParticleHandlerService* service = ParticleHandlerService::Get();
    return service != nullptr ? service->CreateAtLocator(instance, locator, effect, owner, flags, id) : 0;
}

ParticleEffectId CreateParticleEffectOnParticle(TaskId owner, int32_t particle, const char* effect,
                                                const XVector3* position, uint32_t flags, ParticleEffectId id)
{
    ParticleHandlerService* service = ParticleHandlerService::Get();
    return service != nullptr ? service->CreateOnParticle(owner, particle, effect, position, flags, id) : 0;
}

// The id goes out as it is, 0 included; only the seam filters that value. Nothing reports whether
// an emitter answered.
void DeleteParticleEffect(ParticleEffectId id, bool immediate)
{
    if (ParticleHandlerService::Get() == nullptr)
        return;
    (void)ZNBroadcastMessage<IntMessage>(immediate ? s_DelGraphicalImm : s_DelGraphical, id);
}

// Suspend and resume are two separate messages with the same id, so a resume must use the id that
// the creation returned.
void SuspendParticleEffect(ParticleEffectId id, bool suspend)
{
    if (ParticleHandlerService::Get() == nullptr)
        return;
    (void)ZNBroadcastMessage<IntMessage>(suspend ? s_SuspendGraphical : s_ResumeGraphical, id);
}

bool ParticleEffectHasCollider(const char* effect)
{
    return ParticleHandlerService::Get() != nullptr && ParticleHasColliderAt(effect, 0);
}

// Leaves out untouched without a service and for a mode other than 0 or 1, so callers must give it
// a value beforehand. Missing values count as 0, which makes the wind zero.
void GetWindVector(XVector3* out)
{
    if (ParticleHandlerService::Get() == nullptr || out == nullptr)
        return;
    const float direction = ZNDataFloatOr("Wind.Direction", 0.0f);
    const float speed = ZNDataFloatOr("Wind.Speed", 0.0f);
    const int32_t mode = ZNDataIntOr("Wind.Mode", 0);
    float scale = 0.0f;
    // Mode 0 uses the speed as it is, mode 1 its square: a speed of 3 blows with 3 or with 9.
    if (mode == 0)
        scale = speed;
    else if (mode == 1)
        scale = speed * speed;
    else
        return;
    float sine = 0.0f;
    float cosine = 1.0f;
    ZefDetSinCos(direction, sine, cosine);
    // The wind is level, in the x and z plane; a direction of 0 blows along positive x.
    const XVector3 wind{scale * cosine, 0.0f, scale * sine};
    // A wind that is no number (hostile data) blows nothing.
    if (std::isfinite(wind.x) && std::isfinite(wind.z))
        *out = wind;
    else
        *out = XVector3{};
}

// Works from the default values and not from the current ones, so repeated calls do not add up,
// and switching off simply writes the defaults back.
void ApplyWeatherSlipperiness(bool on)
{
    if (ParticleHandlerService::Get() == nullptr)
        return;
    XContainer* record = nullptr;
    auto* pot =
        ZefSucceeded(ZNGetDataContainer("GribPot", &record)) ? dynamic_cast<GribPotContainer*>(record) : nullptr;
    if (pot != nullptr && (pot->m_StickyMode || pot->m_SlippyMode))
        return; // those modes own both values
    float bounce = 0.0f;
    float slide = 0.0f;
    if (ZefFailed(ZNGetDataFloat("Grib.BounceMultiplierDefault", &bounce)) ||
        ZefFailed(ZNGetDataFloat("Grib.SlideStopVelDefault", &slide)))
        return; // banks without the defaults: the ground stays as it is
    // With a scale of 2, a bounce of 0.8 becomes 0.4 and a slide stop of 0.1 becomes 0.2. A scale
    // of 0 is left out because of the division, and one that is not finite would spoil both
    // values; the defaults are then written unchanged.
    if (on && pot != nullptr && pot->m_SlippyModeScale != 0.0f && std::isfinite(pot->m_SlippyModeScale)) {
        bounce /= pot->m_SlippyModeScale;
        slide *= pot->m_SlippyModeScale;
    }
    (void)ZNSetDataFloat("Grib.BounceMultiplier", bounce);
    (void)ZNSetDataFloat("Grib.SlideStopVel", slide);
}

// Loads the main bank first and the override file after it, so the overrides land on top. The
// override is tried even if the main bank failed, but the result speaks for the main bank alone.
ZefResult LoadParticleData()
{
    const ZefResult result = ParticleLoadBank(ZNGetDataBankName(kDB_PartTwk));
    const char* overrides = nullptr;
    if (ZefSucceeded(ZNGetDataString("Particle.OverrideFile", &overrides)) && overrides != nullptr &&
        overrides[0] != '\0')
        (void)ParticleLoadBank(overrides); // a missing override changes nothing
    return result;
}
