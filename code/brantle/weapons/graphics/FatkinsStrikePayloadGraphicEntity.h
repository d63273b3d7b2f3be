#pragma once
// FatkinsStrikePayloadGraphicEntity: a Fatkins bomb's picture. It loops one of the four fall clips
// ("Fall1" .. "Fall4") and moves on to the next each time the bomb starts rising after a bounce,
// so every bounce tumbles differently. Graphics only; without a display it only keeps the index.
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"

class FatkinsStrikePayloadGraphicEntity : public PayloadGraphicEntity
{
    ZEF_DECLARE_CLASS(FatkinsStrikePayloadGraphicEntity, PayloadGraphicEntity, "{a4f07c3e-2d91-4b58-8e6a-39c15b7d0f22}")
public:
    static constexpr int32_t kClipCount = 4;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static const char* ClipName(int32_t index);
    int32_t GetClipIndex() const { return m_ClipIndex; }

private:
    void PlayFallClip();

    bool m_bFallArmed = false;
    int32_t m_ClipIndex = 0;
    int32_t m_ClipHandle = -1;
};
