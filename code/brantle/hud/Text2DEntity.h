#pragma once
// Text2DEntity: a line of text on a flat plate in the HUD's own bins, placed where its owner says
// and never updated by the frame: the flat cousin of Text3DEntity, with the same colours and text
// operations. Where the data has no plate it stands alone.
#include "code/brantle/hud/Text3DEntity.h"

class Text2DEntity : public Text3DEntity
{
    ZEF_DECLARE_CLASS(Text2DEntity, Text3DEntity, "{8c4f2a17-3be9-4d05-a6c1-f09e7d25b3a4}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // Moves the plate (when there is one) and the text there.
    void SetPosition(const XVector3& position) override;
    void SetText(const char* text) override;
    void CreateGraphics() override;
    // The plate's frames and sprites before a text sizes it.
    void LayoutBacking();
};
