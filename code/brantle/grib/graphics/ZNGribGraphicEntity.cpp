/*
 * Draws one Grib: each frame it turns the match data of the Grib's slot into clip poses, a
 * heading, a place, a tint, shadows and ripples. Animation events are queued by number; Update
 * drains the queue into one animation state, and that state's method poses the clips and runs the
 * face rig. Looks and acting pass through two actor records in the scene manager, one for the Grib
 * and one for a point it looks at. One graphic at a time is active, and the free functions near
 * the end act on it. Binding must follow initialising, which replaces the rig.
 */
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNCameraPosition.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/graphics/GribLabel.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ZEF_IMPLEMENT_CLASS(ZNGribGraphicEntity, Entity)

ZNGribGraphicEntity* ZNGribGraphicEntity::sActive = nullptr;

namespace {

constexpr float kGribGraphicEntityPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kGribGraphicEntityHalfPi = 1.5707964f;
// Thirty seconds without a call of ClearIdle make the actor idle.
constexpr int32_t kIdleMilliseconds = 30000;
constexpr float kCameraHideDistanceSquared = 100.0f; // within 10 units
constexpr int32_t kActingBlastSplat = 5;
constexpr int32_t kActingFallSplat = 6;
constexpr int32_t kActingDeath = 14;
constexpr int32_t kActingStartTurn = 23;
constexpr int32_t kActingBlasted = 26;
constexpr int32_t kActingTargeted = 32;
constexpr int32_t kActingPoisoned = 33;
constexpr float kInterruptedSceneBlend = 200.0f;

// The order must match the clip numbers used as indices into m_Anims. The assertion in
// LookUpAnimations compares only the count, so two swapped names would compile and pose the wrong
// clips.
const char* const kAnimNames[] = {
    "Walk",
    "WalkTail",
    "Jump",
    "Backflip",
    "Fwdflip",
    "Jump_Start",
    "AT_FB",
    "AT_LR",
    "Fall",
    "Land",
    "Vault",
    "TailAngle",
    "TailLag",
    "TipAngle",
    "HopLeft",
    "HopRight",
    "Skid",
    "Blastflight2",
    "Blastflight3",
    "Blastflight4",
    "Blastflight5",
    "RecoverFront1",
    "RecoverBurried1",
    "RecoverBack1",
    "RecoverBack2",
    "SkidArms",
    "Death",
    "FallDrown",
    "FP",
    "FPX",
    "FPY",
    "FPZ",
};

// Plain pointers that own nothing: BindToGrib fills an entry, and ReleaseGraphic empties it while
// it still names that graphic.
ZNGribGraphicEntity* sBySlot[kGribSlotCount] = {};
bool sAccessoryHandlerRunning = false;
// The Grib whose tail finds the ground this frame: the turn passes on every frame, whether or not
// a Grib holds that slot, so that every Grib has its turn however few there are.
int32_t sTailTurn = kGribSlotCount - 1;
// The time of the frame that last passed the tail turn on, so that the first graphic updated in a
// frame moves it and the others leave it alone.
uint32_t sTailTurnFrame = 0;

MessageNameHandle sActiveGribShow("ActiveGrib.Show", MessageNameHandle::kStatic);
MessageNameHandle sHeldAccessoryHide("HeldAccessory.Hide", MessageNameHandle::kStatic);
MessageNameHandle sActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

// Gives the same direction as an angle within half a turn of zero: 7.0 becomes about 0.717 by
// fmod, and 4.0 becomes about -2.283 by the subtraction.
float WrapAngle(float a)
{
    // (-pi, pi]; fmod returns a within a turn unchanged, so it is only needed beyond one.
    if (!(std::fabs(a) < kTwoPi))
        a = std::fmod(a, kTwoPi);
    // fmod leaves less than a full turn to either side, so one correction is enough.
    if (a > kGribGraphicEntityPi)
        a -= kTwoPi;
    else if (a <= -kGribGraphicEntityPi)
        a += kTwoPi;
    return a;
}

// value moves toward (value x w1 + target x w2) / (w1 + w2), by at most maxStep x w2: w2 is the
// frame's count of 20 ms steps.
float BlendTowardsWeighted(float value, float target, float w1, float maxStep, float w2)
{
    // Weights that add up to nothing would divide by zero, so the value stays as it is.
    if (w1 + w2 <= 0.0f)
        return value;
    const float blended = (value * w1 + target * w2) / (w1 + w2);
    // From 0 towards 1 with w1 = 1, w2 = 1 and a largest step of 0.1, the blend is 0.5 but the
    // move is cut to 0.1. With w2 = 2 the blend is 0.667 and the limit 0.2. Far from the target
    // the limit rules, close to it the weights do. maxStep and w2 must not be negative, or the
    // clamp's bounds would cross.
    return value + std::clamp(blended - value, -maxStep * w2, maxStep * w2);
}

// The first-person "Head" camera, through which a Grib can be aimed at.
constexpr int32_t kHeadCameraKind = 1;

XCamera* GribGraphicWorldCamera()
{
    XUnknown* held = GetWorldCamera();
    return held != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(held)) : nullptr;
}

// A unit vector on the ground: heading 0 points along +z and a quarter turn along +x.
XVector3 GroundDirection(float heading)
{
    return {ZefDetSin(heading), 0.0f, ZefDetCos(heading)};
}

// Makes a Grib's graphic as the child of its logic entity; the Grib plays on undrawn when that fails.
GribPresentation* CreateForGrib(LogicEntity* grib, int32_t slot)
{
    ZefPtr<ZNGribGraphicEntity> graphic(
        static_cast<ZNGribGraphicEntity*>(ZNGribGraphicEntity::sClass.CreateInstance()));
    if (!graphic || ZNAddChildEntity(grib, graphic.Get()) == kNoTask)
        return nullptr;
    // Bound after it has joined the task tree, since binding hands the graphic's own task id to
    // the rig and the ripple effect as their owner.
    graphic->BindToGrib(slot, grib->GetTaskId());
    return graphic.Get(); // the task manager holds it now, and the logic from here on
}

GribPresentation* FindForSlot(int32_t slot)
{
    return ZNGribGraphicEntity::ForSlot(slot);
}

// What a Grib wears in one place: its own choice, else its team's; "None" counts as nothing.
std::string ChosenAttachment(const XString& own, const XString& team)
{
    // The first usable name wins. An own "None" is passed over like an empty name, so the team's
    // choice then applies.
    for (const XString* name : {&own, &team})
        if (!name->IsEmpty() && std::strcmp(name->c_str(), "None") != 0)
            return name->c_str();
    return {};
}

// The attachment record the data value of the name holds; none when there is no such record.
const ZNFE_GribAttachments* AttachmentRecord(const std::string& valueName)
{
    XContainer* record = nullptr;
    // A data value of that name may hold another kind of record, so the class is tested before the
    // cast.
    if (valueName.empty() || ZefFailed(ZNGetDataContainer(valueName.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
        return nullptr;
    return static_cast<const ZNFE_GribAttachments*>(record);
}

// "Name:n" names the record and its offset entry n (0 when no number follows).
const ZNFE_GribAttachments* SplitAttachment(const std::string& text, uint32_t* offset)
{
    const size_t colon = text.find(':');
    *offset = 0;
    // "Crown:3" asks for entry 3; "Crown", "Crown:x" and "Crown:-2" give entry 0, and numbers
    // above 255 are cut to 255. MakeAttachment checks the entry against the record's own list.
    if (colon != std::string::npos) {
        const long n = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        *offset = n > 0 ? uint32_t(std::min(n, 255L)) : 0u;
    }
    // Without a colon the position is npos, and substr then returns the whole text.
    return AttachmentRecord(text.substr(0, colon));
}

// The record's mesh hung under the model's hat locator, lit as the model, at the offset entry;
// none when the mesh is missing (the Grib goes without).
ZefPtr<XGraphicalInstanceCore> MakeAttachment(XMeshInstance* model, const ZNFE_GribAttachments* record, uint32_t offset)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> part;
    if (model == nullptr || record == nullptr || resources == nullptr || record->m_MeshID.IsEmpty() ||
        ZefFailed(resources->CreateInstance(record->m_MeshID.c_str(), part.Put(), model->GetBin(), false)) || !part)
        return nullptr;
    // On failure the return lets go of the part, so a mesh that hangs nowhere is not kept.
    if (ZefFailed(model->AttachChild(part.Get(), "HatLocator"))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "ZNGribGraphicEntity: no place for the attachment '" << record->m_MeshID.c_str() << "'\n";
        return nullptr;
    }
    if (part->GetKind() == kResourceKindMesh) {
        auto* mesh = static_cast<XMeshInstance*>(part.Get());
        if (mesh->IsLit() == S_OK)
            (void)mesh->ShareLights(model); // one that cannot share keeps its own lights
    }
    // An entry beyond the list, or an empty one, leaves the part just as the locator places it.
    if (offset < record->m_Offsets.GetCount() && record->m_Offsets[offset] != nullptr) {
        const ZNFE_AttachmentOffsets* at = record->m_Offsets[offset];
        const XVector3 p = at->GetPositionOffset(), s = at->GetScaleOffset(), r = at->GetOrientationOffset();
        // A live instance takes its placement.
        (void)part->SetPosition(p.x, p.y, p.z, false);
        (void)part->SetScale(s.x, s.y, s.z, false);
        (void)part->SetRotation(r.x, r.y, r.z, false);
    }
    return part;
}

bool IsOfClass(XContainer* object, const ZefClass& cls)
{
    // Null belongs to no class, so callers can pass an optional shader or child node without
    // testing it first.
    return object != nullptr && object->GetClass()->IsDerivedFrom(&cls);
}

// Each shape below root, depth first, while visit answers true; bounded against a hostile graph.
template <class Visit> void ForEachShape(XNode* root, Visit visit)
{
    // A work list takes the place of recursion, so a deep graph does not use up the stack, and the
    // limit on visited nodes ends the walk in a graph that loops back on itself. Nodes are taken
    // from the back, so the last child of a node is visited first.
    std::vector<XNode*> pending{root};
    for (size_t visited = 0; !pending.empty() && visited < 100000; ++visited) {
        XNode* node = pending.back();
        pending.pop_back();
        if (IsOfClass(node, XShape::sClass)) {
            if (!visit(static_cast<XShape*>(node)))
                return;
        } else if (IsOfClass(node, XInteriorNode::sClass)) {
            auto* interior = static_cast<XInteriorNode*>(node);
            for (uint32_t i = 0; i < interior->GetChildCount(); ++i)
                pending.push_back(interior->GetChild(i));
        }
    }
}

bool ShaderNamed(XContainer* shader, const char* name)
{
    return IsOfClass(shader, XShader::sClass) && static_cast<const XShader*>(shader)->m_Name == name;
}

// The gloves lend their hands (shader and geometry) to the model's hands: an unlit model draws
// its vertex colours, so a glove shows by its own geometry, not by its shader's material alone.
void LendHand(XNode* from, const char* lentName, XNode* to, const char* replacedName)
{
    XShape* lent = nullptr;
    // The visitor answers false as soon as it has a hand, so the first match is the one lent.
    ForEachShape(from, [&](XShape* shape) {
        if (ShaderNamed(shape->m_Shader, lentName))
            lent = shape;
        return lent == nullptr;
    });
    if (lent != nullptr)
        ForEachShape(to, [&](XShape* shape) {
            // A changed shape carries the lent shader and with it that shader's name. This is why
            // taking gloves off has to look for the gloved names on the model.
            if (ShaderNamed(shape->m_Shader, replacedName)) {
                if (lent->m_Geometry != nullptr)
                    shape->SetGeometry(lent->m_Geometry);
                shape->SetShader(lent->m_Shader);
            }
            return true;
        });
}

// Installed with the class, so every program that draws Gribs has them drawn.
[[maybe_unused]] const bool sPresentationInstalled = (SetGribPresentationHooks({&CreateForGrib, &FindForSlot}), true);

} // namespace

ZNGribGraphicEntity::~ZNGribGraphicEntity()
{
    // This covers an entity destroyed without a clean-up message. After a clean-up it runs a
    // second time, which works because each step leaves its handle or pointer empty.
    ReleaseGraphic();
}

void ZNGribGraphicEntity::StopSpeech()
{
    if (m_Rig != nullptr)
        m_Rig->StopSpeech();
}

ZNGribGraphicEntity* ZNGribGraphicEntity::GetActive()
{
    return sActive;
}

ZNGribGraphicEntity* ZNGribGraphicEntity::ForSlot(int32_t slot)
{
    return slot >= 0 && slot < kGribSlotCount ? sBySlot[slot] : nullptr;
}

void ZNGribGraphicEntity::SetAccessoryHandlerRunning(bool running)
{
    sAccessoryHandlerRunning = running;
}

ZefResult ZNGribGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class is initialised before the graphic and cleaned up after it, so the
        // graphic's own steps run while the base is in order.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        InitialiseGraphic();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        ReleaseGraphic();
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_ShowInterest)) {
        // Graphics other than the active one take the message but do nothing with it. The value 1
        // shows the model and any other value hides it.
        if (const auto* show = ZefMessageAs<IntMessage>(message); show != nullptr && sActive == this)
            ShowModel(show->GetValue() == 1);
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void ZNGribGraphicEntity::InitialiseGraphic()
{
    if (ZefFailed(ZNRegisterInterest(this, "ActiveGrib.Show", &m_ShowInterest)))
        m_ShowInterest = MessageInterestHolder(); // without it the model is never told to hide for the HUD
    m_Rig = std::make_unique<GribRig>();
    m_AnimState = kGribAnimWalk;
    m_OrientationX = m_OrientationZ = 0.0f;
    m_TurnInput = 0;
    m_HopAnim = -1;
    for (OneShot& shot : m_OneShots)
        shot = OneShot();
    m_EventIds.clear();
    m_EventValues.clear();
    m_HideFlags = 0;
    m_LastTime = 0;
    m_FirstUpdate = true;
}

void ZNGribGraphicEntity::ReleaseGraphic()
{
    if (ZNSceneManagerService* scenes = ZNSceneManagerService::Get()) {
        scenes->RemoveActor(m_ActorSlot);
        scenes->RemoveActor(m_TargetActorSlot);
    }
    m_ActorSlot = m_TargetActorSlot = kNoActorSlot;
    if (GribVoice* sounds = ZNGetGribVoice(); sounds != nullptr && m_Thud >= 0)
        sounds->ReleaseSpeech(m_Thud);
    m_Thud = -1;
    m_Rig.reset();
    // The statics are plain pointers. Left in place they would name a destroyed graphic, and the
    // free functions and ForSlot would go on using it.
    if (sActive == this)
        sActive = nullptr;
    if (m_GribSlot >= 0 && m_GribSlot < kGribSlotCount && sBySlot[m_GribSlot] == this)
        sBySlot[m_GribSlot] = nullptr;
    ReleaseShadowsAndRipples();
    if (ZNParticleEffects* effects = ZNGetParticleEffects(); effects != nullptr && m_ThinkingEffect != 0)
        effects->DeleteParticleEffect(m_ThinkingEffect);
    m_ThinkingEffect = 0;
    m_LandingLookPending = false;
    m_Hat.Reset();
    m_Glasses.Reset();
    m_Moustache.Reset();
    m_Light.Reset();
    m_Model.Reset();
    m_ShowInterest = MessageInterestHolder();
}

// ---------------------------------------------------------------------------------------------
// Binding and the model

void ZNGribGraphicEntity::BindToGrib(int32_t slot, TaskId logicTask)
{
    if (slot < 0 || slot >= kGribSlotCount)
        return;
    m_GribSlot = slot;
    m_LogicTask = logicTask;
    // Bit 0 marks the graphic as bound; Update does nothing without it.
    m_Flags |= 1;
    sBySlot[slot] = this;
    const GribDataContainer* d = ZNGetGribData(slot);
    // The model has to exist before the next steps: the shadows and ripples take its bin, and the
    // rig is bound to it further down.
    SetUpModel(d);
    SetUpShadowsAndRipples();
    AddLabel();
    if (ZNSceneManagerService* scenes = ZNSceneManagerService::Get()) {
        char name[32];
        // Slot 3 gets the actors "GRIB3" and "GRIB3TARGET". The second is a movable point, placed
        // by UpdateLandingLook and UpdateSlide, that the first is told to look at.
        std::snprintf(name, sizeof(name), "GRIB%d", int(slot));
        m_ActorSlot = scenes->AddActor(name, kActorGrib);
        std::snprintf(name, sizeof(name), "GRIB%dTARGET", int(slot));
        m_TargetActorSlot = scenes->AddActor(name, kActorTarget);
        if (GribActor* actor = Actor()) {
            actor->GribSlot = slot;
            actor->Face = (ZefGraphicsRandom() & 0x100) ? "Frown" : "Angry";
            actor->HeadOffset = 0.0f;
            actor->HeadLag = 10.0f;
            actor->BlendSpeed = 0.3f;
            const TeamDataContainer* team = d != nullptr ? ZNGetTeamData(d->GetTeamIndex()) : nullptr;
            actor->AlliedGroup = team != nullptr ? team->GetAlliedGroup() : 0;
        }
    }
    if (m_Rig == nullptr)
        m_Rig = std::make_unique<GribRig>();
    m_Rig->Bind(m_ActorSlot, m_Model.Get());
    m_Rig->SetEyebrows(m_HatShowsEyebrows);
    m_Rig->SetEffectOwner(GetTaskId());
    // Starts equal to the heading given to the model, so the Grib does not turn on its first
    // frame.
    m_TargetHeading = d != nullptr ? d->GetOrientation().y : 0.0f;
}

void ZNGribGraphicEntity::SetUpModel(const GribDataContainer* d)
{
    const float heading = d != nullptr ? d->GetOrientation().y : 0.0f;
    m_Heading = m_TailHeading = heading;
    // The order matters: light, attachments and clip indices all need the model, and a lit
    // attachment shares the model's lights, so the light is added before the attachments are made.
    CreateModel(heading);
    SetUpLight();
    PutOnAttachments(d);
    LookUpAnimations();
}

void ZNGribGraphicEntity::CreateModel(float heading)
{
    // The old model goes first, so that a failed load leaves no model at all instead of an
    // outdated one. The posing methods test for an empty m_Model and then do nothing.
    m_Model.Reset();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> model;
    if (resources != nullptr && ZefSucceeded(resources->CreateInstance("KQ.Grib", model.Put(), 255, false)) && model &&
        model->GetKind() == kResourceKindMesh) {
        m_Model = ZefPtr<XMeshInstance>(static_cast<XMeshInstance*>(model.Get()));
        (void)m_Model->SetRotateOrder(2); // the model's own order stays when it refuses
        (void)m_Model->SetRotation(0.0f, heading, 0.0f, false);
    }
}

void ZNGribGraphicEntity::PutOnAttachments(const GribDataContainer* d)
{
    // These values stand for a bare head; only a hat record changes them.
    m_HatHides = m_HatHidesWithFace = false;
    m_HatShowsEyebrows = 1;
    if (d == nullptr || !m_Model)
        return;
    const TeamDataContainer* team = ZNGetTeamData(d->GetTeamIndex());
    static const XString kNone;
    auto choose = [&](const XString& own, XString TeamDataContainer::*field) {
        return ChosenAttachment(own, team != nullptr ? team->*field : kNone);
    };
    uint32_t offset = 0;
    bool glassesAllowed = true, tashAllowed = true;
    // The hat is settled first because its record decides whether glasses and moustache may be
    // worn with it.
    if (const ZNFE_GribAttachments* hat =
            SplitAttachment(choose(d->m_ATT_Hat, &TeamDataContainer::m_ATT_Hat), &offset)) {
        // A partial hat is left out of the hat's own hide counting, so HideAccessories does not
        // hide it on the hat's account.
        m_HatHides = hat->GetType() != kAttachmentPartialHat;
        glassesAllowed = hat->GetGlasses();
        tashAllowed = hat->GetTash();
        // A hat that leaves room for glasses or a moustache is also hidden whenever the face
        // things are, as HideAccessories and ChangeVisibility count it.
        m_HatHidesWithFace = glassesAllowed || tashAllowed;
        m_HatShowsEyebrows = hat->GetEyebrow() ? 1 : 0;
        m_Hat = MakeAttachment(m_Model.Get(), hat, offset);
    }
    if (glassesAllowed)
        if (const ZNFE_GribAttachments* glasses =
                SplitAttachment(choose(d->m_ATT_Glasses, &TeamDataContainer::m_ATT_Glasses), &offset))
            m_Glasses = MakeAttachment(m_Model.Get(), glasses, offset);
    if (tashAllowed)
        if (const ZNFE_GribAttachments* tash =
                SplitAttachment(choose(d->m_ATT_Tash, &TeamDataContainer::m_ATT_Tash), &offset))
            m_Moustache = MakeAttachment(m_Model.Get(), tash, offset);
    // The gloves' name is used whole, without an offset entry, since gloves lend shader and
    // geometry to the hands and do not hang under a locator.
    PutOnGloves(AttachmentRecord(choose(d->m_ATT_Gloves, &TeamDataContainer::m_ATT_Gloves)));
}

void ZNGribGraphicEntity::PutOnGloves(const ZNFE_GribAttachments* gloves)
{
    if (gloves != nullptr && m_Model)
        (void)SwapGribHands(m_Model.Get(), gloves->m_MeshID.c_str(), true);
}

bool SwapGribHands(XMeshInstance* model, const char* mesh, bool putOn)
{
    // Index 0 is the left hand and 1 the right in both tables, so the loop below keeps each hand
    // on its side.
    static constexpr const char* kBare[2] = {"boggyhand_leftShape_boggyhand_shader",
                                             "boggyhand_rightShape_boggyhand_shader"};
    static constexpr const char* kGloved[2] = {"hand_leftShape_shaderl", "hand_rightShape_shaderr"};
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> instance;
    if (model == nullptr || mesh == nullptr || mesh[0] == '\0' || resources == nullptr ||
        ZefFailed(resources->CreateInstance(mesh, instance.Put(), model->GetBin(), false)) || !instance ||
        instance->GetKind() != kResourceKindMesh)
        return false;
    // The instance itself goes once its hands are lent; taking them back lends the bare hands
    // of a fresh copy of the model.
    XNode* from = static_cast<XMeshInstance*>(instance.Get())->GetShownGraph();
    for (int i = 0; i < 2; ++i)
        LendHand(from, putOn ? kGloved[i] : kBare[i], model->GetShownGraph(), putOn ? kBare[i] : kGloved[i]);
    // True means that the mesh was loaded; a hand it does not contain stays as it was on the
    // model.
    return true;
}

void ZNGribGraphicEntity::LookUpAnimations()
{
    static_assert(std::size(kAnimNames) == kAnimCount);
    for (int i = 0; i < kAnimCount; ++i) {
        // The indices belong to this one model, so they must be looked up again after each
        // CreateModel. A clip the model lacks gets -1, which Pose, Restart and Length take as
        // nothing to do.
        uint32_t index = 0;
        m_Anims[i] = m_Model && ZefSucceeded(m_Model->FindAnim(kAnimNames[i], &index)) ? int32_t(index) : -1;
    }
}

void ZNGribGraphicEntity::AddLabel()
{
    ZefCore* core = ZefGetCore();
    if (core == nullptr || core->FindClass(kGribHealthNameEntityGuid) == nullptr)
        return; // no HUD in this program
    ZefPtr<ZefObjectBase> made(ZefCreateInstance(kGribHealthNameEntityGuid));
    // The class is known here only by its identifier, so the casts check that the object is both a
    // task that can join the tree and a label that can be given a Grib.
    auto* task = dynamic_cast<BaseTask*>(made.Get());
    auto* label = dynamic_cast<GribLabel*>(made.Get());
    if (task == nullptr || label == nullptr || ZNAddChildEntity(this, task) == kNoTask) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning) << "ZNGribGraphicEntity: the Grib's label was not made\n";
        return;
    }
    label->SetGrib(m_GribSlot);
    m_LabelTask = task->GetTaskId();
}

void ZNGribGraphicEntity::SetUpLight()
{
    m_Light.Reset();
    // An unlit model draws without lights; a lit one gets its own, tinted when the Grib is sick
    // or abducted, beside the world's.
    if (!m_Model || m_Model->IsLit() != S_OK)
        return;
    ZefPtr<XPointLight> light(static_cast<XPointLight*>(XPointLight::sClass.CreateInstance()));
    // The light is kept only when the model accepted it. Otherwise m_Light stays empty, and
    // TintLight and UpdateScreenPresence pass over it.
    if (!light || ZefFailed(m_Model->AddLight(light.Get())))
        return;
    light->m_Range = 10.0f; // the distance at which the light stops counting
    m_Light = light;
    TintLight();
}

void ZNGribGraphicEntity::TintLight()
{
    // This runs every frame, and a graphic without a light is spared the four lookups by name.
    if (!m_Light)
        return;
    Color4ub sick{255, 255, 255, 255}, abducted{255, 255, 255, 255};
    XVector3 ambient{0.35f, 0.35f, 0.4f}, diffuse{0.8f, 0.8f, 0.75f};
    // Missing values leave the defaults above.
    (void)ZNGetDataColour("Sick.Colour", &sick);
    (void)ZNGetDataColour("Abducted.Colour", &abducted);
    (void)ZNGetDataVector("GlobalLight.Ambient", &ambient);
    (void)ZNGetDataVector("GlobalLight.Diffuse", &diffuse);
    // Each blend runs from 0 to 1, so a and k run from 0 to 2. At blend 0 the tint is 1 and the
    // plain light remains. At blend 1 a red of 255 gives 1 + 2 x 0.5 = 2 and a red of 0 gives 1 -
    // 1 = 0, while a green of 0 still gives 1.
    const float a = 2.0f * m_AbductedBlend, k = 2.0f * m_SickBlend;
    // Green takes half its share where red and blue take their share less one half.
    const XVector3 tint{1.0f + a * (abducted.r / 255.0f - 0.5f) + k * (sick.r / 255.0f - 0.5f),
                        1.0f + a * (abducted.g / 255.0f * 0.5f) + k * (sick.g / 255.0f * 0.5f),
                        1.0f + a * (abducted.b / 255.0f - 0.5f) + k * (sick.b / 255.0f - 0.5f)};
    m_Light->m_AmbientColor = {ambient.x * tint.x, ambient.y * tint.y, ambient.z * tint.z};
    m_Light->m_DiffuseColor = {diffuse.x * tint.x, diffuse.y * tint.y, diffuse.z * tint.z};
}

void ZNGribGraphicEntity::SetUpShadowsAndRipples()
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    // Without a model neither is made. UpdateWadeRipples then returns on the empty carrier, and
    // UpdateShadowBlobs passes over the empty blobs.
    if (resources == nullptr || !m_Model)
        return;
    for (ZefPtr<XGraphicalInstanceCore>& blob : m_ShadowBlobs) {
        if (ZefFailed(resources->CreateInstance("Test.Shadow", blob.Put(), m_Model->GetBin(), false)) || !blob)
            continue;                  // the Grib flies without that blob
        (void)blob->SetVisible(false); // shown only under a flying Grib; a live instance takes it
        if (blob->GetKind() == kResourceKindMesh)
            (void)static_cast<XMeshInstance*>(blob.Get())->SetConstantColor(0.0f, 0.0f, 0.0f, 0.2f); // a tinted model
    }
    if (ZefFailed(resources->CreateInstance("Random.Root", m_RippleCarrier.Put(), m_Model->GetBin(), false)) ||
        !m_RippleCarrier)
        return;
    (void)m_RippleCarrier->SetVisible(false); // it only carries the ripples
    if (ZNParticleEffects* effects = ZNGetParticleEffects()) {
        // The effect hangs on an unseen instance, so moving that instance moves the ripples.
        m_RippleEffect = effects->CreateParticleEffectAt(m_RippleCarrier.Get(), "", "ZNP_WadeRipples", GetTaskId());
        effects->SuspendParticleEffect(m_RippleEffect, true);
    }
    // The effect was suspended just above, and this flag has to agree: UpdateWadeRipples switches
    // the effect only when the flag differs from what it wants.
    m_RippleOn = false;
}

void ZNGribGraphicEntity::ReleaseShadowsAndRipples()
{
    // The effect is deleted before the carrier it hangs on is let go.
    if (ZNParticleEffects* effects = ZNGetParticleEffects(); effects != nullptr && m_RippleEffect != 0)
        effects->DeleteParticleEffect(m_RippleEffect);
    m_RippleEffect = 0;
    m_RippleOn = false;
    m_RippleCarrier.Reset();
    for (ZefPtr<XGraphicalInstanceCore>& blob : m_ShadowBlobs)
        blob.Reset();
}

void ZNGribGraphicEntity::UpdateShadowBlobs(const GribDataContainer* d)
{
    constexpr uint32_t kSteps = 3000;
    float shade = 0.0f;
    uint32_t hit = 0;
    const int32_t physics = int32_t(d->GetPhysicsState());
    // Only the active Grib casts these shadows, and only in ballistic or override flight. In other
    // cases shade stays 0 and the loop below hides the blobs.
    if (sActive == this && (physics == kGPS_Ballistic || physics == kGPS_Override) && m_ShadowBlobs[0]) {
        // Straight down in tenths of a unit, against the land only.
        TrajectorySweep(d->GetPosition(), {0.0f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, kSteps, false, 0, 0);
        hit = GetLandCollisionQuery().HitStep;
        if (hit > 9 && hit <= kSteps) {
            // The shadow fades with height: ground 30 units below is step 300, which gives 2700 /
            // 3000 = 0.9. Close to the ground it is scaled in, so step 10 gives 10 x 0.997 x 0.05,
            // about 0.5. Up to step 9 there is none.
            shade = float(kSteps - hit) / float(kSteps);
            if (hit < 20)
                shade = float(hit) * shade * 0.05f;
        }
    }
    const XVector3 ground = d->GetPosition() - XVector3{0.0f, 0.1f * float(hit), 0.0f};
    for (ZefPtr<XGraphicalInstanceCore>& blob : m_ShadowBlobs) {
        if (!blob)
            continue;
        // Placing a live instance cannot fail.
        (void)blob->SetVisible(shade > 0.0f);
        if (shade <= 0.0f)
            continue;
        (void)blob->SetPosition(ground.x, ground.y, ground.z, false);
        (void)blob->SetRotation(0.0f, m_Heading, 0.0f, false);
        (void)blob->SetScale(0.5f * shade, -0.2f * shade, shade, false);
        if (blob->GetKind() == kResourceKindMesh)
            (void)static_cast<XMeshInstance*>(blob.Get())->SetConstantColor(0.0f, 0.0f, 0.0f, 0.16f * shade);
        // Each blob placed makes the next a tenth smaller and fainter: after a shade of 0.9 comes
        // 0.81.
        shade *= 0.9f;
    }
}

void ZNGribGraphicEntity::UpdateWadeRipples(const GribDataContainer* d)
{
    if (!m_RippleCarrier)
        return;                                     // nothing shows ripples (a headless match): nothing to work out
    static ZNDataHandle sWaterLevel("Water.Level"); // every Grib, every frame: found by name once
    float water = 0.0f;
    if (ZefFailed(sWaterLevel.GetFloat(&water)))
        return; // no water, no ripples
    const XVector3 p = d->GetPosition(), v = d->GetVelocity();
    const float h = p.y - water;
    // Wading means moving while the Grib's position lies between 18 below and 1.5 above the water
    // level; a Grib that stands still makes no ripples.
    const bool wading = h > -18.0f && h < 1.5f && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f);
    ZNParticleEffects* effects = ZNGetParticleEffects();
    if (wading && m_RippleCarrier) {
        // The ripples lie ahead of the Grib by 80 times its velocity: at a speed of 0.05 that is 4
        // units.
        const XVector3 at = p + v * 80.0f;
        (void)m_RippleCarrier->SetPosition(at.x, SnapToOddSixteenth(water) + 0.1f, at.z, false); // live instance
    }
    // The effect is switched only when wading begins or ends, not on every frame.
    if (wading != m_RippleOn && effects != nullptr && m_RippleEffect != 0)
        effects->SuspendParticleEffect(m_RippleEffect, !wading);
    m_RippleOn = wading;
}

void ZNGribGraphicEntity::SpawnPoofEffect(const char* effect, float height)
{
    const GribDataContainer* d = ZNGetGribData(m_GribSlot);
    if (ZNParticleEffects* effects = ZNGetParticleEffects(); effects != nullptr && d != nullptr)
        (void)effects->CreateParticleEffect(d->GetPosition() + XVector3{0.0f, height, 0.0f}, effect, GetTaskId());
}

GribActor* ZNGribGraphicEntity::Actor()
{
    // The record belongs to the scene manager and is looked up at each call. The result can be
    // null, so callers have to test it.
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    return scenes != nullptr ? scenes->GetActor(m_ActorSlot) : nullptr;
}

GribActor* ZNGribGraphicEntity::TargetActor()
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    return scenes != nullptr ? scenes->GetActor(m_TargetActorSlot) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Posing

void ZNGribGraphicEntity::Pose(int anim, float time, float weight)
{
    if (m_Model && anim >= 0 && anim < kAnimCount && m_Anims[anim] >= 0)
        (void)m_Model->SetAnimTimeAndWeightByIndex(uint32_t(m_Anims[anim]), time, weight); // missing: no pose
}

void ZNGribGraphicEntity::Restart(int anim, float weight)
{
    // Played through once from its start and left at its end pose; the weight stays this
    // entity's, so that switching the group off takes the clip away at once.
    if (!m_Model || anim < 0 || anim >= kAnimCount || m_Anims[anim] < 0)
        return;
    const uint32_t index = uint32_t(m_Anims[anim]);
    // The play flags leave the clip to run by itself, so after this call nothing needs to pose it
    // frame by frame.
    if (ZefSucceeded(m_Model->PlayAnimByIndex(index, nullptr, 1.0f, 0.0f, 0.0f, false, true)))
        (void)m_Model->SetAnimWeightByIndex(index, weight); // the clip exists: its weight is taken
}

float ZNGribGraphicEntity::Length(int anim) const
{
    // A missing clip counts as 0 seconds long, and callers rely on it: a recovery without its clip
    // ends at once, and a flight without one skips its fmod.
    if (!m_Model || anim < 0 || anim >= kAnimCount || m_Anims[anim] < 0)
        return 0.0f;
    return m_Model->GetAnimLengthByIndex(uint32_t(m_Anims[anim]));
}

float ZNGribGraphicEntity::AnimationLength(const char* name, int32_t* index) const
{
    uint32_t found = 0;
    // Set before the first way out, so each failure reports no clip. Without a model the index
    // stays -1 even when a length is found, and PlayAnimation then starts nothing.
    if (index != nullptr)
        *index = -1;
    if (name == nullptr)
        return 0.0f;
    if (!m_Model) {
        // No model to pose, yet the length the logic times by is the loaded resource's.
        float seconds = 0.0f;
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        XResourceDescriptor* d = resources != nullptr ? resources->FindResource("KQ.Grib") : nullptr;
        if (d == nullptr || d->GetKind() != kResourceKindMesh ||
            ZefFailed(
                static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(d))->GetAnimLength(name, &seconds)))
            return 0.0f;
        return seconds;
    }
    if (ZefFailed(m_Model->FindAnim(name, &found)))
        return 0.0f;
    if (index != nullptr)
        *index = int32_t(found);
    return m_Model->GetAnimLengthByIndex(found);
}

void ZNGribGraphicEntity::SetAnimationBlend(int32_t index, float time, float weight)
{
    if (m_Model && index >= 0)
        (void)m_Model->SetAnimTimeAndWeightByIndex(uint32_t(index), time, weight); // a bad index poses nothing
}

void ZNGribGraphicEntity::Off(std::initializer_list<int> anims)
{
    // Weight 0 is what removes a clip; the time 0 only leaves it at its start.
    for (int anim : anims)
        Pose(anim, 0.0f, 0.0f);
}

void ZNGribGraphicEntity::LocomotionOff()
{
    Off({kWalk, kJumpStart, kJump, kBackflip, kFwdflip, kATFB, kATLR, kFall, kLand, kVault, kSkid, kBlastflight2,
         kBlastflight3, kBlastflight4, kBlastflight5, kSkidArms, kRecoverFront1, kRecoverBurried1, kRecoverBack1});
    // With no turn input a running hop fades out in PlayHopTurn, which halves its weight at each
    // call.
    m_TurnInput = 0;
}

void ZNGribGraphicEntity::TailOff()
{
    Off({kTailAngle, kTipAngle, kTailLag, kHopLeft, kHopRight});
}

void ZNGribGraphicEntity::BlastOff()
{
    Off({kSkid, kBlastflight2, kBlastflight3, kBlastflight4, kBlastflight5, kRecoverFront1, kRecoverBurried1,
         kRecoverBack1, kRecoverBack2});
}

void ZNGribGraphicEntity::AnimationsOff()
{
    LocomotionOff();
    TailOff();
    BlastOff();
}

void ZNGribGraphicEntity::OneShotsOff()
{
    for (OneShot& shot : m_OneShots) {
        // A one-shot holds the model's own clip index and not a place in kAnimNames, so it goes
        // through SetAnimationBlend and not through Pose.
        if (shot.Anim >= 0)
            SetAnimationBlend(shot.Anim, 0.0f, 0.0f);
        shot = OneShot();
    }
}

void ZNGribGraphicEntity::PlayAnimation(const char* name)
{
    int32_t index = -1;
    const float length = AnimationLength(name, &index);
    if (index < 0)
        return;
    // The first free place is taken. A name started twice fills two places, and StopAnimation
    // empties both.
    for (OneShot& shot : m_OneShots)
        if (shot.Anim < 0) {
            shot = {index, 0.0f, length};
            return;
        }
    // Five one-shots already play: this one is not started.
}

void ZNGribGraphicEntity::StopAnimation(const char* name)
{
    int32_t index = -1;
    (void)AnimationLength(name, &index);
    for (OneShot& shot : m_OneShots)
        if (index >= 0 && shot.Anim == index) {
            SetAnimationBlend(index, shot.Time, 0.0f);
            shot = OneShot();
        }
}

bool ZNGribGraphicEntity::IsOneShotPlaying(const char* name) const
{
    int32_t index = -1;
    (void)AnimationLength(name, &index);
    for (const OneShot& shot : m_OneShots)
        if (index >= 0 && shot.Anim == index)
            return true;
    return false;
}

void ZNGribGraphicEntity::StopAllOneShotAnimations()
{
    OneShotsOff();
}

void ZNGribGraphicEntity::SetAnimation(const char* name, float time, float weight)
{
    if (m_Model && name != nullptr)
        (void)m_Model->SetAnimTimeAndWeight(name, time, weight); // a missing clip poses nothing
}

const char* ZNGribGraphicEntity::GetAirAnimName() const
{
    return m_AirAnim >= 0 && m_AirAnim < kAnimCount ? kAnimNames[m_AirAnim] : "";
}

const char* ZNGribGraphicEntity::GetFlightAnimName() const
{
    return m_FlightAnim >= 0 && m_FlightAnim < kAnimCount ? kAnimNames[m_FlightAnim] : "";
}

const char* ZNGribGraphicEntity::GetRecoverAnimName() const
{
    return m_RecoverAnim >= 0 && m_RecoverAnim < kAnimCount ? kAnimNames[m_RecoverAnim] : "";
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

void ZNGribGraphicEntity::ChangeVisibility(bool show)
{
    if (m_Model)
        (void)m_Model->SetVisible(show); // visibility never fails on a live instance
    m_ModelShown = show;
    // Hiding adds to the counts and showing takes the same amount back, so the two calls have to
    // come in pairs. The counts are shared with HideAccessories and ShowAccessories.
    const int32_t step = show ? -1 : 1;
    // A hat with both flags counts twice, once for itself and once with the face, just as
    // HideAccessories counts it when asked for both.
    m_HatHideCount += (m_HatHides ? step : 0) + (m_HatHidesWithFace ? step : 0);
    m_FaceHideCount += step;
    // A show without an earlier hide would push a count below 0, and the next hide would then only
    // bring it back to 0 and hide nothing.
    m_HatHideCount = std::max(m_HatHideCount, 0);
    m_FaceHideCount = std::max(m_FaceHideCount, 0);
    ShowAttachmentsByCounts();
}

void ZNGribGraphicEntity::ShowAttachmentsByCounts()
{
    // Visibility never fails on a live instance. A hidden model takes everything it wears with
    // it, also a partial hat whose record leaves it out of the counts.
    if (m_Hat)
        (void)m_Hat->SetVisible(m_ModelShown && m_HatHideCount == 0);
    for (XGraphicalInstanceCore* part : {m_Glasses.Get(), m_Moustache.Get()})
        if (part != nullptr)
            (void)part->SetVisible(m_ModelShown && m_FaceHideCount == 0);
}

// One value either adds or removes reasons for hiding. A reason bit such as 4 is positive and is
// added; its complement ~4 is negative and masks the bit away. With 4 and 1 both set, ~4 leaves 1
// and the model stays hidden.
void ZNGribGraphicEntity::SetHideFlags(int32_t value)
{
    const bool wasShown = m_HideFlags == 0;
    if (value >= 0)
        m_HideFlags |= value;
    else
        m_HideFlags &= value;
    const bool shown = m_HideFlags == 0;
    // Only the step between no reason and some reason changes the visibility.
    // UpdateCameraProximity calls this every frame, and without the test the counts in
    // ChangeVisibility would climb each time.
    if (shown != wasShown)
        ChangeVisibility(shown);
}

void ZNGribGraphicEntity::ShowModel(bool show)
{
    // This works beside the hide flags and leaves them as they are.
    ChangeVisibility(show);
    if (!show && sActive == this)
        SendHeldAccessoryHide();
}

void ZNGribGraphicEntity::HideAccessories(bool hat, bool face)
{
    if (hat && m_HatHides)
        ++m_HatHideCount;
    if (face) {
        if (m_HatHidesWithFace)
            ++m_HatHideCount;
        ++m_FaceHideCount;
    }
    // Each attachment shows exactly while its count is 0, the hat too when the face hid it.
    ShowAttachmentsByCounts();
}

void ZNGribGraphicEntity::ShowAccessories(bool hat, bool face)
{
    // A count stops at 0, so one show too many does not swallow the next hide.
    if (hat && m_HatHides && m_HatHideCount > 0)
        --m_HatHideCount;
    if (face) {
        if (m_HatHidesWithFace && m_HatHideCount > 0)
            --m_HatHideCount;
        if (m_FaceHideCount > 0)
            --m_FaceHideCount;
    }
    ShowAttachmentsByCounts();
}

// ---------------------------------------------------------------------------------------------
// Events

void ZNGribGraphicEntity::PostAnimEvent(int32_t id, float value)
{
    // A frame holds a handful of events; a graphic that stopped updating keeps no more than this.
    constexpr size_t kMaxQueued = 256;
    if (m_EventIds.size() >= kMaxQueued)
        return;
    // Entry i of the ids belongs to entry i of the values, so the two vectors have to grow and be
    // cleared together.
    m_EventIds.push_back(id);
    m_EventValues.push_back(value);
}

void ZNGribGraphicEntity::SendHeldAccessoryHide()
{
    (void)ZNBroadcastMessage<TaskMessage>(sHeldAccessoryHide); // nobody holds a weapon without it
}

void ZNGribGraphicEntity::Trigger(int32_t event, uint8_t actor)
{
    (void)ZNBroadcastMessage<ActingTriggerMessage>(sActingTrigger, event, actor); // no scenes without it
}

void ZNGribGraphicEntity::StopActorScene()
{
    GribActor* actor = Actor();
    if (actor == nullptr)
        return;
    // The scene is stopped as a whole, so it also ends for the other actors cast in it.
    if (actor->SceneSlot >= 0)
        if (GribScenePlayer* player = ZNGetGribScenePlayer())
            player->StopScene(actor->SceneSlot);
    // Written even when no scene was running, so whatever reads the blend time sees this value
    // after each call.
    actor->BlendTime = kInterruptedSceneBlend;
}

void ZNGribGraphicEntity::SetActorFlag(uint8_t bit, bool set)
{
    if (GribActor* actor = Actor())
        actor->Set(bit, set);
}

void ZNGribGraphicEntity::EndActing()
{
    GribActor* actor = Actor();
    if (actor == nullptr)
        return;
    // ReloadModel waits for this flag: the next Update that gets that far swaps in the fresh
    // model.
    actor->Set(kActorAbducted, true);
    if (actor->SceneSlot >= 0)
        StopActorScene();
}

void ZNGribGraphicEntity::ClearIdle()
{
    m_IdleTimer = 0;
    if (GribActor* actor = Actor())
        actor->Set2(kActorIdle, false);
}

void ZNGribGraphicEntity::StartFlight(int anim, int32_t mode, float spinRate)
{
    m_FlightAnim = anim;
    // The mode tells UpdateBlastFlight how to tilt the model: 0 along the velocity, 1 spinning at
    // spinRate radians a second, 2 a quarter turn off the velocity.
    m_FlightMode = mode;
    m_SpinRate = spinRate;
    // This state lasts for one update, in which UpdateBlastFlight takes the tilt at once instead
    // of easing towards it.
    m_AnimState = kGribAnimFlyingStart;
}

// Turns one queued event into clip changes and a new animation state. A movement that begins first
// takes off the clips of the one before, which would otherwise keep their weight under it. Update
// handles the events before it switches on the state, so the new state is posed in the same frame.
void ZNGribGraphicEntity::HandleEvent(const GribDataContainer* d, int32_t id, float value)
{
    const bool active = sActive == this;
    switch (id) {
    case 1:
        BlastOff();
        m_TurnInput = 0;
        SendHeldAccessoryHide();
        break;
    case 2:
        SendHeldAccessoryHide();
        LocomotionOff();
        BlastOff();
        m_AnimState = kGribAnimAir;
        m_AirAnim = kJumpStart;
        m_AirTime = 0.0f;
        m_AirWeight = 1.0f;
        Pose(kJumpStart, 0.0f, 1.0f);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        LocomotionOff();
        TailOff();
        m_AnimState = kGribAnimAir;
        // Event 4 is the back flip and 5 the forward flip; 3 and 6 share the plain jump.
        m_AirAnim = id == 4 ? kBackflip : id == 5 ? kFwdflip : kJump;
        m_AirTime = 0.0f;
        m_AirWeight = 1.0f;
        Pose(m_AirAnim, 0.0f, 1.0f);
        // The path follows from the values at take-off, so the landing point can be worked out
        // while the Grib is still in the air.
        QueueLandingLook(d);
        Say("Jump");
        break;
    case 7:
        AnimationsOff();
        m_AnimState = kGribAnimAir;
        m_AirAnim = kFall;
        m_AirTime = 0.0f;
        m_AirWeight = 0.0f; // it fades in
        Pose(kFall, 0.0f, 0.0f);
        // A fall cuts off a scene the Grib is acting in; the jumps above let it go on.
        StopActorScene();
        break;
    case 8:
        LocomotionOff();
        BlastOff();
        // The clip's weight grows with the size of the value, whatever its sign: 0.1 gives half
        // weight, and from 0.2 on it is full.
        Restart(kLand, std::clamp(5.0f * std::fabs(value), 0.0f, 1.0f));
        // The jump took the tail clips off, so the tail is put on the ground now and does not wait
        // for its turn.
        PoseTailOnGround(true);
        SpawnPoofEffect("ZNP_Grib_Hop_Poof", 0.0f);
        m_AnimState = kGribAnimWalk;
        if (GribActor* actor = Actor())
            actor->ResetLookAtTarget();
        break;
    case 9:
        AnimationsOff();
        Restart(kVault, 1.0f);
        break;
    case 10:
        // Only the active Grib hops by turn input; the others hop in UpdateHeading when they look
        // behind themselves.
        if (active)
            m_TurnInput = -1;
        break;
    case 11:
        if (active)
            m_TurnInput = 1;
        break;
    case 12:
        m_TurnInput = 0;
        break;
    case 13:
    case 14:
        ClearIdle();
        // Event 14 starts a flight as well but leaves a running scene alone.
        if (id == 13)
            StopActorScene();
        // Only a throw that goes upward faster than 0.1 is reported as a blast.
        if (d != nullptr && d->GetVelocity().y > 0.1f)
            Trigger(kActingBlasted, m_ActorSlot);
        AnimationsOff();
        m_FlightTime = m_OrientationX = m_OrientationZ = 0.0f;
        // Event 14 takes one fixed clip in mode 2. For event 13 the sign of the value picks the
        // clip, and at 0 a random bit chooses between another mode 0 clip and a tumble of pi to 5
        // pi radians a second.
        if (id == 14)
            StartFlight(kBlastflight3, 2, 0.0f);
        else if (value > 0.0f)
            StartFlight(kBlastflight4, 0, 0.0f);
        else if (value < 0.0f)
            StartFlight(kBlastflight5, 0, 0.0f);
        else if (ZefGraphicsRandom() & 0x04)
            StartFlight(kBlastflight2, 0, 0.0f);
        else
            StartFlight(kSkid, 1, 4.0f * kGribGraphicEntityPi * ZefGraphicsRandomFloat() + kGribGraphicEntityPi);
        break;
    case 15: {
        ClearIdle();
        AnimationsOff();
        SpawnPoofEffect(active ? "ZNP_Player_Land_Poof" : "ZNP_Grib_Land_Poof", 0.0f);
        m_RecoverTime = 0.0f;
        // Knocked flying, even when the flight began in this same frame.
        if (m_AnimState == kGribAnimFlying || m_AnimState == kGribAnimFlyingStart) {
            Trigger(kActingBlastSplat, m_ActorSlot);
            int32_t mode = m_FlightMode;
            // A tumbling Grib gets up by the angle at which it hit: below 135 or above 315 degrees
            // with the front clip, from 135 to 225 with the buried one, and in the rest it is
            // treated as mode 2, which draws one of the two back clips.
            if (mode == 1) {
                const float x = m_OrientationX;
                if (x < 0.75f * kGribGraphicEntityPi || x > 1.75f * kGribGraphicEntityPi)
                    m_RecoverAnim = kRecoverFront1;
                else if (x < 1.25f * kGribGraphicEntityPi)
                    m_RecoverAnim = kRecoverBurried1;
                else
                    mode = 2;
            }
            if (mode == 0)
                m_RecoverAnim = kRecoverFront1;
            else if (mode == 2)
                m_RecoverAnim = (ZefGraphicsRandom() & 0x100) ? kRecoverBack1 : kRecoverBack2;
        } else {
            Trigger(kActingFallSplat, m_ActorSlot);
            m_RecoverAnim = kRecoverBurried1;
        }
        m_AnimState = kGribAnimRecover;
        break;
    }
    case 17: {
        ClearIdle();
        StopActorScene();
        AnimationsOff();
        PoseTailOnGround(true);
        m_SlideTime = m_SlideWeight = m_SlideRetarget = 0.0f;
        m_SlideSpeed = 0.02f;
        // This has to be read before the next line overwrites the state. A Grib that starts to
        // slide from the walk waits 30 steps, or 0.6 seconds, before it looks along the slide;
        // from other states it waits one step.
        m_LookDelay = m_AnimState != kGribAnimWalk ? 1.0f : 30.0f;
        m_AnimState = kGribAnimSlide;
        break;
    }
    case 18:
        AnimationsOff();
        m_AnimState = kGribAnimSteered;
        break;
    case 19:
        ClearIdle();
        // A Grib that dies while drowning keeps its drowning pose, and no death scene is
        // triggered.
        if (m_AnimState != kGribAnimDrown) {
            OneShotsOff();
            AnimationsOff();
            m_AnimState = kGribAnimDead;
            Trigger(kActingDeath, m_ActorSlot);
        }
        break;
    case 21:
        ClearIdle();
        OneShotsOff();
        AnimationsOff();
        // The drowning clip starts without weight, and UpdateDrown fades it in.
        m_DrownWeight = 0.0f;
        m_AnimState = kGribAnimDrown;
        break;
    case 22:
        AnimationsOff();
        ClearIdle();
        // Tumbles at one full turn a second, with no blast trigger and without stopping a scene.
        StartFlight(kSkid, 1, kTwoPi);
        break;
    case 23:
        PlayThud(d);
        break;
    default:
        break; // 16, 20 and unknown ids do nothing
    }
}

void ZNGribGraphicEntity::PlayThud(const GribDataContainer* d)
{
    GribVoice* sounds = ZNGetGribVoice();
    if (sounds == nullptr)
        return; // no sound runtime: a silent landing
    // The old handle is released before it is overwritten, since nothing else would release it
    // afterwards. Each Grib therefore has one thud at a time.
    if (m_Thud >= 0)
        sounds->ReleaseSpeech(m_Thud);
    m_Thud = sounds->CreateSpeech("Thud");
    if (m_Thud < 0)
        return;
    if (d != nullptr)
        sounds->PlaceSpeech(m_Thud, d->GetPosition());
    sounds->PlaySpeech(m_Thud);
}

void ZNGribGraphicEntity::UpdateThinkingEffect()
{
    ZNParticleEffects* effects = ZNGetParticleEffects();
    const bool thinking = sActive == this && ZNIsComputerThinking();
    // The handle doubles as the state: 0 means no effect, so one is made when thinking begins and
    // deleted when it ends. If making it fails with 0, the next frame tries again.
    if (thinking && m_ThinkingEffect == 0 && effects != nullptr && m_Model)
        m_ThinkingEffect =
            effects->CreateParticleEffectAt(m_Model.Get(), "NameLocator", "ZNP_GribThinking", GetTaskId());
    else if (!thinking && m_ThinkingEffect != 0) {
        if (effects != nullptr)
            effects->DeleteParticleEffect(m_ThinkingEffect);
        m_ThinkingEffect = 0;
    }
}

void ZNGribGraphicEntity::QueueLandingLook(const GribDataContainer* d)
{
    if (d == nullptr)
        return;
    // The values at take-off are copied, so the search does not depend on where the Grib is later.
    // A new jump replaces a search still under way.
    m_LandingLook = {d->GetPosition(), d->GetVelocity(), d->GetAcceleration(), 0};
    m_LandingLookPending = true;
}

void ZNGribGraphicEntity::UpdateLandingLook()
{
    // The path is swept a slice a frame, up to ten seconds of flight.
    constexpr uint32_t kLookSlice = 2000, kLookLimit = 10000;
    if (!m_LandingLookPending)
        return;
    LandingLookRequest& r = m_LandingLook;
    // Swept counts the steps already searched. The start and velocity of the next slice are worked
    // out from the take-off values by p + v t + a t x t / 2 and v + a t, so rounding does not
    // build up from slice to slice.
    const float t = float(r.Swept);
    const XVector3 start = r.Position + r.Velocity * t + r.Acceleration * (0.5f * t * t);
    const XVector3 velocity = r.Velocity + r.Acceleration * t;
    TrajectorySweep(start, velocity, r.Acceleration, kLookSlice, false, 0, 0);
    const LandCollisionQuery& hit = GetLandCollisionQuery();
    // A hit step beyond the slice means that nothing was hit. With 2000 steps a frame the search
    // gives up after the fifth slice, at 10000.
    if (hit.HitStep > kLookSlice) {
        r.Swept += kLookSlice;
        m_LandingLookPending = r.Swept < kLookLimit; // no landing within reach: no look
        return;
    }
    m_LandingLookPending = false;
    const float at = float(hit.HitStep);
    const XVector3 landing = start + velocity * at + r.Acceleration * (0.5f * at * at);
    // The point looked at lies 30 units past the landing place along the heading, so the Grib
    // looks ahead and not straight at its feet.
    if (GribActor* target = TargetActor())
        target->Position = landing + GroundDirection(m_Heading) * 30.0f;
    if (GribActor* actor = Actor())
        actor->SetLookAtTarget(int8_t(m_TargetActorSlot));
}

void ZNGribGraphicEntity::ProcessAnimEvents(const GribDataContainer* d)
{
    // The size is read again at each turn and the entries are passed by value, so an event posted
    // while another is handled is still dealt with in this frame.
    for (size_t i = 0; i < m_EventIds.size(); ++i)
        HandleEvent(d, m_EventIds[i], m_EventValues[i]);
    m_EventIds.clear();
    m_EventValues.clear();
}

// ---------------------------------------------------------------------------------------------
// Every frame

int32_t ZNGribGraphicEntity::Update(uint32_t timeMs)
{
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks != nullptr && tasks->IsPaused()) {
        // The time is kept up to date during a pause; otherwise the first frame afterwards would
        // take the whole pause as one huge step.
        m_LastTime = timeMs;
        return 0;
    }
    const GribDataContainer* d = ZNGetGribData(m_GribSlot);
    if (d == nullptr || !(m_Flags & 1))
        return 0;
    if (m_FirstUpdate) {
        m_FirstUpdate = false;
        // There is no earlier tail angle to blend from, so the tail takes its target angle at
        // once.
        PoseTailOnGround(true, true);
        // Pretends that the last frame was 20 ms ago, which makes the first frame exactly one step
        // long.
        m_LastTime = timeMs - 20;
    }
    // The first graphic to see a new time passes the tail turn on, and the rest find the time
    // already noted. The turn counts down and goes from slot 0 to the highest.
    if (timeMs != sTailTurnFrame) {
        sTailTurnFrame = timeMs;
        sTailTurn = (sTailTurn + kGribSlotCount - 1) % kGribSlotCount;
    }
    // The frame's length in steps of 20 ms: a frame of 50 ms counts 2.5. Clip times add 0.02
    // seconds for each step.
    m_FrameSteps = float(timeMs - m_LastTime) / 20.0f;
    m_LastTime = timeMs;
    UpdateOneShots();
    UpdateThinkingEffect();
    UpdateIdle();
    UpdateHeading(d);
    UpdateSickAndAbducted(d);
    ProcessAnimEvents(d);
    switch (m_AnimState) {
    case kGribAnimWalk:
    case kGribAnimDead:
        UpdateWalk(d);
        break;
    case kGribAnimSteered:
        UpdateRig(d, 1, m_RigWeaponPose);
        break;
    case kGribAnimAir:
        UpdateAir(d);
        break;
    case kGribAnimFlying:
    case kGribAnimFlyingStart:
        UpdateBlastFlight(d);
        break;
    case kGribAnimRecover:
        UpdateRecover();
        break;
    case kGribAnimSlide:
        UpdateSlide(d);
        break;
    case kGribAnimDrown:
        UpdateDrown(d);
        break;
    default:
        break;
    }
    // The second pass of the frame, after events and state methods may have changed the state or
    // the turn input. The easing of heading and tail and the hop's time advance in both passes, so
    // dropping either call would slow the turning down.
    UpdateHeading(d);
    UpdateShadowBlobs(d);
    UpdateLandingLook();
    // This puts the tilt on the model and so has to follow the state methods, which work the tilt
    // out.
    UpdateScreenPresence(d);
    UpdateWadeRipples(d);
    ReloadModel();
    UpdateCameraProximity(d);
    return 0;
}

void ZNGribGraphicEntity::ReloadModel()
{
    const GribActor* actor = Actor();
    if (m_ModelSwapped || actor == nullptr || !actor->Has(kActorAbducted))
        return;
    // Let go by an abduction: the Grib comes back as a fresh model with a fresh rig, bare of
    // what it wore (hat, glasses, moustache and gloves stay with the abductors).
    m_ModelSwapped = true;
    m_Hat.Reset();
    m_Moustache.Reset();
    m_Glasses.Reset();
    // The rig is bound to the old model, so it goes before that model is replaced.
    m_Rig.reset();
    CreateModel(m_Heading);
    // The entity keeps the light, so it moves over to the new model with its tint.
    if (m_Model && m_Light && m_Model->IsLit() == S_OK && ZefFailed(m_Model->AddLight(m_Light.Get())))
        m_Light.Reset(); // the fresh model goes without the tint
    LookUpAnimations();
    if (m_Model && m_HideFlags != 0)
        (void)m_Model->SetVisible(false); // the new model keeps the hiding reasons
    m_Rig = std::make_unique<GribRig>();
    m_Rig->Bind(m_ActorSlot, m_Model.Get());
    m_Rig->SetEyebrows(m_HatShowsEyebrows);
    m_Rig->SetEffectOwner(GetTaskId());
}

void ZNGribGraphicEntity::UpdateOneShots()
{
    for (OneShot& shot : m_OneShots) {
        if (shot.Anim < 0)
            continue;
        // The end is tested before the pose: with a length of 0.05 and one step a frame, the clip
        // is posed at 0, 0.02 and 0.04 and removed on the fourth frame. A clip of length 0 still
        // shows for one frame.
        if (shot.Time > shot.Length) {
            SetAnimationBlend(shot.Anim, shot.Time, 0.0f);
            shot = OneShot();
        } else {
            SetAnimationBlend(shot.Anim, shot.Time, 1.0f);
            shot.Time += m_FrameSteps * 0.02f;
        }
    }
}

void ZNGribGraphicEntity::UpdateIdle()
{
    // At the limit the timer stands still until ClearIdle resets it, so the idle flag is set just
    // once for each idle spell.
    if (m_IdleTimer >= kIdleMilliseconds)
        return;
    m_IdleTimer = std::min(kIdleMilliseconds, m_IdleTimer + int32_t(m_FrameSteps * 20.0f));
    if (m_IdleTimer >= kIdleMilliseconds)
        if (GribActor* actor = Actor())
            actor->Set2(kActorIdle, true);
}

void ZNGribGraphicEntity::UpdateRig(const GribDataContainer* d, uint8_t mode, uint8_t weaponPose)
{
    // The face and limbs only pose the model: nothing to pose for where no frame is shown.
    if (m_Rig != nullptr && Zef3dAppBase::ShowsFrames())
        m_Rig->Update(d, mode, weaponPose, m_FrameSteps);
}

void ZNGribGraphicEntity::UpdateHeading(const GribDataContainer* d)
{
    const bool active = sActive == this;
    // The active Grib, and one in any state but walking or dead, turns as the match data say. The
    // others turn after the direction their rig looks in.
    if (active || (m_AnimState != kGribAnimWalk && m_AnimState != kGribAnimDead)) {
        m_TargetHeading = d->GetOrientation().y;
    } else if (m_Rig != nullptr) {
        const XVector3& look = m_Rig->GetLookDirection();
        // Twice a frame for every standing Grib, and the target heading seldom changes.
        if (!m_TargetDirectionKnown ||
            std::bit_cast<uint32_t>(m_TargetDirectionHeading) != std::bit_cast<uint32_t>(m_TargetHeading)) {
            m_TargetDirection = GroundDirection(m_TargetHeading);
            m_TargetDirectionHeading = m_TargetHeading;
            m_TargetDirectionKnown = true;
        }
        const XVector3 heading = m_TargetDirection;
        // A negative dot product means that the look is more than a quarter turn away. With
        // heading 0, which is (0, 0, 1), and a look of (1, 0, -0.1) the product is -0.1. The cross
        // term below is 1, so the heading grows by a quarter turn to +x, where the product is
        // positive and no further hop follows.
        if (heading.x * look.x + heading.z * look.z < 0.0f) {
            // Looking behind: hop a quarter turn towards the look.
            if (heading.z * look.x - look.z * heading.x < 0.0f) {
                m_TargetHeading -= kGribGraphicEntityHalfPi;
                Restart(kHopRight, 1.0f);
            } else {
                m_TargetHeading += kGribGraphicEntityHalfPi;
                Restart(kHopLeft, 1.0f);
            }
        }
    }
    const float steps = m_FrameSteps;
    auto follow = [steps](float value, float target, float clampTo, float maxStep) {
        // Caught up (as a standing Grib mostly is): the blend below moves a zero difference nowhere.
        if (value == target && std::isfinite(target) && steps >= 0.0f && std::isfinite(steps))
            return target + 0.0f;
        // The difference goes the short way round and is cut to clampTo, so the body stays within
        // 36 degrees of its target and the tail within a quarter turn of the body.
        const float difference = std::clamp(WrapAngle(value - target), -clampTo, clampTo);
        // What shrinks is the difference, not the angle itself, so the wrap at half a turn causes
        // no jump. A body 0.4 behind would blend to 0.2 in one step, but the limit of 0.08 leaves
        // it 0.32 behind.
        return target + BlendTowardsWeighted(difference, 0.0f, 1.0f, maxStep, steps);
    };
    m_Heading = follow(m_Heading, m_TargetHeading, 0.62831855f, 0.08f);
    // The tail follows the heading just worked out, not the target, so it trails behind the body.
    m_TailHeading = follow(m_TailHeading, m_Heading, kGribGraphicEntityHalfPi, 0.1f);
    PlayHopTurn();
}

void ZNGribGraphicEntity::PlayHopTurn()
{
    const int want = m_TurnInput < 0 ? kHopLeft : m_TurnInput > 0 ? kHopRight : -1;
    // An index of -1 means that no hop is running. A new one is only set up here and gets its
    // first pose at the next call.
    if (m_HopAnim < 0) {
        if (want >= 0) {
            m_HopAnim = want;
            m_HopTime = 0.0f;
            m_HopLength = Length(want);
            m_HopWeight = 1.0f;
        }
        return;
    }
    // A change of side drops the old clip at once and starts the other from its beginning.
    if (want >= 0 && want != m_HopAnim) {
        Pose(m_HopAnim, 0.0f, 0.0f);
        m_HopAnim = want;
        m_HopTime = 0.0f;
        m_HopLength = Length(want);
        return;
    }
    // While the input is held the weight moves to 1. After release it halves at each call: 1, 0.5,
    // 0.25.
    m_HopWeight = (m_HopWeight + std::fabs(float(m_TurnInput))) / 2.0f;
    Pose(m_HopAnim, m_HopTime, m_HopWeight);
    m_HopTime += m_FrameSteps * 0.02f;
    // At its end the clip starts again while the input is held and is taken off otherwise. A
    // missing clip has length 0 and reaches its end at once.
    if (m_HopTime >= m_HopLength) {
        if (want >= 0) {
            m_HopTime = 0.0f;
        } else {
            Pose(m_HopAnim, 0.0f, 0.0f);
            m_HopAnim = -1;
        }
    }
}

void ZNGribGraphicEntity::PoseTailOnGround(bool forced, bool atOnce)
{
    // An unforced call probes the ground only when it is this Grib's turn, which spares a crowd of
    // standing Gribs two sweeps each per frame.
    if (!forced && sTailTurn != m_GribSlot)
        return;
    if (!Zef3dAppBase::ShowsFrames())
        return; // the tail's two ground probes only pose it
    const GribDataContainer* d = ZNGetGribData(m_GribSlot);
    if (d == nullptr)
        return;
    // Straight down 6 behind the Grib from 7 up: the ground under the tail, Gribs, crates and
    // sentry guns included, the Grib's own spheres not.
    const XVector3 behind = GroundDirection(m_TargetHeading);
    const XVector3 p = d->GetPosition();
    const XVector3 down{0.0f, -1.0f, 0.0f}, still{0.0f, 0.0f, 0.0f};
    // The sweep goes down one unit a step from 7 above the Grib's position, so step 7 is level
    // ground and step 14 is 7 below it.
    TrajectorySweep(p + XVector3{0.0f, 7.0f, 0.0f} - behind * 6.0f, down, still, 14, false, 0x811, m_LogicTask);
    const uint32_t tail = GetLandCollisionQuery().HitStep;
    // With nothing to rest on, both clips lose their weight and the shares in the air start again
    // from 0.
    if (tail > 14) {
        m_TipInAir = m_TailInAir = 0.0f;
        m_TailNoGround = m_TipNoGround = false;
        Pose(kTailAngle, 1.0f, 0.0f);
        Pose(kTipAngle, 1.0f, 0.0f);
        return;
    }
    m_TailNoGround = false;
    // The slope as a share of a quarter turn: level ground at step 7 gives 0, and ground 6 lower
    // at step 13 gives atan(1), which is 0.5.
    const float tailTarget = ZefDetAtan((float(tail) - 7.0f) / 6.0f) / kGribGraphicEntityHalfPi;
    m_TailAngle = atOnce ? tailTarget : BlendTowardsWeighted(m_TailAngle, tailTarget, 3.0f, 0.1f, 1.0f);
    // Then the ground under the tip, further back beyond the tail's reach.
    const XVector3 from =
        p + XVector3{0.0f, 22.0f - float(tail), 0.0f} - behind * (6.0f * ZefDetCos(m_TailAngle) + 5.0f);
    // The start lies 15 above the ground found under the tail, so step 15 is level with that
    // ground and the sweep reaches 15 below it.
    TrajectorySweep(from, down, still, 30, false, 1, m_LogicTask);
    const uint32_t tip = GetLandCollisionQuery().HitStep;
    m_TipNoGround = tip > 30;
    // The tail's own angle is taken off because the tip bends relative to the tail. Without ground
    // the tip keeps its last angle.
    if (!m_TipNoGround)
        m_TipAngle = ZefDetAtan((float(tip) - 15.0f) / 5.0f) / kGribGraphicEntityHalfPi - m_TailAngle;
    m_TipInAir =
        m_TipNoGround ? BlendTowards(m_TipInAir, 1.0f, 3.0f, 0.1f) : BlendTowards(m_TipInAir, 0.0f, 1.0f, 0.2f);
    m_TailInAir =
        m_TailNoGround ? BlendTowards(m_TailInAir, 1.0f, 7.0f, 0.1f) : BlendTowards(m_TailInAir, 0.0f, 1.0f, 0.2f);
    Pose(kTailAngle, (1.0f - m_TailAngle) * (1.0f - m_TailInAir) + 0.5f * m_TailInAir, 1.0f);
    // On the ground an angle of 0 gives time 1 and lower ground gives less; a tip fully in the air
    // takes 0.5. An angle of 0.2 gives 0.8 on the ground and 0.65 with the share in the air at one
    // half.
    Pose(kTipAngle, (1.0f - m_TipAngle) * (1.0f - m_TipInAir) + 0.5f * m_TipInAir, 1.0f);
}

void ZNGribGraphicEntity::PoseTailLag()
{
    // Time 1 is a tail in line with the body; a body turned 0.3 radians ahead of it gives 0.7.
    Pose(kTailLag, 1.0f - WrapAngle(m_Heading - m_TailHeading), 1.0f);
}

void ZNGribGraphicEntity::UpdateWalk(const GribDataContainer* d)
{
    const XVector3 v = d->GetVelocity();
    // Only the speed over the ground counts, so rising or falling does not move the legs.
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    PoseTailLag();
    if (speed == 0.0f) {
        // A stopping Grib eases to the nearer end of its stride: a phase above 0.25 goes on to 0.5
        // and a smaller one goes back to 0. The wrap below makes both ends the same place in the
        // clip.
        m_WalkPhase = BlendTowards(m_WalkPhase, m_WalkPhase > 0.25f ? 0.5f : 0.0f, 1.0f, 0.05f);
        m_WalkWeight = BlendTowards(m_WalkWeight, 0.0f, 1.0f, 0.1f);
        PoseTailOnGround(false);
    } else {
        // The stride grows with speed and time together, so the legs keep pace with the ground
        // covered: a speed of 0.1 adds 0.045 in one step.
        m_WalkPhase += speed * m_FrameSteps * 0.45f;
        m_WalkWeight = BlendTowards(m_WalkWeight, 1.0f, 1.0f, 0.1f);
        PoseTailOnGround(true);
    }
    // The count limits the loop for a phase that is huge or infinite and would not come down by
    // halves.
    for (int i = 0; i < 1000 && m_WalkPhase >= 0.5f; ++i)
        m_WalkPhase -= 0.5f;
    Pose(kWalk, m_WalkPhase, m_WalkWeight);
    // The tail's walking swing fades as far as the tail or its tip hangs in the air.
    Pose(kWalkTail, m_WalkPhase, (1.0f - std::max(m_TailInAir, m_TipInAir)) * m_WalkWeight);
    bool retreating = false;
    // A walk during a retreat scene counts as standing for the face, so the scene's expressions
    // are not held still.
    if (const GribActor* actor = Actor())
        retreating = actor->ActingEvent == kActingRetreat && actor->SceneSlot >= 0;
    // A walking Grib keeps its face still; a standing one shows expressions unless its weapon
    // pose asks for the held pose.
    const bool moving = speed != 0.0f && !retreating;
    UpdateRig(d, moving ? 1 : m_WeaponPose, m_RigWeaponPose);
    // A flight may have left a tilt, which UpdateScreenPresence would otherwise put on the walking
    // model.
    m_OrientationX = m_OrientationZ = 0.0f;
}

void ZNGribGraphicEntity::UpdateAir(const GribDataContainer* d)
{
    const float length = Length(m_AirAnim);
    // The take-off clip first plays to its end, and min stops it exactly there so that its last
    // pose holds. From then on the Grib leans with the input.
    if (m_AirTime < length) {
        m_AirTime = std::min(length, m_AirTime + m_FrameSteps * 0.02f);
        m_AirTiltFB = m_AirTiltLR = 0.5f;
        m_AirTiltWeight = 0.0f;
    } else {
        const XVector3 h = GroundDirection(d->GetOrientation().y);
        const XVector3 i = d->GetInputImpulse() * 20.0f;
        // The impulse is split along and across the heading by a dot and a cross product. A scaled
        // input of 1 straight ahead gives (1 - 1) / 2 = 0, no input 0.5 and full backward input 1;
        // the poses below multiply this share by the clip's length.
        m_AirTiltFB = BlendTowards(m_AirTiltFB, (1.0f - (h.x * i.x + h.z * i.z)) / 2.0f, 1.0f, 0.1f);
        m_AirTiltLR = BlendTowards(m_AirTiltLR, (1.0f - (i.x * h.z - i.z * h.x)) / 2.0f, 1.0f, 0.1f);
        m_AirTiltWeight = BlendTowards(m_AirTiltWeight, 1.0f, 1.0f, 0.1f);
    }
    m_AirWeight = BlendTowards(m_AirWeight, 1.0f, 1.0f, 0.1f);
    Pose(m_AirAnim, m_AirTime, m_AirWeight);
    Pose(kATFB, Length(kATFB) * m_AirTiltFB, m_AirTiltWeight);
    Pose(kATLR, Length(kATLR) * m_AirTiltLR, m_AirTiltWeight);
    UpdateRig(d, 1, m_RigWeaponPose);
    m_OrientationX = m_OrientationZ = 0.0f;
}

void ZNGribGraphicEntity::UpdateBlastFlight(const GribDataContainer* d)
{
    const float length = Length(m_FlightAnim);
    m_FlightTime += m_FrameSteps * 0.02f;
    // The clip loops. fmod by 0 would give NaN, so a missing clip leaves the time alone.
    if (length > 0.0f)
        m_FlightTime = std::fmod(m_FlightTime, length);
    Pose(m_FlightAnim, m_FlightTime, 1.0f);
    const XVector3 v = d->GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float target = m_OrientationX;
    if (m_FlightMode == 1) {
        m_OrientationX += m_SpinRate * m_FrameSteps * 0.02f;
        // Kept within one turn, because the landing case in HandleEvent picks the recovery clip by
        // ranges of this angle.
        if (m_OrientationX > kTwoPi)
            m_OrientationX -= kTwoPi;
        target = m_OrientationX;
    } else if (speed > 0.0f) {
        // The angle between the velocity and straight up: 0 rising, a quarter turn in level
        // flight, half a turn falling. In mode 2 level flight therefore gives no tilt. The clamp
        // keeps rounding from pushing the cosine outside the range of acos.
        const float along = ZefDetAcos(std::clamp(v.y / speed, -1.0f, 1.0f));
        target = m_FlightMode == 0 ? along : kGribGraphicEntityHalfPi - along;
    }
    // A flight that has just started takes its angle at once; later frames ease towards it by at
    // most 6 degrees a call.
    m_OrientationX =
        m_AnimState == kGribAnimFlyingStart ? target : BlendTowards(m_OrientationX, target, 3.0f, 0.10471976f);
    m_AnimState = kGribAnimFlying;
    UpdateRig(d, 1, m_RigWeaponPose);
    m_OrientationZ = 0.0f;
}

void ZNGribGraphicEntity::UpdateRecover()
{
    m_RecoverTime += m_FrameSteps * 0.02f;
    if (m_RecoverTime >= Length(m_RecoverAnim)) {
        // The walk is posed from the next update on; until then the tail is already put on the
        // ground.
        m_AnimState = kGribAnimWalk;
        Pose(m_RecoverAnim, 0.0f, 0.0f);
        PoseTailOnGround(true);
        return;
    }
    Pose(m_RecoverAnim, m_RecoverTime, 1.0f);
    m_OrientationX = m_OrientationZ = 0.0f;
    UpdateRig(ZNGetGribData(m_GribSlot), 1, m_RigWeaponPose);
}

void ZNGribGraphicEntity::UpdateSlide(const GribDataContainer* d)
{
    PoseTailLag();
    PoseTailOnGround(false);
    UpdateRig(d, 1, m_RigWeaponPose);
    m_OrientationX = m_OrientationZ = 0.0f;
    const float length = Length(kSkidArms);
    m_SlideRetarget -= m_FrameSteps;
    // Every 10 to 60 steps, or 0.2 to 1.2 seconds, the arms get a new random place in their clip
    // to make for.
    if (m_SlideRetarget <= 0.0f) {
        m_SlideTargetTime = ZefGraphicsRandomFloat() * length;
        m_SlideRetarget = ZefGraphicsRandomFloat() * 50.0f + 10.0f;
    }
    if (m_LookDelay > 0.0f) {
        m_LookDelay = std::max(0.0f, m_LookDelay - m_FrameSteps);
        if (m_LookDelay == 0.0f)
            if (GribActor* actor = Actor()) {
                // The target record is moved along the slide at the end of this method, so the
                // look stays on the way ahead.
                actor->SetLookAtTarget(int8_t(m_TargetActorSlot));
                actor->ResetGestureTarget();
            }
    }
    // The arms come in only once the delay is over, together with the look.
    if (m_LookDelay == 0.0f)
        m_SlideWeight = BlendTowards(m_SlideWeight, 1.0f, 1.0f, 0.2f);
    m_SlideTime += m_SlideSpeed;
    if (length > 0.0f) {
        m_SlideTime = std::fmod(m_SlideTime, length);
        // fmod keeps the sign, so a time that has run backwards past 0 is brought round to the end
        // of the clip.
        if (m_SlideTime < 0.0f)
            m_SlideTime += length;
    }
    const float gap = std::fabs(m_SlideTargetTime - m_SlideTime);
    const bool later = m_SlideTargetTime > m_SlideTime;
    const bool rise = later ? gap < m_SlideTime / 2.0f : gap >= m_SlideTime / 2.0f;
    // The speed is nudged by 0.002 a call and held within 0.006 either way, so the arms change
    // direction gradually. The 0.02 set when the slide began lasts for the first call only.
    m_SlideSpeed = std::clamp(m_SlideSpeed + (rise ? 0.002f : -0.002f), -0.006f, 0.006f);
    Pose(kSkidArms, m_SlideTime, m_SlideWeight);
    if (GribActor* target = TargetActor()) {
        const XVector3 n = d->GetSupportNormal();
        const XVector3 v = d->GetVelocity();
        // The part of the velocity along the surface normal is taken out, so the point looked at
        // runs along the ground; it lies 20 off the surface and 2000 times the remaining velocity
        // ahead. This needs a normal of length 1.
        const float along = v.x * n.x + v.y * n.y + v.z * n.z;
        target->Position = d->GetPosition() + n * 20.0f + (v - n * along) * 2000.0f;
    }
}

void ZNGribGraphicEntity::UpdateDrown(const GribDataContainer* d)
{
    // The vertical speed picks the place in the clip: 0 when sinking at 0.1 or faster, 1 at rest
    // and 2 when rising at 0.1 or faster.
    Pose(kFallDrown, std::clamp(10.0f * d->GetVelocity().y, -1.0f, 1.0f) + 1.0f, m_DrownWeight);
    m_DrownWeight = BlendTowards(m_DrownWeight, 1.0f, 2.0f, 0.3f);
    // The tilt left from a flight is eased out by at most 3 degrees a call and not dropped at
    // once.
    m_OrientationX = BlendTowards(m_OrientationX, 0.0f, 10.0f, 0.05235988f);
    m_OrientationZ = BlendTowards(m_OrientationZ, 0.0f, 10.0f, 0.05235988f);
    UpdateRig(d, 1, 1);
}

void ZNGribGraphicEntity::UpdateSickAndAbducted(const GribDataContainer* d)
{
    GribActor* actor = Actor();
    const bool sick = d->GetPoisonRate() > 0;
    // The scene is triggered only on the frame in which the poison sets in, not for as long as it
    // lasts.
    if (sick && !m_WasSick)
        Trigger(kActingPoisoned, m_ActorSlot);
    m_WasSick = sick;
    m_SickTarget = sick ? 1.0f : 0.0f;
    if (actor != nullptr)
        actor->Set(kActorSick, sick);
    m_AbductedTarget = (d->GetFlags() & 0x400) ? 1.0f : 0.0f;
    // At 0.05 a frame the tint needs 20 frames to come or go in full.
    auto step = [](float value, float target) { return value + std::clamp(target - value, -0.05f, 0.05f); };
    m_SickBlend = step(m_SickBlend, m_SickTarget);
    m_AbductedBlend = step(m_AbductedBlend, m_AbductedTarget);
    TintLight();
}

void ZNGribGraphicEntity::UpdateScreenPresence(const GribDataContainer* d)
{
    const XVector3 p = d->GetPosition();
    if (m_Model) {
        // A live instance takes it.
        (void)m_Model->SetPositionAndRotation({p.x, p.y + 3.0f, p.z}, {m_OrientationX, m_Heading, m_OrientationZ});
    }
    if (m_Light)
        m_Light->m_Position = p + XVector3{0.0f, 10.0f, 0.0f};
    GribActor* actor = Actor();
    if (actor == nullptr)
        return;
    bool onScreen = true, aimedAt = false; // without a world camera every Grib counts as seen
    if (XCamera* camera = GribGraphicWorldCamera()) {
        const XMatrix4& m = camera->GetViewMatrix();
        const XVector3 v{p.x * m.At(0, 0) + p.y * m.At(1, 0) + p.z * m.At(2, 0) + m.At(3, 0),
                         p.x * m.At(0, 1) + p.y * m.At(1, 1) + p.z * m.At(2, 1) + m.At(3, 1),
                         p.x * m.At(0, 2) + p.y * m.At(1, 2) + p.z * m.At(2, 2) + m.At(3, 2)};
        const XCameraFrustum& f = camera->GetFrustum();
        // The camera looks down its -z; the view limits widen with the depth unless orthographic.
        const float depth = -v.z;
        // The frustum's edges are measured at the near distance and grow with depth: with Near 0.5
        // and Right 0.3, a Grib at depth 50 may lie up to 30 to the right.
        const float reach = f.Orthographic ? 1.0f : (f.Near > 0.0f ? depth / f.Near : 0.0f);
        onScreen = depth > 0.0f && v.x >= f.Left * reach && v.x <= f.Right * reach && v.y >= f.Bottom * reach &&
                   v.y <= f.Top * reach;
        // The active Grib's weapon is looked up only for a Grib near the middle of the view.
        if (onScreen && std::fabs(v.x) < 30.0f && std::fabs(v.y) < 30.0f) {
            const GribDataContainer* active = sActive != nullptr ? ZNGetGribData(sActive->m_GribSlot) : nullptr;
            const int32_t weapon = active != nullptr ? int32_t(active->GetWeaponIndex()) : 0;
            ZNCameraDirector* director = ZNGetCameraDirector();
            aimedAt = director != nullptr && director->GetCurrentCameraKind() == kHeadCameraKind && weapon >= 1 &&
                      weapon <= 31;
        }
    }
    actor->Set(kActorOnScreen, onScreen);
    const int32_t step = int32_t(m_FrameSteps * 20.0f);
    // The meter counts milliseconds and moves both ways. At 20 ms a frame a Grib must be aimed at
    // for five frames before it counts as targeted, so a quick sweep of the view sets nothing off.
    if (aimedAt && m_TargetedMeter < 100)
        m_TargetedMeter += step;
    else if (!aimedAt && m_TargetedMeter > 0)
        m_TargetedMeter -= step;
    // For three seconds after a trigger the flag is left set and no other trigger is sent. A Grib
    // still aimed at when they are over triggers again.
    if (m_TargetedCooldown >= 1) {
        m_TargetedCooldown -= step;
    } else if (m_TargetedMeter < 100) {
        actor->Set(kActorTargeted, false);
    } else {
        m_TargetedCooldown = 3000;
        actor->Set(kActorTargeted, true);
        Trigger(kActingTargeted, ActingTriggerMessage::kNoActor);
    }
}

void ZNGribGraphicEntity::UpdateCameraProximity(const GribDataContainer* d)
{
    XVector3 camera{};
    bool close = false;
    if (ZNGetCameraPosition(&camera)) {
        // Measured from a point 15 above the Grib's position and compared as a square, which saves
        // the root.
        const XVector3 above = d->GetPosition() + XVector3{0.0f, 15.0f, 0.0f};
        const XVector3 gap = camera - above;
        close = gap.x * gap.x + gap.y * gap.y + gap.z * gap.z < kCameraHideDistanceSquared;
    }
    // The active Grib stays visible with the camera close while the accessory handler runs.
    if (close && !(sActive == this && sAccessoryHandlerRunning))
        SetHideFlags(kGribHideCameraClose);
    else
        SetHideFlags(~kGribHideCameraClose);
}

// ---------------------------------------------------------------------------------------------
// Turns and speech

void ZNGribGraphicEntity::SetActiveGraphic(bool active)
{
    if (active) {
        if (sActive == this)
            return;
        // The old graphic steps down before the pointer moves, since its own call puts its clips
        // and bounds back only while sActive still names it.
        if (sActive != nullptr)
            sActive->SetActiveGraphic(false);
        if (GribActor* actor = Actor(); actor != nullptr && actor->SceneSlot >= 0)
            StopActorScene();
        Trigger(kActingStartTurn, kNoActorSlot);
        if (m_Model)
            (void)m_Model->SetNeverCulled(); // a model that cannot be unbounded is still drawn
        sActive = this;
        return;
    }
    if (sActive != this)
        return;
    if (m_Model)
        (void)m_Model->SetBoundsDynamic(); // the bound follows the model again
    Pose(kFP, 0.0f, 0.0f);
    // The three axis clips are neutral at time 1, as SetActiveGribFirstPersonPose adds 1 to each
    // offset.
    Pose(kFPX, 1.0f, 1.0f);
    Pose(kFPY, 1.0f, 1.0f);
    Pose(kFPZ, 1.0f, 1.0f);
    sActive = nullptr;
    m_TurnInput = 0;
}

void ZNGribGraphicEntity::Say(const char* phrase)
{
    uint32_t voices = 1;
    if (ZefFailed(ZNGetDataBool("Opt.VoicesOn", &voices)))
        voices = 1; // without the option the voices are on
    if (!voices || phrase == nullptr || m_Rig == nullptr)
        return;
    const GribDataContainer* d = ZNGetGribData(m_GribSlot);
    const char* bank = d != nullptr ? d->GetSfxBankName().c_str() : "";
    // A Grib with no bank of its own shares the bank of the classic voice.
    if (bank[0] == '\0' || std::strcmp(bank, "Classic") == 0)
        bank = "voclassi";
    m_Rig->Say(bank, phrase, false);
}

void ZNGribGraphicEntity::SetActorName(const char* name)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    GribActor* actor = scenes != nullptr && name != nullptr ? scenes->GetActor(m_ActorSlot) : nullptr;
    if (actor != nullptr)
        actor->Name = name;
}

// ---------------------------------------------------------------------------------------------
// The active Grib's graphic

void SetActiveGribOrientationX(float x)
{
    // This function and those below it pass their call on to the active graphic. When no Grib is
    // active they do nothing or return a neutral value, so callers need not ask first.
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->SetOrientationX(x);
}

void SetActiveGribOrientationZ(float z)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->SetOrientationZ(z);
}

void ClearActiveGribGraphicOverride()
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->ClearIdle();
}

void PlayActiveGribAnimation(const char* name)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->PlayAnimation(name);
}

void StopActiveGribAnimation(const char* name)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->StopAnimation(name);
}

float GetActiveGribAnimationLength(const char* name, int32_t* index)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        return g->AnimationLength(name, index);
    // Set here too, so that the caller does not go on with an index left from an earlier call.
    if (index != nullptr)
        *index = -1;
    return 0.0f;
}

void SetActiveGribAnimation(const char* name, float time, float weight)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->SetAnimation(name, time, weight);
}

void SetActiveGribAnimationBlend(int32_t index, float time, float weight)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->SetAnimationBlend(index, time, weight);
}

void SetActiveGribWeaponPose(uint8_t pose)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->SetWeaponPose(pose);
}

void SetActiveGribRigWeaponBlend(uint8_t pose)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->SetRigWeaponPose(pose);
}

void ShareActiveGribLights(XGraphicalInstanceCore* instance)
{
    ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive();
    if (g == nullptr || g->GetModel() == nullptr || instance == nullptr || instance->GetKind() != kResourceKindMesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(instance);
    if (mesh->IsLit() == S_OK)
        (void)mesh->ShareLights(g->GetModel()); // an instance that cannot share stays lit by its own
}

bool GetActiveGribLocatorTransform(XGraphicalInstanceCore* instance, const char* node)
{
    ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive();
    if (g == nullptr || g->GetModel() == nullptr || instance == nullptr || node == nullptr)
        return false;
    // The instance is hung under the named node of the active Grib's model; no matrix is handed
    // back. The lights are shared only once it hangs there.
    if (ZefFailed(g->GetModel()->AttachChild(instance, node)))
        return false;
    ShareActiveGribLights(instance);
    return true;
}

uint32_t CreateParticleEffectAtActiveGrib(const char* effect, const char* locator, TaskId owner)
{
    ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive();
    ZNParticleEffects* effects = ZNGetParticleEffects();
    // 0 stands for no effect, which is also what this class tests before it deletes one.
    if (g == nullptr || g->GetModel() == nullptr || effects == nullptr || effect == nullptr)
        return 0;
    return effects->CreateParticleEffectAt(g->GetModel(), locator != nullptr ? locator : "", effect, owner);
}

XVector3 GetActiveGribNodePosition(const char* node)
{
    ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive();
    XMatrix43 matrix;
    // A node that cannot be found gives the origin, the same as having no active Grib.
    if (g == nullptr || g->GetModel() == nullptr || node == nullptr ||
        ZefFailed(g->GetModel()->GetNodeMatrix(node, &matrix)))
        return {0.0f, 0.0f, 0.0f};
    return matrix.T;
}

void SetActiveGribFirstPersonPose(const XVector3& v)
{
    // Time 1 is the neutral pose of each axis, so an offset of -0.25 is posed at 0.75.
    SetActiveGribAnimation("FPX", v.x + 1.0f, 1.0f);
    SetActiveGribAnimation("FPY", v.y + 1.0f, 1.0f);
    SetActiveGribAnimation("FPZ", v.z + 1.0f, 1.0f);
}

XNode* GetActiveGribBlendNode()
{
    ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive();
    return g != nullptr && g->GetRig() != nullptr ? g->GetRig()->GetBlendNode() : nullptr;
}

void HideActiveGribAccessories(bool hat, bool face)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->HideAccessories(hat, face);
}

void ShowActiveGribAccessories(bool hat, bool face)
{
    if (ZNGribGraphicEntity* g = ZNGribGraphicEntity::GetActive())
        g->ShowAccessories(hat, face);
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool GribShouldNotSlipOnLand(const XVector3& normal, uint32_t surfaceKind)
{
    // The slopes come from the movement table the Grib's physics walks by.
    return GribShouldNotSlipOnLand(normal.y, uint8_t(surfaceKind == 1 ? 1 : 0));
}

PayloadWatchPoint& GetPayloadWatchPoint()
{
    // Made at the first call and shared by all callers; the reference stays good until the program
    // ends.
    static PayloadWatchPoint watch;
    return watch;
}

void SetWatchPoint(const XVector3& position)
{
    PayloadWatchPoint& watch = GetPayloadWatchPoint();
    watch.Position = position;
    watch.Set = true;
    // The mark belongs to the point before, so a new point starts unreported.
    watch.Reported = false;
}

// Moves the vector to a mean in which its old value counts weight times and the target once: with
// weight 3, 0 and 8 give (0 x 3 + 8) / 4 = 2. Weight 0 jumps straight to the target, and a weight
// of -1 would divide by zero.
void BlendVectorTowards(XVector3* v, const XVector3& target, float weight)
{
    *v = (*v * weight + target) * (1.0f / (weight + 1.0f));
}

// Adds up the bit patterns of the 16 floats, wrapping on overflow as unsigned numbers do. Equal
// bits give equal sums, but a sum ignores order, so two matrices with the same values in different
// places cannot be told apart. 0 and -0 count as different.
uint32_t MatrixChecksum(const float (&matrix)[16])
{
    uint32_t sum = 0x45454545u;
    for (float value : matrix) {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof(word));
        sum += word;
    }
    return sum;
}

float SnapToOddSixteenth(float x)
{
    // The sixteenths are cut towards zero and the lowest bit is set, so the count is odd: 2.0
    // gives 32, then 33, which is 2.0625, and 2.1 gives the same. -2.0 gives -31 sixteenths, or
    // -1.9375. The value times 16 must fit into 32 bits.
    return float(int32_t(x * 16.0f) | 1) / 16.0f;
}
