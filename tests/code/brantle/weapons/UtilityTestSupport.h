#pragma once
// The surroundings of the utility tests that fly or swing a real Grib over real land: the Grib
// fixture's land, Grib and messages, a weapon world that hands the utility's messages to the test's
// Grib and writes down its physics overrides and camera changes, a listener for the utility's
// broadcasts, and data values set or added by name.
#include "tests/code/brantle/grib/GribTestSupport.h"

#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class OneGribWorld : public WeaponWorld
{
public:
    ZefResult SendMessageToActiveGrib(TaskMessage* message) override;
    void SetCamera(const char* name) override { m_Cameras.push_back(name); }
    void PlaySoundAt(const char* name, const XVector3&) override { m_Sounds.push_back(name); }
    // Looping sounds are numbered from 7; their parameters and the rumble written down as text (a
    // stop that fades says over how long).
    uint32_t StartLoopSound(const char* name, const XVector3&) override
    {
        m_Sounds.push_back(std::string("loop ") + name);
        return ++m_LoopSounds + 6;
    }
    // A loop plays until stopped, or until the test says it ran out.
    bool IsLoopSoundPlaying(uint32_t sound) override { return sound != 0 && m_EndedSounds.count(sound) == 0; }
    void StopLoopSound(uint32_t sound, uint32_t fadeMs) override
    {
        if (sound != 0)
            m_Sounds.push_back("stop " + std::to_string(sound) +
                               (fadeMs != 0 ? " fading " + std::to_string(fadeMs) : std::string()));
    }
    void SetLoopSoundParameter(uint32_t sound, int32_t parameter, float value) override
    {
        m_LastLoopParameter[parameter] = value;
        (void)sound;
    }
    void StartLoopingRumble(uint8_t light, uint8_t heavy, const XVector3&, uint32_t rampUp, uint8_t) override
    {
        m_Rumbles.push_back("start " + std::to_string(light) + " " + std::to_string(heavy) + " " +
                            std::to_string(int32_t(rampUp)));
    }
    void StopLoopingRumble(uint32_t rampDown) override
    {
        m_Rumbles.push_back("stop " + std::to_string(int32_t(rampDown)));
    }

    ZNGribLogicEntity* m_Grib = nullptr;
    std::vector<int32_t> m_Overrides;
    std::vector<std::string> m_Cameras;
    std::vector<std::string> m_Sounds;
    uint32_t m_LoopSounds = 0;
    std::set<uint32_t> m_EndedSounds;
    std::map<int32_t, float> m_LastLoopParameter;
    std::vector<std::string> m_Rumbles;
};

// The world graphics as the utilities' pictures use them: every request written down.
class UtilityGraphicWorld : public PayloadGraphicWorld
{
public:
    uint32_t CreatePointLight(XGraphicalInstanceCore*) override { return ++m_Lights; }
    void ReleasePointLight(uint32_t light) override { m_ReleasedLights.push_back(light); }
    void SetPointLightColour(uint32_t, float red, float green, float blue) override
    {
        m_LightColour = XVector3{red, green, blue};
    }
    // A live stand-in task under the parent, as a real trail is.
    TaskId StartTrail(TaskId parent, const char* bitmap, float) override
    {
        m_Trails.push_back(bitmap);
        ZefPtr<GfxAlpha> trail(static_cast<GfxAlpha*>(GfxAlpha::sClass.CreateInstance()));
        trail->m_Log = false;
        return ZefGetTaskManager()->AddTask(trail.Get(), parent);
    }
    void AddTrailPoints(TaskId, const XVector3&, const XVector3& second) override { m_TrailEnds.push_back(second); }
    void FinishTrail(TaskId trail) override { m_FinishedTrails.push_back(trail); }
    TaskId StartStrandTrail(TaskId parent, const char* bitmap, int32_t kind, uint32_t strands) override
    {
        m_Trails.push_back(std::string(bitmap) + " " + std::to_string(kind) + " " + std::to_string(strands));
        ZefPtr<GfxAlpha> trail(static_cast<GfxAlpha*>(GfxAlpha::sClass.CreateInstance()));
        trail->m_Log = false;
        return ZefGetTaskManager()->AddTask(trail.Get(), parent);
    }
    struct StrandPoint
    {
        TaskId Trail;
        XVector3 Centre;
        float HalfWidth;
        uint32_t Strand;
    };
    void AddTrailCentrePoint(TaskId trail, const XVector3& centre, float halfWidth, uint32_t strand) override
    {
        m_StrandPoints.push_back({trail, centre, halfWidth, strand});
    }
    TaskId CreateText(TaskId, float) override { return 800; }
    void ShowText(TaskId, const char* text, const XVector3& position, const PayloadTextColour& colour,
                  const PayloadTextColour&) override
    {
        m_Text = text;
        m_TextPosition = position;
        m_TextColour = colour;
    }
    void HideText(TaskId) override { m_Text.clear(); }
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore*, const char* locator, const char* effect, TaskId,
                                  uint32_t) override
    {
        m_Effects.push_back(std::string(effect) + " at " + locator);
        return int32_t(m_Effects.size());
    }
    void DeleteEffect(int32_t effect) override
    {
        if (effect != 0)
            m_DeletedEffects.push_back(effect);
    }

    uint32_t m_Lights = 0;
    std::vector<uint32_t> m_ReleasedLights;
    XVector3 m_LightColour{0.0f, 0.0f, 0.0f};
    std::vector<std::string> m_Trails;
    std::vector<XVector3> m_TrailEnds;
    std::vector<TaskId> m_FinishedTrails;
    std::vector<StrandPoint> m_StrandPoints;
    std::string m_Text;
    XVector3 m_TextPosition{0.0f, 0.0f, 0.0f};
    PayloadTextColour m_TextColour{0, 0, 0, 0};
    std::vector<std::string> m_Effects;
    std::vector<int32_t> m_DeletedEffects;
};

class UtilityFixture : public GribFixture
{
protected:
    // Listens to the named broadcasts ("Name" or "Name value" for an int message).
    explicit UtilityFixture(std::initializer_list<const char*> heard);
    ~UtilityFixture() override;

    // Sets the data value, adding it first when the bank lacks it.
    void SetValue(const char* name, float value);
    void SetValue(const char* name, int32_t value);
    void SetValue(const char* name, const char* text);
    int Heard(const std::string& text) const;
    void Press();
    // The picture of the logic task, made as the graphics make it: a child of the logic task.
    template <class Graphic> ZefPtr<Graphic> AddGraphic(TaskId logic)
    {
        ZefPtr<Graphic> graphic(static_cast<Graphic*>(Graphic::sClass.CreateInstance()));
        graphic->SetLogicTask(logic);
        EXPECT_NE(m_Manager->AddTask(graphic.Get(), logic), kNoTask);
        return graphic;
    }

    OneGribWorld m_World;
    UtilityGraphicWorld m_Graphics;
    ZefPtr<LogicAlpha> m_Listener;
    std::vector<MessageInterestHolder> m_ListenerInterests;
    std::vector<std::string> m_UtilityHeard;
};
