#pragma once
// FlyingPayloadGraphicEntity: the picture of a payload in steered flight (the super sheep after
// take-off). It shows the record's flying model with its launch sound, flight loop and flying
// clip, turns the model by the flight's own orientation, and leans it into the player's steering:
// the yaw and roll clips are posed from -1 (left held) through 0 to +1 (right held), each value
// moving toward its key's end at the record's rate per millisecond and back to the centre when no
// key is held. When the flight ends ("Payload.Fall") it shows the falling model and clip and stops
// posing. Graphics only; without a display it keeps the pose values and draws nothing.
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"

#include <cstdint>

class FlyingPayloadWeaponPropertiesContainer;

class FlyingPayloadGraphicEntity : public PayloadGraphicEntity
{
    ZEF_DECLARE_CLASS(FlyingPayloadGraphicEntity, PayloadGraphicEntity, "{3c8e51a7-94d2-4f06-b1e8-6a27d05c9f41}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    void PlaceModel(uint32_t time) override;
    void CreateModel() override;

    // One frame of a pose axis: toward -1 with the left key, toward +1 with the right key (left
    // wins), else back toward 0 without passing it; dt milliseconds at rate per millisecond.
    static float StepPose(float value, bool left, bool right, float dt, float rate);

    float GetYawPose() const { return m_Yaw; }
    float GetRollPose() const { return m_Roll; }
    bool IsFalling() const { return m_bFalling; }
    uint32_t GetFlightLoopSound() const { return m_FlightLoop; }

private:
    const FlyingPayloadWeaponPropertiesContainer* Flying() const;
    void SetUp();
    void Fall();
    void CleanUp();
    void Pose(uint32_t index, float value, float length);

    float m_Roll = 0.0f;
    float m_Yaw = 0.0f;
    float m_YawLength = 0.0f;
    float m_RollLength = 0.0f;
    uint32_t m_RollIndex = 0;
    uint32_t m_YawIndex = 0;
    bool m_bHasRoll = false;
    bool m_bHasYaw = false;
    bool m_bFalling = false;
    bool m_bActive = false;
    uint32_t m_PreviousFrame = 0;
    int32_t m_Clip = -1;
    uint32_t m_FlightLoop = 0;
};
