// libFuzzer target: a whole level script file started as the game starts one (its libraries
// "stdlib" and "lib_help", its start function, the level events and timers it hears, and the
// checks of an untrusted script: denied messages, denied data, functions it may not redefine),
// then sent a turn's events. Each input is the level's file; every input gets a fresh script
// service on a short instruction count. Whatever the file holds, the start either fails with a
// report or the script runs inside its sandbox; nothing may crash, hang or leak.
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/flow/LevelScriptStart.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TaskManager* g_Tasks = nullptr;
MessageRegistrationService* g_Registry = nullptr;

template <class T> T* Keep(ZefObjectBase* object)
{
    if (object == nullptr)
        std::abort();
    object->AddRef();
    return static_cast<T*>(object);
}

// A library script of the game's data, copied beside the level.
void CopyLibrary(const char* name)
{
    std::ifstream in(std::string(ZEF_LEVEL_SCRIPTS_DIR) + "/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        std::abort();
    (void)FuzzWriteScratchFile(name, text.data(), text.size());
}

void Send(const char* name)
{
    int16_t id = -1;
    if (ZefSucceeded(g_Registry->FindMessage(name, &id)) && id >= 0)
        (void)MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(uint16_t(id)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    CopyLibrary("stdlib.lua");
    CopyLibrary("lib_help.lua");
    // Kept for the whole run, as the scripts' data folder.
    XFileStorage* storage = Keep<XFileStorage>(XFileStorage::Create(FuzzScratchFolder().c_str()));
    ZefPublishDefaultStorage(storage);
    g_Tasks = Keep<TaskManager>(TaskManager::sClass.CreateInstance());
    // The fuzz run checks that hostile scripts are survived; this set-up's status is not what it checks.
    (void)g_Tasks->Init();
    g_Registry = Keep<MessageRegistrationService>(MessageRegistrationService::sClass.CreateInstance());
    g_Tasks->AddTask(g_Registry);
    g_Tasks->AddTask(Keep<XMessageRelayService>(XMessageRelayService::sClass.CreateInstance()));
    for (const char* const* names : {kZNCoreMessageNames, kZNLevelScriptEvents, kZNLevelScriptTimers})
        (void)g_Registry->RegisterMessages(names);
    XDataResourceManager* data = ZefGetDataResourceManager();
    if (data == nullptr)
        std::abort();
    if (!data->IsInitialised())
        (void)data->Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    (void)FuzzWriteScratchFile("fuzzlevel.lua", data, size);
    ZefPtr<XScriptService> service(static_cast<XScriptService*>(XScriptService::sClass.CreateInstance()));
    g_Tasks->AddTask(service.Get());
    ScriptStartInfo info;
    ZNFillLevelScriptStartInfo(&info, false, "fuzzlevel");
    info.InstructionLimit = 200000;
    if (ZefSucceeded(service->Start(info))) {
        for (const char* event : {"GameLogic.Turn.Started", "GameLogic.Turn.Ended", "GameLogic.Timer0"}) {
            Send(event);
            for (int update = 0; update < 2; ++update)
                (void)service->Update(20);
        }
    }
    (void)service->RemoveTask();
    g_Tasks->ReleaseRemovedTasks();
    // What a script left in the data store goes with it.
    (void)ZefGetDataResourceManager()->Reset();
    return 0;
}
