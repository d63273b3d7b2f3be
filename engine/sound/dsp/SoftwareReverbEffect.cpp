/*
 * Turns a listener environment record into reverb settings and adds the resulting reverb to the
 * software mixer block by block. Init has to run first: it configures the reverb and gives the
 * shadow record and the property set matching start values. SetEnvironment then compares an
 * incoming record with the shadow, passes differing values to the property setters and loads the
 * set into the reverb. Process turns the collected send into float samples, runs the reverb into
 * four planes and hands them to the mixer when the reverb reports output.
 */
#include "engine/sound/dsp/SoftwareReverbEffect.h"

#include "engine/sound/dsp/SendToFloat.h"
#include "engine/sound/dsp/SoftwareMixer.h"

#include <cstring>

ReverbEnvironmentRecord DefaultReverbEnvironment()
{
    ReverbEnvironmentRecord r;
    r.reflectionsPan = {};
    r.reverbPan = {};
    r.room = -10000;
    r.roomHF = 0;
    r.roomLF = 0;
    r.decayTime = 1.0f;
    r.decayHFRatio = 0.5f;
    r.decayLFRatio = 1.0f;
    r.reflections = -10000;
    r.reflectionsDelay = 0.02f;
    r.reverb = -10000;
    r.reverbDelay = 0.04f;
    r.environmentSize = 7.5f;
    r.diffusion = 1.0f;
    r.levelFactor = 1.0f;
    r.echoTime = 0.075f;
    r.echoDepth = 0.0f;
    r.modulationTime = 0.04f;
    r.modulationDepth = 0.0f;
    r.hfReference = 5000.0f;
    r.lfReference = 200;
    r.roomRolloffFactor = 0.0f;
    r.airAbsorptionHF = -5.0f;
    return r;
}

// A null mixer is accepted: Process still runs the reverb then, but adds its output nowhere.
int SoftwareReverbEffect::Init(SoftwareMixerBase* mixer)
{
    m_Enabled = false;
    m_Mixer = mixer;
    ReverbFormat format;
    format.channels = 4;
    format.rate = 44100;
    if (!m_Reverb.Configure(format))
        return -9;
    // The shadow and the properties must start out equal, because SetEnvironment skips a value
    // that matches its shadow and a difference here would last. The -10000 millibels of
    // reflections and reverb in the shadow stand as gain 0 in the properties.
    m_Shadow = DefaultReverbEnvironment();
    ReverbProperties& p = m_Properties;
    DefaultReverbProperties(p);
    p.SetReflectionsPan({});
    p.SetReverbPan({});
    p.SetRoom(-10000);
    p.SetRoomHF(0);
    p.SetRoomLF(0);
    p.SetDecayTime(1.0f);
    p.SetDecayHFRatio(0.5f);
    p.SetDecayLFRatio(1.0f);
    p.SetReflections(0.0f);
    p.SetReflectionsDelay(0.02f);
    p.SetReverb(0.0f);
    p.SetReverbDelay(0.04f);
    p.SetEnvironmentSize(7.5f);
    p.SetDiffusion(1.0f);
    p.SetDensity(1.0f);
    p.SetEchoTime(0.075f);
    p.SetEchoDepth(0.0f);
    p.SetModulationTime(0.04f);
    p.SetModulationDepth(0.0f);
    p.SetLFReference(200.0f);
    p.SetHFReference(5000.0f);
    // Replaces the defaults that Configure loaded, at once instead of by a cross-fade.
    m_Reverb.SetProperties(p, true);
    return 0;
}

// Drops the sound still ringing but keeps the shadow and the properties, so the next
// SetEnvironment again has just the differences to pass on.
void SoftwareReverbEffect::Reset()
{
    m_Reverb.GetEngine().Clear();
    m_Enabled = false;
}

// Goes straight to the reverb and leaves m_Properties and m_Shadow alone, so the next
// SetEnvironment loads the environment's own set over this one.
void SoftwareReverbEffect::SetProperties(ReverbProperties& properties)
{
    m_Reverb.SetProperties(properties, false);
}

void SoftwareReverbEffect::SetEnvironment(const ReverbEnvironmentRecord& env)
{
    // A room of -10000, the start value, disables the effect; -9999 is the lowest value that
    // enables it.
    m_Enabled = env.room >= -9999;
    ReverbEnvironmentRecord& s = m_Shadow;
    ReverbProperties& p = m_Properties;
    const auto sameVector = [](const ReverbVector& a, const ReverbVector& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    // The assignment inside the call updates the shadow and hands the same value to the setter,
    // which keeps the two in step.
    if (!sameVector(env.reflectionsPan, s.reflectionsPan))
        p.SetReflectionsPan(s.reflectionsPan = env.reflectionsPan);
    if (!sameVector(env.reverbPan, s.reverbPan))
        p.SetReverbPan(s.reverbPan = env.reverbPan);
    if (env.room != s.room)
        p.SetRoom(s.room = env.room);
    if (env.roomHF != s.roomHF)
        p.SetRoomHF(s.roomHF = env.roomHF);
    if (env.roomLF != s.roomLF)
        p.SetRoomLF(s.roomLF = env.roomLF);
    // Changed values only; a not-a-number never equals itself, the setters clamp it.
    const auto pass = [](float in, float& shadow, auto setter) {
        if (in != shadow) {
            shadow = in;
            setter(in);
        }
    };
    pass(env.decayTime, s.decayTime, [&](float v) { p.SetDecayTime(v); });
    pass(env.decayHFRatio, s.decayHFRatio, [&](float v) { p.SetDecayHFRatio(v); });
    pass(env.decayLFRatio, s.decayLFRatio, [&](float v) { p.SetDecayLFRatio(v); });
    // Compared in millibels but stored as a linear gain, so the conversion runs just on a change.
    if (env.reflections != s.reflections)
        p.SetReflections(DspMillibelsToGain(s.reflections = env.reflections));
    pass(env.reflectionsDelay, s.reflectionsDelay, [&](float v) { p.SetReflectionsDelay(v); });
    if (env.reverb != s.reverb)
        p.SetReverb(DspMillibelsToGain(s.reverb = env.reverb));
    pass(env.reverbDelay, s.reverbDelay, [&](float v) { p.SetReverbDelay(v); });
    pass(env.environmentSize, s.environmentSize, [&](float v) { p.SetEnvironmentSize(v); });
    pass(env.diffusion, s.diffusion, [&](float v) { p.SetDiffusion(v); });
    // The record's level factor drives the density property.
    pass(env.levelFactor, s.levelFactor, [&](float v) { p.SetDensity(v); });
    pass(env.echoTime, s.echoTime, [&](float v) { p.SetEchoTime(v); });
    pass(env.echoDepth, s.echoDepth, [&](float v) { p.SetEchoDepth(v); });
    pass(env.modulationTime, s.modulationTime, [&](float v) { p.SetModulationTime(v); });
    pass(env.modulationDepth, s.modulationDepth, [&](float v) { p.SetModulationDepth(v); });
    if (env.lfReference != s.lfReference)
        p.SetLFReference(float(s.lfReference = env.lfReference));
    s.hfReference = env.hfReference;
    p.SetHFReference(env.hfReference);
    // Loads the whole set even when nothing differed, cross-faded so that a change of environment
    // does not jump.
    m_Reverb.SetProperties(p, false);
}

void SoftwareReverbEffect::Process()
{
    std::memset(m_Planes, 0, sizeof(m_Planes));
    if (m_HasInput)
        SendToFloat(m_Send, m_Input);
    float* outputs[4] = {m_Planes[0], m_Planes[1], m_Planes[2], m_Planes[3]};
    // Without input the reverb gets null and plays out its tail; once that has died out it returns
    // false and the mixer is left alone.
    m_Added = m_Reverb.Process(m_HasInput ? m_Input : nullptr, m_HasInput, outputs, kBlock);
    if (m_Added && m_Mixer) {
        const float* planes[4] = {m_Planes[0], m_Planes[1], m_Planes[2], m_Planes[3]};
        m_Mixer->AddReverbOutput(planes);
    }
}
