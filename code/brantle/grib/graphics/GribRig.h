#pragma once
// GribRig: poses the face and limbs of one Grib model every frame from the Grib's actor record:
// where the head and eyes look (the head follows with a lag, the eyes take the rest), where the
// arms point, the face and expression clips with their cross-fades, blinking, the abductee face,
// the mouth shapes of speech and the Grib's voice. It drives the model only through named clips
// posed by time and weight, and reads the "Blend" node that the face clips animate. Owned by the
// Grib's graphic entity; presentation only, graphics random generator only.
#include "code/brantle/grib/graphics/GribActor.h"
#include "code/brantle/grib/graphics/GribVoice.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class GribDataContainer;
class XNode;

class GribRig
{
public:
    GribRig() = default;
    ~GribRig();
    GribRig(const GribRig&) = delete;
    GribRig& operator=(const GribRig&) = delete;

    // The actor slot and the model; unbound when the model has no "Blend" node.
    void Bind(uint8_t actorSlot, XMeshInstance* model);
    bool IsBound() const { return (m_Flags & 1) != 0; }
    // No expression clip of its own is playing.
    bool IsIdle() const { return m_Expression < 0; }
    void SetEyebrows(uint8_t showsEyebrows);
    // The task that owns the effects a scene starts on the model (kNoTask: none).
    void SetEffectOwner(TaskId owner) { m_EffectOwner = owner; }
    void Update(const GribDataContainer* grib, uint8_t poseMode, uint8_t weaponPose, float frameSteps);
    void Say(const char* bank, const char* phrase, bool exclusive);
    bool IsSpeaking();
    void StopSpeech();
    void LookAt(const XVector3& point);
    void GestureAt(const XVector3& point);
    void SetFace(const char* name);
    void SetExpression(const char* name);
    void StartPoseBlend(float speed);

    // Moves the part of the difference x - c beyond the dead zone D into y, all of it past the
    // full zone F and a squared share in between.
    static void SoftLimitTransfer(float* x, float* y, float deadZone, float fullZone, float centre);
    // The lip-sync step; true while speech goes on.
    bool UpdateLipSync();

    // What the tests and the graphic entity read.
    float GetHeadYawTarget() const { return m_HeadYawTarget; }
    float GetHeadPitchTarget() const { return m_HeadPitchTarget; }
    float GetEyeYaw() const { return m_EyeYaw; }
    float GetEyePitch() const { return m_EyePitch; }
    float GetLipSyncRate() const { return m_LipSyncRate; }
    const XString& GetSpeechName() const { return m_SpeechName; }
    int32_t GetMouthShape() const { return m_Mouth; }
    int32_t GetPreviousMouthShape() const { return m_PreviousMouth; }
    float GetMouthBlendIn() const { return m_BlendIn; }
    int32_t GetBlinkCountdown() const { return m_BlinkCountdown; }
    bool IsBlinkEnabled() const { return m_BlinkEnabled; }
    const XVector3& GetLookDirection() const { return m_Look; }
    int32_t GetCurrentFaceClip() const { return m_Face; }
    float GetHeadScale() const { return m_HeadScale; }
    float GetEyeScale() const { return m_EyeScale; }
    float GetExpressionBlend() const { return m_ExpressionBlend; }
    float GetLookBlend() const { return m_LookBlend; }
    void SetLipSync(std::vector<LipSyncEntry> table, float rate);
    void SetSpeechClock(float clock) { m_SpeechClock = clock; }
    XNode* GetBlendNode() const { return m_BlendNode; }
    // The "Blend" node's value 0-8 (3-5 in degrees); 0 without the node.
    float BlendValue(int value) const;

private:
    enum Channel
    {
        kHeadRotX,
        kHeadRotY,
        kEyesUD,
        kEyesLR,
        kLeftArmRotY,
        kLeftArmRotX,
        kRightArmRotY,
        kRightArmRotX,
        kPoseBlend,
        kEmoteBlend,
        kBase,
        kTeeth,
        kBlink,
        kAbductee,
        kMouthA, // the eight mouth shapes follow in their table order
        kNoEyebrows = kMouthA + 8,
        kChannelCount
    };
    void Pose(int channel, float time, float weight);
    void PoseIndex(int32_t clip, float time, float weight);
    void Weigh(int32_t clip, float weight);
    int32_t Play(int32_t clip, float speed);
    bool Playing(int32_t handle);
    void Stop(int32_t* handle);
    GribActor* Actor();
    XVector3 HeadPoint();
    // The yaw and pitch of a world direction in the model's frame (yaw mirrored behind it).
    void ModelAngles(const XVector3& direction, float* yaw, float* pitch);
    void UpdateExpressions();
    void UpdateFaceWeights();
    bool TakeCommands(const GribDataContainer* grib);
    void Look(int8_t target);
    void PoseHeadAndEyes(float a, float b);
    void PoseArms(float a, float b);
    void TakeTargets(bool faceChanged);
    void MouthOff();
    void ReleaseSpeech();

    XVector3 m_Look{0.0f, 0.0f, 1.0f}, m_PreviousLook{0.0f, 0.0f, 1.0f}, m_BlendedLook{0.0f, 0.0f, 1.0f};
    XVector3 m_Gesture{0.0f, 0.0f, 1.0f}, m_PreviousGesture{0.0f, 0.0f, 1.0f};
    float m_HeadScale = 1.0f, m_EyeScale = 1.0f;
    int8_t m_LookTarget = kActorTargetNone, m_GestureTarget = kActorTargetNone;
    uint8_t m_ActorSlot = kNoActorSlot;
    ZefPtr<XMeshInstance> m_Model;
    ZefPtr<XGraphicalInstanceCore> m_Prop;
    int32_t m_Channels[kChannelCount] = {};
    XNode* m_BlendNode = nullptr;
    // Faces: play handles, then clip indices (-1 none).
    int32_t m_FaceHandle = -1, m_PreviousFaceHandle = -1, m_MouthHandle = -1, m_PreviousMouthHandle = -1;
    int32_t m_PoseBlendHandle = -1, m_EmoteBlendHandle = -1;
    int32_t m_Face = -1, m_PreviousFace = -1, m_FaceMouth = -1, m_PreviousFaceMouth = -1;
    // Expressions.
    int32_t m_ExpressionHandle = -1, m_PreviousExpressionHandle = -1;
    int32_t m_Expression = -1, m_PreviousExpression = -1;
    float m_ExpressionWeight = 0.0f, m_PreviousExpressionWeight = 0.0f, m_FadeRate = 0.0f;
    float m_Factors[3] = {1.0f, 1.0f, 1.0f}, m_PreviousFactors[3] = {1.0f, 1.0f, 1.0f};
    int32_t m_BlinkCountdown = 100;
    bool m_BlinkEnabled = true;
    float m_HeadYawTarget = 0, m_HeadPitchTarget = 0, m_HeadYaw = 0, m_HeadPitch = 0;
    float m_PreviousHeadYaw = 0, m_PreviousHeadPitch = 0;
    float m_EyeYaw = 0, m_EyePitch = 0, m_PreviousEyeYaw = 0, m_PreviousEyePitch = 0;
    float m_GestureYaw = 0, m_GesturePitch = 0, m_PreviousGestureYaw = 0, m_PreviousGesturePitch = 0;
    float m_HeadLag = 0, m_PreviousHeadLag = 0, m_BlendSpeed = 1.0f, m_HeadOffset = 0, m_YawCentre = 0;
    float m_ExpressionBlend = 1.0f, m_LookBlend = 1.0f;
    // Lip sync.
    int32_t m_Mouth = -1, m_PreviousMouth = -1;
    float m_MouthTarget = 0, m_PreviousMouthTarget = 0, m_BlendIn = 0, m_Jaw = 0, m_JawTarget = 0;
    float m_SpeechClock = 0, m_LipSyncRate = 25.0f;
    std::vector<LipSyncEntry> m_LipSync;
    size_t m_LipSyncEntry = 0;
    uint8_t m_LipSynchBank = 255;
    float m_LastHeadX = 1.0f, m_LastHeadY = 1.0f;
    uint8_t m_Flags = 0;
    XString m_SpeechName;
    int32_t m_Speech = -1;
    TaskId m_EffectOwner = kNoTask;
};
