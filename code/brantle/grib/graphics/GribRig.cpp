/*
 * Poses a Grib's face, head, eyes, arms and mouth by setting the time and weight of named clips on
 * its mesh, and plays its phrases. Bind looks up the clips and the Blend node, whose transform is
 * read back as the mixing values for faces, looks and arms. Update drives the rest: lip sync,
 * expressions and face weights, then the commands waiting in the actor slot, then look and gesture
 * angles, and new targets last. Old and new states are kept side by side, so a change fades from
 * one to the other. The voice is shared by the rigs and may be null.
 */
#include "code/brantle/grib/graphics/GribRig.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNCameraPosition.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

GribVoice* sVoice = nullptr;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
// Degrees in a radian: multiplying turns radians into degrees, dividing turns degrees into
// radians.
constexpr float kDegrees = 57.29578f;

// The order has to match the channel constants, because Bind stores each clip's index at the same
// place. The eight mouth shapes from "A" to "QUW" must stay together and in order, since shape n
// is reached as kMouthA + n - 1.
const char* const kChannelNames[] = {
    "HeadRotX",    "HeadRotY",     "Eyes_UD",      "Eyes_LR",   "LeftArmRotY",
    "LeftArmRotX", "RightArmRotY", "RightArmRotX", "PoseBlend", "EmoteBlend",
    "Base",        "Teeth",        "Blink",        "Abductee",  "A",
    "Cons",        "EI",           "FV",           "L",         "MBP",
    "O",           "QUW",          "NoEyebrows",
};
// The jaw opening of each mouth shape 1-8.
const float kJaw[8] = {0.5f, 0.8f, 0.5f, 0.9f, 0.6f, 0.9f, 0.8f, 0.9f};

// The fallback stands in for a vector of length zero, which has no direction and would divide by
// zero.
XVector3 Normalised(const XVector3& v, const XVector3& fallback)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : fallback;
}

// The face factors: pitched up, pitched down, yaw; every face but two takes the whole head turn.
void LoadFactors(XMeshInstance* model, int32_t clip, float (&factors)[3])
{
    // A factor of 1 leaves the mouth clip its full weight however the head turns; a smaller one
    // takes weight away as the head leaves the middle. UpdateFaceWeights applies them.
    factors[0] = factors[1] = factors[2] = 1.0f;
    uint32_t happy = 0, terror = 0;
    if (model == nullptr || clip < 0)
        return;
    if (ZefSucceeded(model->FindAnim("Happy", &happy)) && uint32_t(clip) == happy) {
        factors[0] = 1.0f, factors[1] = 0.0f, factors[2] = 0.8f;
    } else if (ZefSucceeded(model->FindAnim("Terror", &terror)) && uint32_t(clip) == terror) {
        factors[0] = 0.1f, factors[1] = 1.0f, factors[2] = 0.8f;
    }
}

} // namespace

void ZNSetGribVoice(GribVoice* voice)
{
    sVoice = voice;
}

GribVoice* ZNGetGribVoice()
{
    return sVoice;
}

GribRig::~GribRig()
{
    // The handle came from the voice, so it is given back here while the rig still knows it.
    ReleaseSpeech();
    if (m_Prop)
        m_Prop.Reset();
}

void GribRig::Bind(uint8_t actorSlot, XMeshInstance* model)
{
    // A rig is bound once, fresh: a reloaded model gets a new rig.
    m_ActorSlot = actorSlot;
    m_Model = model;
    m_Flags = 0;
    if (model == nullptr)
        return;
    // Looked up once and kept. Without the node BlendValue answers 0 for each value.
    m_BlendNode = model->FindNode("Blend");
    for (int i = 0; i < kChannelCount; ++i) {
        uint32_t index = 0;
        // A clip the model lacks is stored as -1, which PoseIndex, Weigh and Play all pass over,
        // so models may leave out clips.
        m_Channels[i] = ZefSucceeded(model->FindAnim(kChannelNames[i], &index)) ? int32_t(index) : -1;
    }
    if (m_BlendNode != nullptr)
        m_Flags |= 1;
}

// Reads one of nine numbers from the Blend node's transform: 0-2 are translation x, y, z, 3-5
// rotation in degrees, 6-8 scale. Value 4, for example, is rotation y, as 4 lies in 3-5 and 4 % 3
// is 1. A missing node or a value out of range gives 0.
float GribRig::BlendValue(int value) const
{
    const auto* group = static_cast<const XGroup*>(m_BlendNode);
    const auto* transform = group != nullptr ? static_cast<const XTransform*>(group->GetCore()) : nullptr;
    if (transform == nullptr || value < 0 || value > 8)
        return 0.0f;
    const XVector3& v = value < 3   ? transform->GetTranslate()
                        : value < 6 ? transform->GetRotate()
                                    : transform->GetScale();
    const float component = (value % 3) == 0 ? v.x : (value % 3) == 1 ? v.y : v.z;
    return value >= 3 && value < 6 ? component * kDegrees : component;
}

void GribRig::SetEyebrows(uint8_t showsEyebrows)
{
    // The clip removes the eyebrows, so its weight is the reverse of the argument.
    Pose(kNoEyebrows, 0.0f, showsEyebrows != 0 ? 0.0f : 1.0f);
}

// The channel is used as an index without a check, so it must be one of the channel constants.
void GribRig::Pose(int channel, float time, float weight)
{
    PoseIndex(m_Channels[channel], time, weight);
}

void GribRig::PoseIndex(int32_t clip, float time, float weight)
{
    if (m_Model && clip >= 0)
        (void)m_Model->SetAnimTimeAndWeightByIndex(uint32_t(clip), time, weight); // a missing clip poses nothing
}

void GribRig::Weigh(int32_t clip, float weight)
{
    if (m_Model && clip >= 0)
        (void)m_Model->SetAnimWeightByIndex(uint32_t(clip), weight); // a missing clip poses nothing
}

// The engine gets the reciprocal of the speed: 0.3 is passed on as about 3.33. A speed of zero or
// less would break that division and plays nothing; the handle is then -1, which Playing and Stop
// both accept.
int32_t GribRig::Play(int32_t clip, float speed)
{
    int32_t handle = -1;
    if (m_Model && clip >= 0 && speed > 0.0f)
        (void)m_Model->PlayAnimByIndex(uint32_t(clip), &handle, 1.0f / speed, 0.0f, 0.0f, false, false); // -1 stays
    return handle;
}

bool GribRig::Playing(int32_t handle)
{
    return handle >= 0 && m_Model && !m_Model->IsAnimFinished(handle);
}

// Clearing the handle makes a second Stop harmless and lets Playing answer false at once.
void GribRig::Stop(int32_t* handle)
{
    if (*handle >= 0 && m_Model)
        (void)m_Model->StopAnim(*handle); // stopping never fails
    *handle = -1;
}

// Looked up anew at each call instead of being kept. Callers must be ready for null, which comes
// back when there is no scene manager.
GribActor* GribRig::Actor()
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    return scenes != nullptr ? scenes->GetActor(m_ActorSlot) : nullptr;
}

// The head is taken to be 9 units above the model's origin, scaled with its height: at y = 2 and
// scale 1 the point lies at 11. Update publishes the same point as the actor's position.
XVector3 GribRig::HeadPoint()
{
    if (!m_Model)
        return {0.0f, 0.0f, 0.0f};
    const float* p = m_Model->GetPosition();
    const float* s = m_Model->GetScale();
    return {p[0], p[1] + 9.0f * s[1], p[2]};
}

// Turns a world direction into angles relative to the model's heading, in radians. Yaw is 0 along
// the heading and grows towards the model's own +x; pitch is positive upwards.
void GribRig::ModelAngles(const XVector3& direction, float* yaw, float* pitch)
{
    const float heading = m_Model ? m_Model->GetRotation()[1] : 0.0f;
    const float c = ZefDetCos(heading), s = ZefDetSin(heading);
    const XVector3 local = Normalised(
        {direction.x * c - direction.z * s, direction.y, direction.x * s + direction.z * c}, {0.0f, 0.0f, 1.0f});
    const float flat = std::sqrt(local.x * local.x + local.z * local.z);
    // The clamp keeps rounding from pushing the ratio outside the range that arcsine accepts.
    float y = flat > 0.0f ? ZefDetAsin(std::clamp(local.x / flat, -1.0f, 1.0f)) : 0.0f;
    // Arcsine covers only the front half circle, so a direction behind the model is mirrored: an
    // angle of 0.52 with negative z becomes 3.14 - 0.52 = 2.62.
    if (local.z < 0.0f)
        y = y > 0.0f ? kPi - y : -kPi - y;
    *yaw = y;
    *pitch = ZefDetAsin(std::clamp(local.y, -1.0f, 1.0f));
}

void GribRig::SoftLimitTransfer(float* x, float* y, float deadZone, float fullZone, float centre)
{
    const float e = *x - centre;
    const float span = fullZone - deadZone;
    float o = 0.0f, share = 0.0f;
    if (e > deadZone) {
        o = e - deadZone;
        // When both zones are equal, as with a lag of zero, there is no span to divide by and the
        // whole excess moves.
        share = span > 0.0f ? std::min((e - deadZone) / span * ((e - deadZone) / span), 1.0f) : 1.0f;
    } else if (e < -deadZone) {
        o = e + deadZone;
        share = span > 0.0f ? std::min((deadZone - e) / span * ((deadZone - e) / span), 1.0f) : 1.0f;
    }
    *y += o * share;
    *x -= o * share;
}

// Splits the direction to the point between head and eyes. The head target is kept from call to
// call and the eyes take the difference, so a small movement of the point turns only the eyes.
void GribRig::LookAt(const XVector3& point)
{
    m_Look = Normalised(point - HeadPoint(), {0.0f, 1.0f, 0.0f});
    float yaw = 0.0f, pitch = 0.0f;
    ModelAngles(m_Look, &yaw, &pitch);
    const float w = BlendValue(7);
    // The lag passes from the previous value to the new one as w goes from 0 to 1. Both are in
    // degrees and leave here in radians: from 0 to 20 with w = 0.5 gives 10 degrees, or 0.17.
    const float lag = ((1.0f - w) * m_PreviousHeadLag + w * m_HeadLag) / kDegrees;
    // Below 1 the value takes the head out of the look, from 1 to 2 the eyes as well. 0.25 aims
    // for a head scale of 0.75 with full eyes; 1.5 aims for 0 and 0.5.
    const float n = std::clamp(BlendValue(4), 0.0f, 2.0f);
    if (n < 1.0f) {
        m_HeadScale = BlendTowards(m_HeadScale, 1.0f - n, 1.0f, 0.1f);
        m_EyeScale = BlendTowards(m_EyeScale, 1.0f, 1.0f, 0.1f);
    } else {
        m_HeadScale = BlendTowards(m_HeadScale, 0.0f, 1.0f, 0.1f);
        m_EyeScale = BlendTowards(m_EyeScale, 2.0f - n, 1.0f, 0.1f);
    }
    float yawDifference = yaw - m_HeadYawTarget;
    // With a lag of 20 degrees and no offset, the eyes alone cover the first 12 degrees; from 20
    // on the head takes everything above 12.
    SoftLimitTransfer(&yawDifference, &m_HeadYawTarget, 0.6f * lag, lag, m_YawCentre);
    m_EyeYaw = yawDifference;
    float pitchDifference = pitch - m_HeadPitchTarget;
    SoftLimitTransfer(&pitchDifference, &m_HeadPitchTarget, 0.6f * lag, lag, 0.0f);
    m_EyePitch = pitchDifference;
    // The head turns only so far; what it cannot take goes to the eyes, which stop at their own limits.
    auto limit = [](float* head, float* eye, float low, float high, float eyeLimit) {
        if (*head > high) {
            *eye = std::min(*eye + (*head - high), eyeLimit);
            *head = high;
        } else if (*head < low) {
            *eye = std::max(*eye + (*head - low), -eyeLimit);
            *head = low;
        }
    };
    // The head may pitch from 45 degrees down to 70 up and yaw 60 to either side, all shrunk by
    // the head scale. A yaw target of 80 with the eyes at 5 becomes 60 and 25. At scale 0 the
    // whole target goes over to the eyes.
    limit(&m_HeadPitchTarget, &m_EyePitch, -0.7853982f * m_HeadScale, 1.2217306f * m_HeadScale, 1.0471976f);
    limit(&m_HeadYawTarget, &m_EyeYaw, -1.0471976f * m_HeadScale, 1.0471976f * m_HeadScale, 1.2217306f);
}

void GribRig::GestureAt(const XVector3& point)
{
    m_Gesture = Normalised(point - HeadPoint(), {0.0f, 1.0f, 0.0f});
    // The gesture takes the angles whole: no lag, and no share for the eyes.
    ModelAngles(m_Gesture, &m_GestureYaw, &m_GesturePitch);
}

// Freezes the pose now shown as the previous one, then restarts the blend clip. If a blend is
// still running, the shown pose is itself a mix: at a = 0.25, a live angle of 40 and a previous
// one of 0 give 10. Without this the head and arms would jump when targets change quickly.
void GribRig::StartPoseBlend(float speed)
{
    float a = 1.0f;
    if (Playing(m_PoseBlendHandle)) {
        // Read before the stop, while the running clip still stands for the mix on screen.
        a = BlendValue(1);
        Stop(&m_PoseBlendHandle);
    }
    auto hold = [a](float live, float* previous) { *previous = a * live + (1.0f - a) * *previous; };
    m_PreviousLook = m_Look * a + m_PreviousLook * (1.0f - a);
    m_PreviousGesture = m_Gesture * a + m_PreviousGesture * (1.0f - a);
    hold(m_HeadYaw, &m_PreviousHeadYaw);
    hold(m_HeadPitch, &m_PreviousHeadPitch);
    hold(m_EyeYaw, &m_PreviousEyeYaw);
    hold(m_EyePitch, &m_PreviousEyePitch);
    hold(m_GestureYaw, &m_PreviousGestureYaw);
    hold(m_GesturePitch, &m_PreviousGesturePitch);
    m_PoseBlendHandle = Play(m_Channels[kPoseBlend], speed);
    Pose(kPoseBlend, 0.0f, 1.0f);
}

// Starts a cross-fade to the named face and to its mouth clip, which bears the same name with
// "Mouth" added. An unknown name gives clip -1, so the current face fades out to none. The caller
// sets m_BlendSpeed first, because the fade is played with it.
void GribRig::SetFace(const char* name)
{
    if (!m_Model || name == nullptr)
        return;
    uint32_t index = 0, mouthIndex = 0;
    const int32_t clip = ZefSucceeded(m_Model->FindAnim(name, &index)) ? int32_t(index) : -1;
    XString mouthName;
    if (ZefFailed(mouthName.Format("%sMouth", name)))
        mouthName = "";
    const int32_t mouth = ZefSucceeded(m_Model->FindAnim(mouthName.c_str(), &mouthIndex)) ? int32_t(mouthIndex) : -1;
    // Asking for the current face again must not restart its fade.
    if (clip == m_Face)
        return;
    std::copy(std::begin(m_Factors), std::end(m_Factors), std::begin(m_PreviousFactors));
    LoadFactors(m_Model.Get(), clip, m_Factors);
    bool dropCurrent = false;
    // There is room for two faces, so when a third arrives during a fade one has to go: the
    // current one if it is mostly muted, otherwise the older one.
    if (Playing(m_PreviousFaceHandle)) {
        const float m = std::clamp(1.0f - BlendValue(3), 0.0f, 1.0f);
        if (m < 0.5f) {
            dropCurrent = true; // the muted current face never showed: the previous one stays
        } else {
            Stop(&m_PreviousFaceHandle);
            Stop(&m_PreviousMouthHandle);
        }
    }
    if (dropCurrent) {
        Stop(&m_FaceHandle);
        Stop(&m_MouthHandle);
    } else {
        // The old clips are handed over without being stopped, so they keep moving while they fade
        // out.
        m_PreviousFaceHandle = m_FaceHandle;
        m_PreviousMouthHandle = m_MouthHandle;
        m_PreviousFace = m_Face;
        m_PreviousFaceMouth = m_FaceMouth;
    }
    m_Face = clip;
    m_FaceMouth = mouth;
    m_FaceHandle = m_MouthHandle = -1;
    if (clip > 0) {
        m_FaceHandle = Play(clip, 1.0f);
        // The clip starts without weight and waits for UpdateFaceWeights to bring it in; otherwise
        // the new face could show before its fade.
        Weigh(clip, 0.0f);
        m_MouthHandle = Play(mouth, 1.0f);
        Weigh(mouth, 0.0f);
    }
    Stop(&m_EmoteBlendHandle);
    m_EmoteBlendHandle = Play(m_Channels[kEmoteBlend], m_BlendSpeed);
    Pose(kEmoteBlend, 0.0f, 1.0f);
    auto* group = static_cast<XGroup*>(m_BlendNode);
    if (auto* transform = group != nullptr ? static_cast<XTransform*>(group->GetCore()) : nullptr) {
        XVector3 move = transform->GetTranslate();
        // Translation z is blend value 2, the new face's share. It is set to zero by hand so that
        // a value left from the last fade cannot show the new face at once.
        move.z = 0.0f;
        transform->SetTranslate(move);
    }
}

// Expressions also cross-fade between two places, but by weights counted here and not by a clip.
// An expression at full weight steps down to 0.9 and the new one starts at 0.1; UpdateExpressions
// shifts the rest.
void GribRig::SetExpression(const char* name)
{
    if (!m_Model || name == nullptr)
        return;
    uint32_t index = 0;
    const int32_t clip = ZefSucceeded(m_Model->FindAnim(name, &index)) ? int32_t(index) : -1;
    if (clip == m_Expression)
        return;
    // Stopped before its handle is overwritten, since nothing else could reach that clip
    // afterwards.
    Stop(&m_PreviousExpressionHandle);
    m_PreviousExpressionHandle = m_ExpressionHandle;
    m_PreviousExpression = m_Expression;
    m_Expression = clip;
    m_ExpressionHandle = Play(clip, 1.0f);
    Weigh(clip, 0.0f);
    m_PreviousExpressionWeight = std::min(m_ExpressionWeight, 0.9f);
    m_ExpressionWeight = 1.0f - m_PreviousExpressionWeight;
    // A prop that is a mesh plays the clip of the same name, so that it moves along with the
    // expression.
    if (m_Prop && m_Prop->GetKind() == kResourceKindMesh) {
        int32_t propHandle = -1;
        (void)static_cast<XMeshInstance*>(m_Prop.Get())
            ->PlayAnim(name, &propHandle, 1.0f, 0.0f, 0.0f, false,
                       false); // a prop without the clip stays still
    }
}

void GribRig::ReleaseSpeech()
{
    if (m_Speech >= 0 && sVoice != nullptr)
        sVoice->ReleaseSpeech(m_Speech);
    m_Speech = -1;
}

bool GribRig::IsSpeaking()
{
    return m_Speech >= 0 && sVoice != nullptr && sVoice->IsSpeechPlaying(m_Speech);
}

void GribRig::StopSpeech()
{
    ReleaseSpeech();
    m_LipSync.clear();
    m_LipSyncEntry = 0;
    // UpdateLipSync looks for a table only while the clock is zero and the table is empty, so both
    // are reset for the next phrase.
    m_SpeechClock = 0.0f;
    MouthOff();
}

void GribRig::MouthOff()
{
    if (m_Mouth > 0)
        Pose(kMouthA + m_Mouth - 1, 0.0f, 0.0f);
    if (m_PreviousMouth > 0)
        Pose(kMouthA + m_PreviousMouth - 1, 0.0f, 0.0f);
    m_Mouth = m_PreviousMouth = -1;
    m_MouthTarget = m_PreviousMouthTarget = 0.0f;
    // Only the target is cleared. The jaw itself closes by a third of the way at each
    // UpdateLipSync instead of snapping shut.
    m_JawTarget = 0.0f;
}

// An exclusive phrase silences the others first; an ordinary one is dropped, not queued, while any
// Grib speaks.
void GribRig::Say(const char* bank, const char* phrase, bool exclusive)
{
    if (bank == nullptr || phrase == nullptr)
        return;
    if (exclusive)
        StopAllGribSpeech();
    else if (IsAnyGribSpeaking())
        return;
    StopSpeech();
    m_LipSyncRate = 25.0f;
    // The rate depends on the two letters at the start of the bank name, after a leading "vo" if
    // there is one: both "al1" and "voal1" give 30, other banks 25.
    const char* rest = std::strncmp(bank, "vo", 2) == 0 ? bank + 2 : bank;
    if (std::strncmp(rest, "al", 2) == 0)
        m_LipSyncRate = 30.0f;
    if (ZefFailed(m_SpeechName.Format("%s.%s", bank, phrase)))
        return; // a name too long for a sound
    if (sVoice == nullptr)
        return;
    m_Speech = sVoice->CreateSpeech(m_SpeechName.c_str());
    if (m_Speech < 0)
        return;
    XVector3 at = HeadPoint();
    // An exclusive phrase sounds just above the camera. Other phrases, or an exclusive one when no
    // camera position is known, sound at the model's origin.
    if (exclusive && ZNGetCameraPosition(&at))
        at.y += 0.7f;
    else if (m_Model)
        at = {m_Model->GetPosition()[0], m_Model->GetPosition()[1], m_Model->GetPosition()[2]};
    sVoice->PlaceSpeech(m_Speech, at);
    sVoice->PlaySpeech(m_Speech);
}

// Entries must be in rising Frame order, because the scan in UpdateLipSync stops at the first one
// whose frame has not come.
void GribRig::SetLipSync(std::vector<LipSyncEntry> table, float rate)
{
    m_LipSync = std::move(table);
    m_LipSyncEntry = 0;
    m_LipSyncRate = rate;
    m_SpeechClock = 0.0f;
}

// Advances the mouth by one step and tells Update whether the speech clock should run. The weights
// set at the top come from the state the last call left.
bool GribRig::UpdateLipSync()
{
    if (m_Mouth > 0)
        Pose(kMouthA + m_Mouth - 1, 0.0f, m_BlendIn * m_MouthTarget);
    if (m_PreviousMouth > 0)
        Pose(kMouthA + m_PreviousMouth - 1, 0.0f, (1.0f - m_BlendIn) * m_PreviousMouthTarget);
    // From 0 the blend runs 0.33, 0.56, 0.70 and so on, passing 0.9 after six steps. It would only
    // creep towards 1, so it is rounded up there and the old shape let go.
    if (m_BlendIn > 0.9f) {
        m_BlendIn = 1.0f;
        if (m_PreviousMouth > 0)
            Pose(kMouthA + m_PreviousMouth - 1, 0.0f, 0.0f);
        m_PreviousMouth = -1;
    }
    m_BlendIn = (2.0f * m_BlendIn + 1.0f) / 3.0f;
    m_Jaw = (2.0f * m_Jaw + m_JawTarget) / 3.0f;
    // At rate 25 the frame equals the clock; at rate 30 a clock of 50 is frame 60.
    const uint32_t frame = uint32_t(m_SpeechClock / 25.0f * m_LipSyncRate);
    // While the table stays empty the function returns false and the clock remains at zero, so the
    // search is repeated at the next update. Bank 255 means there is none to search.
    if (m_SpeechClock == 0.0f && m_LipSync.empty() && m_Speech >= 0 && m_LipSynchBank != 255 && sVoice != nullptr) {
        if (!sVoice->FindLipSync(m_LipSynchBank, m_Speech, &m_LipSync))
            MouthOff();
        m_LipSyncEntry = 0;
    }
    if (m_LipSync.empty())
        return false;
    if (m_LipSyncEntry < m_LipSync.size() && frame < m_LipSync[m_LipSyncEntry].Frame)
        return true;
    // One update may pass several entries. With frames 0, 3 and 6, the first still waiting and the
    // current frame 4, the scan stops at the third: the second gives the shape and the first is
    // skipped.
    size_t entry = m_LipSyncEntry;
    while (entry < m_LipSync.size() && m_LipSync[entry].Frame <= frame)
        ++entry;
    // The scan finds nothing new once the table is used up, which ends the lip sync. The clock has
    // left zero by then, so the finished table is not fetched again.
    if (entry == m_LipSyncEntry || entry > m_LipSync.size()) {
        MouthOff();
        m_LipSync.clear();
        return true;
    }
    // The last entry whose frame has come gives the shape; the next one waits for its frame.
    const LipSyncEntry& shape = m_LipSync[entry - 1];
    m_LipSyncEntry = entry;
    // Codes outside 0-8 count as a closed mouth, which also keeps the jaw table and the mouth
    // channels within bounds.
    const int32_t code = shape.Shape >= 0 && shape.Shape <= 8 ? shape.Shape : 0;
    const float target = code == 0 ? 0.0f : 1.0f;
    m_JawTarget = code == 0 ? 0.0f : kJaw[code - 1];
    // A repeated shape keeps its blend; restarting it would make a held mouth twitch.
    if (code != m_Mouth) {
        if (m_PreviousMouth > 0)
            Pose(kMouthA + m_PreviousMouth - 1, 0.0f, 0.0f);
        m_PreviousMouth = m_Mouth;
        m_PreviousMouthTarget = m_MouthTarget;
        m_Mouth = code;
        m_BlendIn = 0.0f;
    }
    m_MouthTarget = target;
    return true;
}

void GribRig::UpdateExpressions()
{
    // The weight is taken off before the clip's index is lost, as the clip could not be found
    // again to clear it.
    auto forget = [this](int32_t* handle, int32_t* clip, float* weight) {
        Weigh(*clip, 0.0f);
        Stop(handle);
        *clip = -1;
        *weight = 0.0f;
    };
    if (m_Expression >= 0 && !Playing(m_ExpressionHandle))
        forget(&m_ExpressionHandle, &m_Expression, &m_ExpressionWeight);
    if (m_PreviousExpression >= 0 && !Playing(m_PreviousExpressionHandle))
        forget(&m_PreviousExpressionHandle, &m_PreviousExpression, &m_PreviousExpressionWeight);
    Weigh(m_Expression, m_ExpressionWeight * m_ExpressionBlend);
    Weigh(m_PreviousExpression, m_PreviousExpressionWeight * m_ExpressionBlend);
    // This test has to stand before the weight update below. A faded expression reaches zero at
    // the end of one call and is forgotten here in the next; otherwise the last branch would raise
    // it to full weight again.
    if (m_Expression >= 0 && m_ExpressionWeight <= 0.0f)
        forget(&m_ExpressionHandle, &m_Expression, &m_ExpressionWeight);
    if (m_PreviousExpression >= 0 && m_PreviousExpressionWeight <= 0.0f)
        forget(&m_PreviousExpressionHandle, &m_PreviousExpression, &m_PreviousExpressionWeight);
    m_PreviousExpressionWeight = std::max(0.0f, m_PreviousExpressionWeight - 0.1f);
    if (m_FadeRate > 0.0f) {
        m_ExpressionWeight -= m_FadeRate;
        if (m_ExpressionWeight <= 0.0f)
            m_ExpressionWeight = m_FadeRate = 0.0f;
    } else if (m_Expression >= 0) {
        m_ExpressionWeight = 1.0f - m_PreviousExpressionWeight;
    }
}

// Shares the weight between the new face (k) and the previous one (1 - k), both scaled down by m.
// The mouth clips lose more: to the open jaw, so that speech shows, and to the head turn that
// PoseHeadAndEyes last stored.
void GribRig::UpdateFaceWeights()
{
    const float k = BlendValue(2);
    const float m = std::clamp(1.0f - BlendValue(3), 0.0f, 1.0f);
    float f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = (1.0f - k) * m_PreviousFactors[i] + k * m_Factors[i];
    const float x = m_LastHeadX, y = m_LastHeadY;
    // x is 1 with the head level and 0.5 halfway down. "Happy" has a downward factor of 0, so
    // there its mouth weight is 1 - 0.5 * 1 = 0.5.
    const float pitchWeight = x < 1.0f ? 1.0f - (1.0f - x) * (1.0f - f[1]) : 1.0f - (x - 1.0f) * (1.0f - f[0]);
    const float yawWeight = 1.0f - std::fabs(y - 1.0f) * (1.0f - f[2]);
    const float mouth = (1.0f - m_Jaw) * m * std::min(pitchWeight, yawWeight);
    if (Playing(m_FaceHandle)) {
        Weigh(m_Face, k * m);
        Weigh(m_FaceMouth, k * mouth);
    }
    if (Playing(m_PreviousFaceHandle)) {
        Weigh(m_PreviousFace, (1.0f - k) * m);
        Weigh(m_PreviousFaceMouth, (1.0f - k) * mouth);
    }
}

// Carries out what the actor slot holds and empties each command as it is taken, so that it runs
// once. The result is true when a face was set, and on each update while the Grib is abducted.
bool GribRig::TakeCommands(const GribDataContainer* grib)
{
    GribActor* actor = Actor();
    if (actor == nullptr)
        return false;
    if (!actor->Mesh.IsEmpty()) {
        const XString mesh = actor->Mesh;
        actor->Mesh = XString();
        // The old prop goes with any mesh command, so the rig holds one at most; "CLEAR" does
        // nothing further.
        m_Prop.Reset();
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        if (std::strcmp(mesh.c_str(), "CLEAR") != 0 && resources != nullptr && m_Model) {
            ZefPtr<XGraphicalInstanceCore> prop;
            if (ZefSucceeded(resources->CreateInstance(mesh.c_str(), prop.Put(), 255, false)) && prop) {
                if (ZefFailed(m_Model->AttachChild(prop.Get(), actor->Node.c_str())))
                    prop.Reset(); // no such node on the Grib: the prop is left out
                else if (prop->GetKind() == kResourceKindMesh &&
                         static_cast<XMeshInstance*>(prop.Get())->IsLit() == S_OK)
                    (void)static_cast<XMeshInstance*>(prop.Get())->ShareLights(m_Model.Get()); // unlit stays unlit
                m_Prop = prop;
            }
        }
    }
    if (!actor->Effect.IsEmpty()) {
        const XString effect = actor->Effect;
        actor->Effect = XString();
        // Started at the named locator and following it; without an effects service (a match
        // without a display) or with an unknown effect nothing starts.
        if (ZNParticleEffects* effects = ZNGetParticleEffects(); effects != nullptr && m_Model)
            (void)effects->CreateParticleEffectAt(m_Model.Get(), actor->Node.c_str(), effect.c_str(), m_EffectOwner);
    }
    if (!actor->Phrase.IsEmpty()) {
        const XString phrase = actor->Phrase;
        // Emptied even without Grib data, so a phrase that cannot be spoken now is lost and does
        // not come up later.
        actor->Phrase = XString();
        if (grib != nullptr) {
            m_LipSynchBank = grib->GetLipSynchBank();
            Say(grib->GetSfxBankName().c_str(), phrase.c_str(), (actor->Flags2 & kActorSpeakExclusive) != 0);
        }
    }
    bool faceChanged = false;
    // Taken even while abducted, so a face sent during that time is discarded and does not appear
    // afterwards.
    const XString face = actor->TakeFace();
    if (actor->Has(kActorAbducted)) {
        Pose(kAbductee, 0.0f, 1.0f);
        m_BlinkEnabled = false;
        m_BlendSpeed = 0.3f;
        m_HeadOffset = 0.0f;
        m_HeadLag = 0.0f;
        // Setting the indices to -1 also matters later: the same face sent after the abduction
        // counts as a change in SetFace and is started again.
        for (int32_t* clip : {&m_Face, &m_FaceMouth, &m_PreviousFace, &m_PreviousFaceMouth}) {
            Weigh(*clip, 0.0f);
            *clip = -1;
        }
        for (int32_t* handle : {&m_FaceHandle, &m_MouthHandle, &m_PreviousFaceHandle, &m_PreviousMouthHandle})
            Stop(handle);
        faceChanged = true;
    } else {
        Pose(kAbductee, 0.0f, 0.0f);
        if (!face.IsEmpty()) {
            // The old lag is saved before the new one replaces it, as LookAt blends between the
            // two. The lag stays in degrees, while the offset is turned into radians here.
            m_PreviousHeadLag = m_HeadLag;
            m_BlendSpeed = actor->BlendSpeed;
            m_HeadOffset = actor->HeadOffset / kDegrees;
            SetFace(face.c_str());
            m_HeadLag = actor->HeadLag;
            m_BlinkEnabled = actor->Has(kActorBlinks);
            faceChanged = true;
        }
    }
    const float blendTime = actor->TakeBlendTime();
    if (blendTime > 0.0f)
        m_FadeRate = 1.0f / (blendTime / 20.0f);
    const XString expression = actor->TakeExpression();
    if (!expression.IsEmpty())
        SetExpression(expression.c_str());
    return faceChanged;
}

// Aims the look at a target code or actor slot. When the camera position is unknown or the slot is
// unused, the last angles stay as they are.
void GribRig::Look(int8_t target)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    XVector3 point{};
    if (target == kActorTargetNone) {
        const float heading = m_Model ? m_Model->GetRotation()[1] : 0.0f;
        m_Look = {ZefDetSin(heading), 0.0f, ZefDetCos(heading)};
    } else if (target == kActorTargetCamera) {
        if (ZNGetCameraPosition(&point))
            LookAt(point);
    } else if (scenes != nullptr && scenes->IsUsed(target)) {
        LookAt(scenes->GetActorPosition(target));
    }
}

// Mixes the current angles (a) with the previous ones (b = 1 - a) into clip times. Time 1 is
// straight ahead and a quarter turn is one unit, so a pitch of 45 degrees upwards at full look
// blend gives 1.5.
void GribRig::PoseHeadAndEyes(float a, float b)
{
    const float s = m_LookBlend, e = m_EyeScale;
    m_BlendedLook = Normalised(m_Look * a + m_PreviousLook * b, m_Look);
    // The mixed direction is written back for the casting rules, so they see where the head is
    // during a blend and not where it will end.
    if (GribActor* actor = Actor())
        actor->Facing = m_BlendedLook;
    m_LastHeadX = 1.0f + s * (b * m_PreviousHeadPitch + a * m_HeadPitch) / kHalfPi;
    m_LastHeadY = 1.0f + s * (b * m_PreviousHeadYaw + a * m_HeadYaw) / kHalfPi;
    Pose(kHeadRotX, m_LastHeadX, 1.0f);
    Pose(kHeadRotY, m_LastHeadY, 1.0f);
    Pose(kEyesUD, 1.0f - e * (b * m_PreviousEyePitch + a * m_EyePitch) / kHalfPi, 1.0f);
    Pose(kEyesLR, 1.0f + e * (b * m_PreviousEyeYaw + a * m_EyeYaw) / kHalfPi, 1.0f);
    // The head moves towards its target after posing, so a new target shows from the next update
    // on.
    m_HeadYaw = BlendTowards(m_HeadYaw, m_HeadYawTarget, 2.0f, 0.5235988f);
    m_HeadPitch = BlendTowards(m_HeadPitch, m_HeadPitchTarget, 2.0f, 0.5235988f);
}

void GribRig::PoseArms(float a, float b)
{
    const float s = m_LookBlend;
    const struct
    {
        int Value, Yaw, Pitch;
    } arms[2] = {{6, kLeftArmRotY, kLeftArmRotX}, {7, kRightArmRotY, kRightArmRotX}};
    for (const auto& arm : arms) {
        // The value chooses what the arm follows: g is the gesture's share, h the head's. 0 is all
        // gesture, 1 neither, 2 all head; on the other side -0.25 gives 0.75 gesture and 0.25
        // head, -1 all head and -2 neither.
        const float v = BlendValue(arm.Value);
        float g = 0.0f, h = 0.0f;
        if (v >= 1.0f)
            h = v - 1.0f;
        else if (v >= 0.0f)
            g = 1.0f - v;
        else if (v >= -1.0f)
            g = v + 1.0f, h = -v;
        else
            h = v + 2.0f;
        const float yaw =
            g * (b * m_PreviousGestureYaw + a * m_GestureYaw) + h * (b * m_PreviousHeadYaw + a * m_HeadYaw);
        const float pitch =
            g * (b * m_PreviousGesturePitch + a * m_GesturePitch) + h * (b * m_PreviousHeadPitch + a * m_HeadPitch);
        Pose(arm.Yaw, 1.0f + s * yaw / kHalfPi, 1.0f);
        Pose(arm.Pitch, 1.0f + s * pitch / kHalfPi, 1.0f);
    }
}

// Takes new look and gesture targets from the slot. None means that no new target was sent, so the
// old one stays; reset is what actually lets a target go.
void GribRig::TakeTargets(bool faceChanged)
{
    GribActor* actor = Actor();
    if (actor == nullptr)
        return;
    const int8_t look = actor->TakeLookAtTarget();
    const int8_t gesture = actor->TakeGestureTarget();
    bool newLook = false;
    if (look == kActorTargetReset) {
        m_LookTarget = kActorTargetNone;
        m_HeadYawTarget = m_HeadPitchTarget = m_EyeYaw = m_EyePitch = 0.0f;
        newLook = true;
    } else if (look != kActorTargetNone) {
        m_LookTarget = look;
        newLook = true;
    }
    if (newLook) {
        if (IsBound())
            m_BlinkCountdown = 0;
        m_PreviousHeadLag = m_HeadLag;
        m_BlendSpeed = actor->BlendSpeed;
        m_HeadOffset = actor->HeadOffset / kDegrees;
    }
    if (gesture == kActorTargetReset) {
        m_GestureTarget = kActorTargetNone;
        m_GestureYaw = m_GesturePitch = 0.0f;
    } else if (gesture != kActorTargetNone) {
        m_GestureTarget = gesture;
    }
    // The blend must start before Look below, which overwrites the direction and angles that have
    // to be saved as the previous pose.
    if (gesture != kActorTargetNone || newLook)
        StartPoseBlend(m_BlendSpeed);
    if ((newLook || faceChanged) && m_LookTarget != kActorTargetNone) {
        // The head lag is centred on the side the head offset names; no offset centres it ahead.
        m_YawCentre = m_HeadOffset;
        Look(m_LookTarget);
    }
}

// Runs one step of the rig. With zero frame steps nothing moves and the commands stay in the slot
// until time runs again.
void GribRig::Update(const GribDataContainer* grib, uint8_t poseMode, uint8_t weaponPose, float frameSteps)
{
    if (frameSteps == 0.0f || !m_Model)
        return;
    GribActor* actor = Actor();
    if (m_Speech >= 0 && sVoice != nullptr) {
        // A finished phrase is released here; an exclusive one still playing is moved along with
        // the camera.
        if (!sVoice->IsSpeechPlaying(m_Speech)) {
            ReleaseSpeech();
        } else if (actor != nullptr && (actor->Flags2 & kActorSpeakExclusive)) {
            XVector3 listener{};
            if (ZNGetCameraPosition(&listener))
                sVoice->PlaceSpeech(m_Speech, listener + XVector3{0.0f, 1.0f, 0.0f});
        }
    }
    Pose(kBase, 0.0f, 1.0f);
    Pose(kTeeth, m_Jaw > 0.1f ? BlendValue(0) : BlendValue(8) > 0.4f ? 1.0f : 0.0f, 1.0f);
    if (UpdateLipSync())
        m_SpeechClock += frameSteps * 0.5f;
    // Each update goes half of the remaining way: from 0 to 0.5, 0.75, 0.875. Another pose mode or
    // a weapon pose fades expressions or head and arm turns out at the same pace.
    m_ExpressionBlend = poseMode == 0 ? (m_ExpressionBlend + 1.0f) / 2.0f : m_ExpressionBlend / 2.0f;
    m_LookBlend = weaponPose == 0 ? (m_LookBlend + 1.0f) / 2.0f : m_LookBlend / 2.0f;
    UpdateExpressions();
    // Blinking waits until no expression has weight left. The countdown loses 20 per update, so
    // 500 to 3499 means 25 to 175 updates between blinks.
    if (m_ExpressionWeight == 0.0f && m_PreviousExpressionWeight == 0.0f && m_BlinkEnabled) {
        m_BlinkCountdown -= 20;
        if (m_BlinkCountdown <= 0) {
            m_BlinkCountdown = 500 + int32_t(ZefGraphicsRandom() % 3000u);
            (void)Play(m_Channels[kBlink], 1.0f);
            Weigh(m_Channels[kBlink], 1.0f);
        }
    }
    UpdateFaceWeights();
    // The end of the blend clip ends the cross-fade, and the previous face is let go.
    if (m_EmoteBlendHandle >= 0 && !Playing(m_EmoteBlendHandle)) {
        m_EmoteBlendHandle = -1;
        Stop(&m_PreviousFaceHandle);
        m_PreviousFace = -1;
    }
    if (actor != nullptr) {
        const float* p = m_Model->GetPosition();
        actor->Position = {p[0], p[1] + 9.0f * m_Model->GetScale()[1], p[2]};
    }
    const bool faceChanged = TakeCommands(grib);
    // Aimed anew at each update, so the head follows a target that moves.
    Look(m_LookTarget);
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    XVector3 point{};
    if (m_GestureTarget == kActorTargetCamera) {
        if (ZNGetCameraPosition(&point))
            GestureAt(point);
    } else if (m_GestureTarget != kActorTargetNone && scenes != nullptr && scenes->IsUsed(m_GestureTarget)) {
        GestureAt(scenes->GetActorPosition(m_GestureTarget));
    }
    const bool blending = Playing(m_PoseBlendHandle);
    // Without a running blend the current angles count in full and the previous ones not at all.
    const float a = blending ? BlendValue(1) : 1.0f;
    const float b = 1.0f - a;
    if (!blending)
        m_PoseBlendHandle = -1;
    PoseHeadAndEyes(a, b);
    PoseArms(a, b);
    // Last, so that the pose saved for the next blend is the one just shown.
    TakeTargets(faceChanged);
}
