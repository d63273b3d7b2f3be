/*
 * Feeds three developer aids from messages and direct calls. HandleMessage registers interest in
 * the message names at initialise, then turns a dot message into AddDot and a sound message into a
 * call of the sound hook, while Update fires the screenshot hook when its time has passed. AddDot
 * writes into a ring of sprite sets that CreateBlock makes on first use, so m_NextDot and
 * m_BlockCreated together decide where a dot goes and whether a set must be made first.
 */
#include "code/brantle/devtools/DebugService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(DebugService, Service)

namespace {
// Both hooks are shared by the whole process, so they can be installed before a service exists.
// Null switches that aid off.
DebugService::ScreenshotHook gDebugScreenshotHook = nullptr;
DebugService::SoundHook gDebugSoundHook = nullptr;

uint32_t DebugTaskTime()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

// The kind check is what makes the static_cast valid; null and instances of another kind both
// answer null.
XSpriteSetInstance* DebugDots(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindSpriteSet
               ? static_cast<XSpriteSetInstance*>(instance)
               : nullptr;
}
} // namespace

void DebugService::SetScreenshotHook(ScreenshotHook hook)
{
    gDebugScreenshotHook = hook;
}

void DebugService::SetSoundHook(SoundHook hook)
{
    gDebugSoundHook = hook;
}

DebugService::DebugService()
{
    m_ScreenSlot = ZefTelnetRegisterScreen(kScreenName);
}

DebugService::~DebugService()
{
    ReleaseInstance();
    if (m_ScreenSlot >= 0)
        ZefTelnetUnregisterScreen(m_ScreenSlot);
}

ZefResult DebugService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class initialises first, and when it fails nothing of this service is set up.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        // A message missing from the catalogue leaves that aid unused; the others still work.
        (void)ZNRegisterInterest(this, "Debug.DrawDot", &m_DrawDot);
        (void)ZNRegisterInterest(this, "Debug.PlaySfx", &m_PlaySfx);
        (void)ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnStarted);
        // Clearing the marks makes each later block be created anew when AddDot reaches it; only
        // block 0 is made at once.
        for (bool& created : m_BlockCreated)
            created = false;
        CreateBlock(0);
        m_NextDot = 0;
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (m_ScreenSlot >= 0)
            ZefTelnetUnregisterScreen(m_ScreenSlot);
        // -1 keeps the destructor from unregistering the same slot a second time.
        m_ScreenSlot = -1;
        ReleaseInstance();
        return Service::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_DrawDot)) {
        XVector3 position;
        if (const VectorMessage* dot = ZefMessageAs<VectorMessage>(message)) {
            dot->GetVector(position);
            AddDot(position, 3.0f, 3.0f);
        }
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_PlaySfx)) {
        const char* name = ZefMessageText(message);
        if (name != nullptr && gDebugSoundHook != nullptr)
            gDebugSoundHook(name);
        return S_OK;
    }
    // A started turn is answered here without any action and does not reach the base class.
    if (ZNIsInterestMessage(message, m_TurnStarted))
        return S_OK;
    return Service::HandleMessage(message);
}

int32_t DebugService::Update(uint32_t timeMs)
{
    // A time of 0 means that automatic screenshots are off, so it must never count as due.
    if (m_NextScreenshotTime != 0 && m_NextScreenshotTime < timeMs) {
        if (gDebugScreenshotHook != nullptr)
            gDebugScreenshotHook();
        // The next time counts from now, not from the missed due time, so a long stall gives one
        // screenshot and not a burst.
        m_NextScreenshotTime = GetAppData()->AutoScreenshotInterval + DebugTaskTime();
    }
    return kUpdateMs;
}

void DebugService::SetAutoScreenshot(bool on)
{
    m_NextScreenshotTime = on ? GetAppData()->AutoScreenshotInterval + DebugTaskTime() : 0;
}

XGraphicalInstanceCore* DebugService::GetBlock(uint32_t block) const
{
    return block < kBlockCount ? m_DotBlocks[block].Get() : nullptr;
}

void DebugService::CreateBlock(uint32_t block)
{
    if (block >= kBlockCount)
        return;
    // Marked even when the resource is missing, so that a game without it tries once a block.
    m_BlockCreated[block] = true;
    m_DotBlocks[block].Reset();
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr ||
        ZefFailed(grm->CreateInstance(kDotResource, m_DotBlocks[block].Put(), kDefaultSceneBin, false)))
        return;
    XSpriteSetInstance* dots = DebugDots(m_DotBlocks[block].Get());
    // A set of the wrong kind or without room for all dots is dropped, and AddDot then finds null
    // and skips its dots.
    if (dots == nullptr || ZefFailed(dots->SetSpriteCount(kDotsPerBlock))) {
        m_DotBlocks[block].Reset();
        return;
    }
    ZefVec2f* sizes = dots->GetSizes();
    uint8_t* enables = dots->GetEnables();
    ZefColor4ub* colours = dots->GetColors();
    if (sizes == nullptr || enables == nullptr || colours == nullptr) {
        m_DotBlocks[block].Reset();
        return;
    }
    for (uint32_t i = 0; i < kDotsPerBlock; ++i) {
        colours[i] = ZefColor4ub{255, 0, 0, 255}; // opaque red
        // Dots start disabled, so an unused slot stays hidden until AddDot enables it.
        enables[i] = 0;
        sizes[i] = ZefVec2f{1.0f, 1.0f};
    }
}

void DebugService::AddDot(const XVector3& position, float width, float height)
{
    const uint32_t n = m_NextDot;
    // Dot 12,345 goes to block 12, slot 345. After dot 99,999 the counter returns to 0 and the
    // oldest dot is overwritten.
    const uint32_t block = n / kDotsPerBlock;
    const uint32_t slot = n % kDotsPerBlock;
    // The counter moves on before the set is checked, so dots of a block without a set still use
    // up their numbers.
    m_NextDot = n + 1 < kMaxDots ? n + 1 : 0;
    if (!m_BlockCreated[block])
        CreateBlock(block);
    XSpriteSetInstance* dots = DebugDots(m_DotBlocks[block].Get());
    if (dots == nullptr)
        return;
    // The colour is read for each dot, so a changed data value affects new dots and leaves the
    // drawn ones alone.
    Color4ub colour{255, 0, 0, 255};
    (void)ZNGetDataColour("Debug.DotColour", &colour); // without the value: red
    XVector3* positions = dots->GetPositions();
    ZefVec2f* sizes = dots->GetSizes();
    uint8_t* enables = dots->GetEnables();
    ZefColor4ub* colours = dots->GetColors();
    if (positions == nullptr || sizes == nullptr || enables == nullptr || colours == nullptr)
        return;
    positions[slot] = position;
    sizes[slot] = ZefVec2f{width, height};
    enables[slot] = 1;
    colours[slot] = ZefColor4ub{colour.r, colour.g, colour.b, colour.a};
}
