#pragma once
// EfmvBorderEntity: the two black bars that close in from the top and the bottom of the screen
// while a cut-scene plays. It hides the HUD and turns subtitles on, grows the bars, says
// "EFMV.Ready", and on "EFMV.End" shrinks them and removes itself. While it lives
// "EFMV.BordersActive" is 1, which the HUD panels take as a reason to hide.
#include "code/brantle/hud/HudQuad.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

class EfmvBorderEntity : public Entity
{
    ZEF_DECLARE_CLASS(EfmvBorderEntity, Entity, "{6c2f8a3d-e1b5-4f79-a0d4-9b3e7c51f8a2}")
public:
    EfmvBorderEntity();
    ~EfmvBorderEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static EfmvBorderEntity* GetInstance();

    bool IsClosing() const { return m_Closing; }
    bool IsReadySent() const { return m_ReadySent; }
    // Both bars have this size; the top one stands at +bar y, the bottom one at -bar y.
    float GetBarWidth() const { return m_Width; }
    float GetBarHeight() const { return m_Height; }
    float GetBarY() const { return m_BarY; }
    const HudQuad& GetBar(int32_t i) const { return m_Bars[i]; }

private:
    void Initialise();
    void StartPhase(int32_t durationMs);
    void PlaceBars();
    void Finish();

    MessageInterestHolder m_End;
    bool m_Closing = false;
    bool m_ReadySent = false;
    bool m_Finished = false;
    HudQuad m_Bars[2];
    uint32_t m_EndTime = 0;
    int32_t m_Duration = 0;
    float m_Width = 330.0f, m_BarY = 240.0f, m_Offset = 0.0f;
    float m_Height = 0.0f;
};
