/*
 * Draws the aiming cursor of a bomber and a bombs-left counter, both driven by polling a logic
 * entity found by task id. Initialising builds the model and the counter's icon, cross and number,
 * then starts the looping clip. After that each update goes through Follow, which moves the model
 * and compares the logic's bomb count with the copy kept here. That copy is the only sign of a
 * drop: a lower count starts the fire clip, and a changed count rewrites the number.
 */
#include "code/brantle/weapons/graphics/SuperBomberCursorGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(SuperBomberCursorGraphicEntity, Entity)

namespace {

constexpr ZefColor4ub kSuperBomberCounterColour = {255, 241, 69, 255};
constexpr ZefColor4ub kSuperBomberCounterShadow = {0, 0, 0, 255};

// An instance of the named resource of that kind in the counter's scene bin, or none.
ZefPtr<XGraphicalInstanceCore> MakeCounterInstance(const char* name, uint32_t kind)
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr ? manager->FindResource(name) : nullptr;
    ZefPtr<XGraphicalInstanceCore> instance;
    // The kind is tested on the descriptor before creating and again on the instance, because
    // callers static_cast the result to the class of that kind. Without a manager the descriptor
    // is null, so the test stops before the manager is used.
    if (descriptor == nullptr || descriptor->GetKind() != kind ||
        ZefFailed(manager->CreateInstance(name, instance.Put(), SuperBomberCursorGraphicEntity::kCounterBin, false)) ||
        !instance || instance->GetKind() != kind)
        return ZefPtr<XGraphicalInstanceCore>();
    return instance;
}

// A text of the counter: its words, colours and place on the screen.
ZefPtr<XGraphicalInstanceCore> MakeCounterText(const char* text, const XVector3& position, float scale, float roll)
{
    ZefPtr<XGraphicalInstanceCore> instance = MakeCounterInstance("FE.Font", kResourceKindText);
    if (!instance)
        return instance;
    auto* line = static_cast<XTextInstance*>(instance.Get());
    (void)line->SetColor(kSuperBomberCounterColour);       // a refused colour keeps the font's
    (void)line->SetShadowColor(kSuperBomberCounterShadow); // a font without a shadow has none
    (void)line->SetText(text);                             // a refused text shows nothing
    PlaceUtilityMesh(line, position, XVector3{0.0f, 0.0f, roll}, XVector3{scale, scale, scale});
    return instance;
}

} // namespace

void SuperBomberCursorGraphicEntity::SetUpCounter()
{
    m_CounterIcon = MakeCounterInstance("HUD.SASBomb", kResourceKindBitmap);
    PlaceUtilityMesh(m_CounterIcon.Get(), XVector3{-23.0f, -180.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f},
                     XVector3{20.0f, 20.0f, 20.0f});
    m_CounterCross = MakeCounterText("X", XVector3{0.0f, -175.0f, 0.0f}, 18.0f, 0.1f);
    // The number is formatted from the stored count, so that count must be read from the logic
    // entity before this runs.
    m_CounterText = std::to_string(m_BombsLeft);
    m_CounterNumber = MakeCounterText(m_CounterText.c_str(), XVector3{23.0f, -183.0f, 0.0f}, 40.0f, -0.1f);
}

void SuperBomberCursorGraphicEntity::ShowCount()
{
    m_CounterText = std::to_string(m_BombsLeft);
    if (m_CounterNumber)
        (void)static_cast<XTextInstance*>(m_CounterNumber.Get())->SetText(m_CounterText.c_str()); // refused: old
}

ZefResult SuperBomberCursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first; if it fails, nothing has been created here.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Mesh = MakeUtilityMesh("SuperBomber.Cursor.Mesh");
        // A missing task or one of another class gives null, and the count then keeps the value it
        // had.
        if (const auto* logic = dynamic_cast<SuperBomberLogicEntity*>(FindUtilityTask(m_LogicTask)))
            m_BombsLeft = logic->GetBombsLeft();
        SetUpCounter();
        Follow();
        PlayClip("Aimer_Loop", true);
        return S_OK;
    }
    // Drops the references to the model and counter, then falls through so the base class still
    // handles the message.
    if (id == kMsgCleanUp) {
        m_Mesh.Reset();
        m_CounterIcon.Reset();
        m_CounterCross.Reset();
        m_CounterNumber.Reset();
    }
    return Entity::HandleMessage(message);
}

void SuperBomberCursorGraphicEntity::PlayClip(const char* clip, bool looping)
{
    if (!m_Mesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(m_Mesh.Get());
    // The old clip is stopped first because m_Clip holds just one handle, which the next PlayAnim
    // overwrites.
    if (m_Clip >= 0)
        (void)mesh->StopAnim(m_Clip); // a finished clip is gone already
    if (ZefFailed(mesh->PlayAnim(clip, &m_Clip, 1.0f, 0.0f, 0.0f, looping, false)))
        m_Clip = -1; // a model without the clip holds its pose
}

void SuperBomberCursorGraphicEntity::Follow()
{
    const auto* logic = dynamic_cast<SuperBomberLogicEntity*>(FindUtilityTask(m_LogicTask));
    if (logic == nullptr)
        return;
    float drop = 0.0f;
    if (ZefFailed(ZNGetDataFloat("SuperBomber.PayloadYOffset", &drop)))
        drop = 0.0f; // no value: at the helicopter
    m_Position = logic->GetPosition();
    // Height falls by the data value: a logic height of 100 with an offset of 30 puts the cursor
    // at 70.
    m_Position.y -= drop;
    if (m_Mesh)
        (void)m_Mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: stays put
    // A bomb has gone since the last frame.
    if (logic->GetBombsLeft() < m_BombsLeft) {
        // Counts frames in which the number fell, not bombs: going from 3 to 1 between two updates
        // adds one.
        ++m_Fires;
        PlayClip("Aimer_Fire", false);
        m_bFiring = true;
    } else if (m_bFiring && (m_Clip < 0 || static_cast<XMeshInstance*>(m_Mesh.Get())->IsAnimFinished(m_Clip))) {
        // The fire clip is over: back to the loop.
        m_bFiring = false;
        PlayClip("Aimer_Loop", true);
    }
    // Must come after the comparison above, which needs the old count. With 3 stored and 2
    // reported, the fire clip starts first, then 2 is stored, so the next frame sees no new drop.
    // A rise also lands here and changes the number without a clip.
    if (logic->GetBombsLeft() != m_BombsLeft) {
        m_BombsLeft = logic->GetBombsLeft();
        ShowCount();
    }
}

int32_t SuperBomberCursorGraphicEntity::Update(uint32_t)
{
    Follow();
    return 0;
}
