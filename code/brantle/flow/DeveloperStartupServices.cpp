/*
 * Runs start-up services that do their work in Update, whose return value sets when the next call
 * comes. The cache builder lists the level files once at initialisation, then takes one level and
 * time of day per working update: it tries to read the cache file and, if that fails, has land
 * tasks made under itself import the level. m_Level and m_TimeStep keep its place between updates,
 * and m_Skip puts an idle update after a build. The sweep service tests random segments against
 * the live land, and the other services only return a schedule.
 */
#include "code/brantle/flow/DeveloperStartupServices.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandShadingCache.h"
#include "code/brantle/land/LandThemeNames.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/display/XCamera.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string gVelkSearchFolder;

// Sends the text's address, not a copy, so the text must live until the receivers have read it. An
// unknown message name (-1) or a missing task manager sends nothing.
void SendTextToChildrenOf(TaskId parent, const char* name, const char* text)
{
    TaskManager* tasks = ZefGetTaskManager();
    const int32_t id = ZNFindMessageId(name);
    if (tasks == nullptr || id == -1)
        return;
    PointerMessage message(uint16_t(id), reinterpret_cast<uintptr_t>(text));
    (void)tasks->SendMessageToChildren(&message, parent);
}

} // namespace

ZefResult VelkStartupService::HandleMessage(TaskMessage* message)
{
    if (message != nullptr && message->GetId() == kMsgInitialise) {
        // The base class goes first: if it fails, neither the key interest nor the level list is
        // set up.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Input.KeyTyped", &m_KeyTyped);
        FindLevels();
        return S_OK;
    }
    // A typed key cancels the idle update after a build; the message still goes on to the base
    // class.
    if (ZNIsInterestMessage(message, m_KeyTyped))
        m_Skip = false;
    return Service::HandleMessage(message);
}

void VelkStartupService::SetSearchFolder(const std::string& folder)
{
    // Read only when the levels are listed at initialisation, so a folder set later changes
    // nothing for a running service.
    gVelkSearchFolder = folder;
}

void VelkStartupService::FindLevels()
{
    const std::string folder = gVelkSearchFolder.empty() ? std::string(kMapsFolder) : gVelkSearchFolder;
    // Listed once, in name order: the order of a directory walk is the file system's own.
    m_Levels.clear();
    // With an error code instead of exceptions, a folder that cannot be opened ends in an empty
    // list and the log line below.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".xan" || !it->is_regular_file(error))
            continue;
        if (m_Levels.size() == kMaxLevels) {
            *ZefGetLog() << "VELK: more than " << uint32_t(kMaxLevels) << " levels; the rest are left\n";
            break;
        }
        m_Levels.push_back(path.stem().string());
    }
    std::sort(m_Levels.begin(), m_Levels.end());
    if (m_Levels.empty())
        *ZefGetLog() << "VELK: no level landscape (*.xan) in " << folder.c_str() << "\n";
}

int32_t VelkStartupService::Update(uint32_t)
{
    // Moved before any early return, so the camera keeps turning through idle updates and after
    // the last level. At 0.02 per update the half angle takes about 628 updates for a full circle,
    // while the height swings between 0 and 200.
    m_CameraAngle += 0.02f;
    if (auto* camera = static_cast<XCamera*>(static_cast<ZefObjectBase*>(GetWorldCamera()))) {
        const TaskLogicContextScope presentation(false); // the camera is presentation, not logic
        const float half = m_CameraAngle * 0.5f;
        (void)camera->SetPosition(
            XVector3{100.0f * ZefDetSin(half), 100.0f * (ZefDetSin(m_CameraAngle) + 1.0f), 100.0f * ZefDetCos(half)});
        (void)camera->SetTarget(XVector3{0.0f, 0.0f, 0.0f});
    }
    if (m_Finished)
        return kUpdateMs;
    if (m_Skip) {
        m_Skip = false;
        return kUpdateMs;
    }
    if (m_Level >= m_Levels.size()) {
        m_Finished = true;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "VELK: every shading cache is built\n";
        return kUpdateMs;
    }
    const std::string& level = m_Levels[m_Level];
    const char* timeOfDay = kLandTimesOfDay[m_TimeStep];
    m_TimeStep = (m_TimeStep + 1) % uint32_t(std::size(kLandTimesOfDay));
    (void)ZNSetDataString("Land.TimeOfDay", timeOfDay); // a refused value builds under the time in use
    const std::string cache = ShadingCachePath(level, timeOfDay);
    if (cache.empty()) {
        // Nowhere to keep a cache: building would only go round for ever.
        *ZefGetLog() << "VELK: no cache folder; nothing is built\n";
        m_Finished = true;
        return kUpdateMs;
    }
    std::vector<uint32_t> words;
    // A cache that cannot be read counts as missing and is built; one that can be read sets no
    // skip, so the next update goes straight on.
    if (ZefFailed(ReadShadingCacheFile(cache, &words))) {
        BuildCache(level);
        m_Built.push_back(level + " " + timeOfDay);
        m_Skip = true;
    }
    // The step was already advanced above, so 0 means the last time of day was just handled: steps
    // 0, 1 and 2 serve one level, and the wrap from 2 to 0 moves to the next.
    if (m_TimeStep == 0)
        ++m_Level;
    return kUpdateMs;
}

void VelkStartupService::BuildCache(const std::string& level)
{
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr)
        return;
    // The order matters from here: the messages go to this service's children, so both land tasks
    // must exist first, and the materials are sent ahead of the import.
    SetUpThemeAndTimeOfDay();
    // The land and its graphics under this service, for as long as the import takes.
    (void)ZNCreateTaskByClassName("LandscapeLogicEntity", GetTaskId(), "VELK");
    (void)ZNCreateTaskByClassName("LandscapeGraphicEntity", GetTaskId(), "VELK");
    SendTextToChildrenOf(GetTaskId(), "Land.LoadMaterials", "ThemeCamelot/ThemeCamelot.txt");
    const std::string path = "Maps/" + level + ".xan";
    SendTextToChildrenOf(GetTaskId(), "Land.Import", path.c_str());
    // The land goes again at once; the graphical sections it loaded stay until the flow's next
    // phase change frees them (a builder's run costs memory only).
    tasks->RemoveChildTasks(GetTaskId());
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "VELK: built the shading cache of " << level.c_str() << "\n";
}

int32_t DrommStartupService::Update(uint32_t)
{
    if (GetLandscapeState().Live == nullptr)
        return kUpdateMs;
    // The graphics generator: the stress must not move the match's own random numbers.
    float r[6];
    for (float& value : r)
        value = ZefGraphicsRandomFloat();
    // Draws of 0.25 give the point (-250, 255, -250) and the offset (-125, -125, -125); the second
    // sweep runs the same segment backwards.
    const XVector3 point{(r[0] - 0.5f) * 1000.0f, r[1] * 1000.0f + 5.0f, (r[2] - 0.5f) * 1000.0f};
    const XVector3 offset{(r[3] - 0.5f) * 500.0f, (r[4] - 0.5f) * 500.0f, (r[5] - 0.5f) * 500.0f};
    (void)SweepSegment(point, offset, 0, 0);
    (void)SweepSegment(point + offset, offset * -1.0f, 0, 0);
    m_Sweeps += 2;
    return kUpdateMs;
}

int32_t PirotStartupService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

int32_t FlaxeStartupService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

int32_t QuibStartupService::Update(uint32_t)
{
    return kTaskEveryFrame;
}

int32_t NarlStartupService::Update(uint32_t)
{
    return kTaskEveryFrame;
}

ZEF_IMPLEMENT_CLASS(VelkStartupService, Service)
ZEF_IMPLEMENT_CLASS(DrommStartupService, Service)
ZEF_IMPLEMENT_CLASS(PirotStartupService, Service)
ZEF_IMPLEMENT_CLASS(FlaxeStartupService, Service)
ZEF_IMPLEMENT_CLASS(QuibStartupService, Service)
ZEF_IMPLEMENT_CLASS(NarlStartupService, Service)
