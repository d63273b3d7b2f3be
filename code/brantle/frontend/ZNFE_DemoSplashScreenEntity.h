#pragma once
// The screen a limited demo ends on: two full-screen pictures ("ZNFE.DemoSplash1", then
// "ZNFE.DemoSplash2"), ten seconds each by the task manager's clock, then one request to quit
// ("FCS.QuitApp"). The flow makes it when the demo run is over; without a display the pictures
// are missing and the timing runs all the same. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/tasks/Entity.h"

#include <cstdint>

class ZNFE_DemoSplashScreenEntity : public Entity
{
    ZEF_DECLARE_CLASS(ZNFE_DemoSplashScreenEntity, Entity, "{ec438442-c8a2-4175-adc3-9cc170cb37b4}")
public:
    static constexpr uint32_t kPictureMs = 10000;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The picture on screen, 0 or 1.
    uint32_t GetShownPicture() const { return m_Index; }
    bool HasAskedToQuit() const { return m_QuitPosted != 0; }
    // The picture's instance (null without a display or without the picture).
    XGraphicalInstanceCore* GetPicture(uint32_t index) const { return m_Pictures[index & 1].Get(); }

private:
    void ShowPicture(uint32_t index, bool on);

    GraphicalInstanceHolder m_Pictures[2];
    uint32_t m_SwitchTime = 0;
    uint8_t m_Index = 0;
    uint8_t m_QuitPosted = 0;
};
