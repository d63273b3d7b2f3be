#include "code/brantle/hud/Text2DEntity.h"

#include "code/brantle/hud/TextBacking.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(Text2DEntity, Text3DEntity)

namespace {

constexpr SceneBinIndex kText2DBin = 60;
constexpr SceneBinIndex kText2DBackingBin = 58;

} // namespace

int32_t Text2DEntity::Update(uint32_t)
{
    return kTaskNoMoreUpdates; // it stays where its owner puts it
}

ZefResult Text2DEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Text3DEntity::HandleMessage(message)))
            return E_FAIL;
        if (m_Text)
            (void)m_Text->SetScale(20.0f, 20.0f, 20.0f, false); // a live instance takes it
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        ReleaseGraphics();
    return Text3DEntity::HandleMessage(message);
}

void Text2DEntity::CreateGraphics()
{
    ReleaseGraphics();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    if (resources == nullptr || ZefFailed(resources->CreateInstance("FE.Font", made.Put(), kText2DBin, false)) ||
        !made || made->GetKind() != kResourceKindText)
        return;
    m_Text = ZefPtr<XTextInstance>(static_cast<XTextInstance*>(made.Get()));
    m_Backing[0] = MakeBacking("Text.2DBacking", kText2DBackingBin);
    LayoutBacking();
}

void Text2DEntity::LayoutBacking()
{
    XSpriteSetInstance* plate = m_Backing[0].Get();
    if (plate == nullptr)
        return;
    if (ZefFailed(plate->SetFrameCount(3)) || ZefFailed(plate->SetSpriteCount(3)) || plate->GetFrames() == nullptr ||
        plate->GetSizes() == nullptr || plate->GetPositions() == nullptr || plate->GetFrameCoords() == nullptr ||
        plate->GetFrameSizes() == nullptr) {
        m_Backing[0].Reset(); // a plate that cannot be cut is no plate
        return;
    }
    (void)plate->SetScale(1.0f, 1.0f, 1.0f, false); // a live instance takes it
    for (int i = 0; i < 3; ++i) {
        plate->GetFrames()[i] = uint8_t(i);
        plate->GetSizes()[i] = ZefVec2f{5.0f, 16.0f};
        plate->GetPositions()[i] = XVector3{15.0f, 0.0f, 0.0f};
        plate->GetFrameCoords()[i] = ZefVec2f{float(i) * 10.0f / 32.0f, 0.0f};
        plate->GetFrameSizes()[i] = ZefVec2f{0.3125f, 1.0f};
    }
}

void Text2DEntity::SetPosition(const XVector3& position)
{
    m_WorldPosition = position;
    // The text goes where it is put even when the data has no plate for it: a text left at the
    // screen's middle would cover the picture.
    if (m_Backing[0])
        (void)m_Backing[0]->SetPosition(position.x, position.y, position.z, false); // a live instance takes it
    if (m_Text)
        (void)m_Text->SetPosition(position.x, position.y, position.z, false);
}

void Text2DEntity::SetText(const char* text)
{
    if (!m_Text || text == nullptr)
        return;
    (void)m_Text->SetText(text); // a text the font cannot show keeps the old one
    (void)m_Text->SetColor({m_TextColour.r, m_TextColour.g, m_TextColour.b, m_TextColour.a});
    (void)m_Text->SetShadowColor({m_SecondColour.r, m_SecondColour.g, m_SecondColour.b, m_SecondColour.a});
    const TextBackingLayout layout = TextBackingFor2D(m_Text->GetWidth());
    for (const ZefPtr<XSpriteSetInstance>& plate : m_Backing) {
        if (!plate || plate->GetSizes() == nullptr || plate->GetPositions() == nullptr)
            continue;
        for (int i = 0; i < 3; ++i) {
            plate->GetSizes()[i] = ZefVec2f{layout.width[i], layout.height[i]};
            plate->GetPositions()[i] = layout.position[i];
        }
    }
}
