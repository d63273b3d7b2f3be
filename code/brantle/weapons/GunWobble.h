#pragma once
// GunWobble: the sway and kick of a hit-scan gun's aim. A sum of four sines for the pitch and
// four for the yaw, with amplitudes, speeds and phases drawn once from the logic random
// generator (every machine of a network game sways alike), faded in and out by a slow cosine,
// shifted by the recoil kicks gathered while the gun fires, and damped while the camera is zoomed
// out. The result goes into the active Grib's GunWobblePitch and GunWobbleYaw, which the gun's
// shots add to the aim. Owned by the gun; never reset: the kicks grow for the gun's life.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GunWeaponPropertiesContainer;

class GunWobble
{
public:
    static constexpr int kSineCount = 8; // 0-3 the pitch, 4-7 the yaw

    // Draws the 24 random values (amplitude, phase, speed per sine, in that order).
    explicit GunWobble(const ZefPtr<XDataResource>& properties);

    // One logic tick; kick while the gun discharges.
    void Update(bool kick);
    // An instant recoil on the pitch (after each bullet).
    void AddPitch(float amount);

    float GetPitch() const { return m_fPitch; }
    float GetYaw() const { return m_fYaw; }
    float GetKickPitch() const { return m_fKickPitch; }
    float GetKickYaw() const { return m_fKickYaw; }
    float GetWindFactor() const { return m_fWindFactor; }
    float GetSpeed(int i) const { return i >= 0 && i < kSineCount ? m_aSpeeds[i] : 0.0f; }
    // min(1, 1.5 x the camera's zoom): a camera zoomed out damps the sway.
    static float ZoomScale();

private:
    const GunWeaponPropertiesContainer* Properties() const;

    uint32_t m_tStart = 0;
    float m_aPhases[kSineCount] = {};
    float m_aAmplitudes[kSineCount] = {};
    float m_aSpeeds[kSineCount] = {};
    uint32_t m_tLastKick = 0;
    float m_fKickPitch = 0.0f;
    float m_fKickYaw = 0.0f;
    float m_fWindFactor = 1.0f;
    float m_fPitch = 0.0f;
    float m_fYaw = 0.0f;
    ZefPtr<XDataResource> m_pProperties;
};
