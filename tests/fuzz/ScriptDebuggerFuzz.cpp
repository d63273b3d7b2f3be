// libFuzzer target: the script line debugger's commands. Each input line is a command typed on
// the "Script commands" screen of a level whose turn handler the lines may stop at; the line
// "!turn" ends a turn, so that breakpoints stop and the stop-time commands (backtrace, locals,
// globals, stepping) run. Typed Lua stays in the level's sandbox and runs on a short instruction
// count. Every input gets a fresh script service; nothing typed may crash, hang or reach past a
// script line.
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/script/ScriptDebugConsole.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

const char* const kLevel = "counter = 5\n"
                           "title = 'ten'\n"
                           "function Initialise()\n"
                           "end\n"
                           "function GameLogic_Turn_Ended()\n"
                           "  local turn = 7\n"
                           "  local name = { 'seven', 8 }\n"
                           "  echo('turn ', turn)\n"
                           "  counter = counter + 1\n"
                           "end\n";
const char* const kMessages[] = {"GameLogic.Turn.Ended", "CommentaryPanel.DebugText", nullptr};
const char* const kEvents[] = {"GameLogic.Turn.Ended", nullptr};

// Plays back the input's lines; a stop with nothing left to type is continued.
class PlaybackConsole final : public ScriptDebugConsole
{
public:
    bool NeedsRedraw() override { return false; }
    bool HasCommand() override { return !Lines.empty() && Lines.front() != "!turn"; }
    std::string GetCommand() override
    {
        if (!HasCommand())
            return std::string();
        std::string line = Lines.front();
        Lines.pop_front();
        return line;
    }
    void Print(const char*, int) override {}
    void PrintLine(const char*, int) override {}
    bool IsConnected() override { return true; }
    void ServeWhileStopped() override
    {
        if (!HasCommand()) {
            Lines.clear();
            Lines.push_back("continue");
        }
    }

    std::deque<std::string> Lines;
};

TaskManager* g_Tasks = nullptr;
MessageRegistrationService* g_Registry = nullptr;
PlaybackConsole g_Console;

template <class T> T* Keep(ZefObjectBase* object)
{
    if (object == nullptr)
        std::abort();
    object->AddRef();
    return static_cast<T*>(object);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    const std::string folder = FuzzScratchFolder();
    FuzzWriteScratchFile("level.lua", kLevel, std::char_traits<char>::length(kLevel));
    // Kept for the whole run, as the scripts' data folder.
    XFileStorage* storage = Keep<XFileStorage>(XFileStorage::Create(folder.c_str()));
    ZefPublishDefaultStorage(storage);
    ZefPublishInstalledDataStorage(storage);

    g_Tasks = Keep<TaskManager>(TaskManager::sClass.CreateInstance());
    // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
    (void)g_Tasks->Init();
    g_Registry = Keep<MessageRegistrationService>(MessageRegistrationService::sClass.CreateInstance());
    g_Tasks->AddTask(g_Registry);
    g_Tasks->AddTask(Keep<XMessageRelayService>(XMessageRelayService::sClass.CreateInstance()));
    (void)g_Registry->RegisterMessages(kMessages);
    XDataResourceManager* data = ZefGetDataResourceManager();
    if (data == nullptr)
        std::abort();
    if (!data->IsInitialised())
        (void)data->Initialise();
    ZefSetScriptDebugConsole(&g_Console);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    g_Console.Lines.clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size() && g_Console.Lines.size() < 64;) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        g_Console.Lines.push_back(text.substr(at, std::min<size_t>(end - at, 255)));
        at = end + 1;
    }

    ZefPtr<XScriptService> service(static_cast<XScriptService*>(XScriptService::sClass.CreateInstance()));
    g_Tasks->AddTask(service.Get());
    ScriptStartInfo info;
    info.Scripts = "level";
    info.StartFunction = "Initialise";
    info.EventMessages = kEvents;
    info.ErrorMessage = "CommentaryPanel.DebugText";
    if (ZefSucceeded(service->Start(info))) {
        service->GetContext()->SetInstructionLimit(20000);
        int16_t turn = -1;
        (void)g_Registry->FindMessage("GameLogic.Turn.Ended", &turn);
        for (int i = 0; i < 256 && !g_Console.Lines.empty(); ++i) {
            if (g_Console.Lines.front() == "!turn") {
                g_Console.Lines.pop_front();
                (void)MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(uint16_t(turn)));
            }
            service->DebugPoll();
        }
        const int state = service->GetRunState();
        if (state != XScriptService::kRunning && state != XScriptService::kStepping &&
            state != XScriptService::kStopped)
            std::abort();
        if (service->IsAtBreakpoint())
            std::abort();
    }
    (void)service->RemoveTask();
    g_Tasks->ReleaseRemovedTasks();
    return 0;
}
