#include "engine/kernel/app/ZefTaskAppBase.h"

#include "engine/kernel/app/XAudioManager.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/debug/TelnetService.h"
#include "engine/kernel/debug/XHttpServer.h"
#include "engine/kernel/debug/ZefTaskTreeSnapshot.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TimerService.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// A whole decimal number within [low, high]; false for anything else.
bool ParseDecimal(const char* text, long low, long high, long& out)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

void InitialiseClass(ZefClass* cls, void*)
{
    // A class whose set-up fails stays uninitialised and reports it when it is used.
    (void)cls->Initialise();
}
} // namespace

ZefTaskAppBase::ZefTaskAppBase() = default;

ZefTaskAppBase::~ZefTaskAppBase()
{
    m_pInputService.Reset();
    m_pAudioManager.Reset();
    if (m_pTaskManager)
        (void)m_pTaskManager->Shutdown(); // nothing to tell from a destructor
    m_pTaskManager.Reset();
    m_pDataResourceManager.Reset();
}

ZefResult ZefTaskAppBase::SetTime(uint32_t time)
{
    if (m_pTaskManager)
        (void)m_pTaskManager->ResetTime(time); // cannot fail
    m_TotalTime = time;
    return S_OK;
}

int32_t ZefTaskAppBase::Pause()
{
    const int32_t before = m_PauseCount++;
    if (before == 0 && m_pTaskManager)
        (void)m_pTaskManager->Pause(); // cannot fail
    return before > 0 ? 1 : 0;
}

int32_t ZefTaskAppBase::Unpause()
{
    // An unpause without a pause would leave the count below zero, and the next pause would
    // then not stop the game: refuse it instead.
    if (m_PauseCount <= 0) {
        ZefReportError("Unpause without a matching pause; ignored\n");
        return 0;
    }
    const int32_t before = m_PauseCount--;
    if (before == 1 && m_pTaskManager)
        (void)m_pTaskManager->Resume(); // cannot fail
    return m_PauseCount > 0 ? 1 : 0;
}

bool ZefTaskAppBase::IsPaused() const
{
    return m_PauseCount > 0 || (m_pTaskManager && m_pTaskManager->IsPaused());
}

ZefResult ZefTaskAppBase::AppInit()
{
    // Classes still waiting for their set-up: only errors are worth a line meanwhile.
    const uint32_t mask = ZefGetLogMask();
    ZefSetLogMask(kZefLogGameError | kZefLogEngineError);
    ZefForEachClass(&InitialiseClass, nullptr);
    ZefSetLogMask(mask);

    m_pDataResourceManager = static_cast<XDataResourceManager*>(XDataResourceManager::sClass.CreateInstance());
    m_pTaskManager = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
    if (!m_pDataResourceManager || !m_pTaskManager)
        return E_OUTOFMEMORY;
    ZefResult r = m_pTaskManager->Init();
    if (ZefFailed(r))
        return r;
    if (BaseTask* timer = static_cast<BaseTask*>(TimerService::sClass.CreateInstance()))
        m_pTaskManager->AddTask(timer, kRootTaskId);

    // A switch or file that cannot be taken is reported where it fails; the defaults stand.
    (void)LoadConfig();

    r = CreateDisplay();
    if (ZefFailed(r))
        return r;
    r = InitDisplay();
    if (ZefFailed(r))
        return r;

    if (!m_NoSound) {
        m_pAudioManager = XAudioManager::Create();
        // The game may turn sound off while the manager is made.
        // Sound is a seam: the game runs on without it, and its manager reports why.
        if (m_pAudioManager && !m_NoSound) {
            (void)m_pAudioManager->Initialise();
            (void)PostAudioInit();
        }
    }

    m_pInputService = static_cast<InputService*>(InputService::sClass.CreateInstance());
    if (!m_pInputService)
        return E_OUTOFMEMORY;
    m_pTaskManager->AddTask(m_pInputService.Get(), kRootTaskId);
    return S_OK;
}

ZefResult ZefTaskAppBase::InitDisplay()
{
    if (!m_pRenderManager)
        return E_FAIL;
    m_pGraphicalResourceManager = m_pRenderManager->GetGraphicalResourceManager();
    ZefResult r = PostDisplayInit();
    if (ZefFailed(r))
        return r;
    r = m_pRenderManager->Initialize();
    if (ZefFailed(r))
        return r;
    // E_FAIL only for a manager initialised before: it stays as it is.
    if (m_pDataResourceManager)
        (void)m_pDataResourceManager->Initialise();
    r = m_pRenderManager->SetLayerCount(1);
    if (ZefSucceeded(r))
        r = m_pRenderManager->SetLayerCamera(0, m_pCamera.Get());
    return ZefFailed(r) ? r : S_OK;
}

ZefResult ZefTaskAppBase::AppShutdown()
{
    // A program shut down runs no more frames: its tasks end as they do after a quit.
    (void)Quit(); // cannot fail
    if (m_pTaskManager) {
        m_pTaskManager->RemoveAllTasks();
        m_pTaskManager->ReleaseRemovedTasks();
    }
    return Zef3dAppBase::AppShutdown();
}

ZefResult ZefTaskAppBase::TaskUpdate(uint32_t frameMs)
{
    ZefHeapRollFrame();
    if (!m_pTaskManager)
        return E_FAIL;
    if (!m_pTaskManager->IsPaused())
        m_TotalTime += frameMs;
    if (m_pAudioManager)
        (void)m_pAudioManager->Update(frameMs); // sound is a seam: its trouble never stops a frame
    const ZefResult result = m_pTaskManager->Update(&m_TotalTime);
    // The debug pages read the task tree from a copy taken here, where it changes.
    if (m_pHttpServer)
        ZefTakeTaskTreeSnapshot(m_pTaskManager.Get());
    return result;
}

ZefResult ZefTaskAppBase::ShowDebugText(bool show)
{
    if (m_pRenderManager)
        m_pRenderManager->SetShowDebugText(show);
    return S_OK;
}

ZefResult ZefTaskAppBase::CreateDebugText(const char* fontName)
{
    if (!m_pRenderManager)
        return E_FAIL;
    XTextStream* text = m_pRenderManager->CreateDebugText(fontName);
    if (!text)
        return S_FALSE;
    m_Statistics.SetStream(text->GetStream());
    m_UpdateFlags &= ~kUpdateOwnsStatistics;
    return S_OK;
}

ZefResult ZefTaskAppBase::ReleaseDevices()
{
    if (m_pInputService)
        m_pInputService->ReleaseDeviceManager();
    return S_OK;
}

ZefResult ZefTaskAppBase::RestoreDevices()
{
    // Without devices the game runs on; the input service reports why.
    if (m_pInputService)
        (void)m_pInputService->CreateDeviceManager();
    return S_OK;
}

ZefResult ZefTaskAppBase::LoadConfig()
{
    m_ConfigFilesRead.clear();
    m_ConfigDepth = 0;
    m_UserDisplaySwitches = 0;
    if (const std::vector<std::string>* arguments = ZefGetArguments())
        return ProcessArguments(*arguments);
    return ReadConfigFile(kZefDefaultConfigName);
}

namespace {
bool IsConfigSwitch(const std::string& token)
{
    return token.compare(0, 8, "/CONFIG:") == 0 || token == "/CONFIG";
}
} // namespace

ZefResult ZefTaskAppBase::HandleToken(const std::string& token)
{
    const size_t colon = token.find(':');
    if (colon == std::string::npos)
        return HandleOption(token.c_str(), nullptr) ? S_OK : S_FALSE;
    const std::string name = token.substr(0, colon);
    return HandleOption(name.c_str(), token.c_str() + colon + 1) ? S_OK : S_FALSE;
}

ZefResult ZefTaskAppBase::ProcessArguments(const std::vector<std::string>& arguments)
{
    // The configuration files give the defaults and the user's own switches are handled after
    // them, so "/W:1280" on the command line beats "/W:800" in Default.cfg. The last "/CONFIG"
    // of the list names the file (the one the program appends, so the command line cannot
    // name another).
    m_ConfigFile = "";
    for (const std::string& token : arguments)
        if (IsConfigSwitch(token))
            (void)HandleToken(token);
    ZefResult r = S_OK;
    if (!m_ConfigFile.IsEmpty()) {
        const std::string file = m_ConfigFile.c_str();
        r = ReadConfigFile(file.c_str());
    }
    m_ReadingUserSwitches = true;
    for (const std::string& token : arguments)
        if (!IsConfigSwitch(token))
            (void)HandleToken(token);
    m_ReadingUserSwitches = false;
    return r;
}

ZefResult ZefTaskAppBase::ProcessSwitches(const std::vector<std::string>& switches)
{
    m_ConfigFile = "";
    for (const std::string& token : switches)
        (void)HandleToken(token);
    if (m_ConfigFile.IsEmpty())
        return S_OK;
    const std::string next = m_ConfigFile.c_str();
    return ReadConfigFile(next.c_str());
}

ZefResult ZefTaskAppBase::ReadConfigFile(const char* name)
{
    if (!name || !*name)
        return E_INVALIDARG;
    if (m_ConfigFilesRead.count(name)) {
        ZefReportErrorF("Configuration file '%s' was read already; not reading it again\n", name);
        return S_FALSE;
    }
    if (m_ConfigDepth >= kMaxConfigDepth) {
        ZefReportErrorF("Configuration file '%s' is nested too deeply; not read\n", name);
        return E_FAIL;
    }
    // A name the user gives: a data name is looked for in the data folders and bundles, an
    // absolute or ".." path opens as given.
    ZefPtr<XStream> stream;
    ZefSuppressOpenFailureReports(1);
    const ZefResult opened = ZefOpenGivenPath(name, kZefOpenRead, stream.Put(), m_pMultiStorage.Get());
    ZefSuppressOpenFailureReports(-1);
    if (ZefFailed(opened) || !stream) {
        // The default configuration is optional; a file the user names is not.
        if (std::strcmp(name, kZefDefaultConfigName) != 0)
            ZefReportErrorF("Configuration file '%s' cannot be read\n", name);
        return S_FALSE;
    }
    m_ConfigFilesRead.insert(name);

    std::string text;
    char buffer[4096];
    for (;;) {
        uint32_t got = 0;
        const ZefResult r = stream->Read(buffer, sizeof buffer, &got);
        if (got > 0)
            text.append(buffer, got);
        if (text.size() > kMaxConfigFileBytes) {
            ZefReportErrorF("Configuration file '%s' is larger than %u bytes; not read\n", name,
                            unsigned(kMaxConfigFileBytes));
            return E_FAIL;
        }
        if (ZefFailed(r) || got == 0)
            break;
    }
    ++m_ConfigDepth;
    const ZefResult r = ProcessSwitches(ZefSplitSwitches(ZefNormaliseConfigText(text)));
    --m_ConfigDepth;
    return r;
}

void ZefTaskAppBase::StartTelnet(const char* value)
{
    if (TelnetService::Get() || !m_pTaskManager)
        return;
    ZefPtr<TelnetService> telnet(static_cast<TelnetService*>(TelnetService::sClass.CreateInstance()));
    if (!telnet)
        return;
    telnet->SetPortValue(value);
    m_pTaskManager->AddTask(telnet.Get(), kRootTaskId);
}

bool ZefTaskAppBase::HandleOption(const char* name, const char* value)
{
    if (!name)
        return false;
    long number = 0;
    if (std::strcmp(name, "/WIN") == 0) {
        m_DisplayFlags &= ~kDisplayFullScreen;
        NoteUserDisplaySwitch(kUserGaveScreenMode);
    } else if (std::strcmp(name, "/FS") == 0) {
        m_DisplayFlags |= kDisplayFullScreen;
        NoteUserDisplaySwitch(kUserGaveScreenMode);
    } else if (std::strcmp(name, "/W") == 0 || std::strcmp(name, "/H") == 0) {
        if (ParseDecimal(value, 1, 16384, number)) {
            (name[1] == 'W' ? m_Width : m_Height) = uint32_t(number);
            NoteUserDisplaySwitch(name[1] == 'W' ? kUserGaveWidth : kUserGaveHeight);
        } else {
            ZefReportErrorF("Switch %s needs a size from 1 to 16384\n", name);
        }
    } else if (std::strcmp(name, "/LOG") == 0) {
        uint32_t mask = 0;
        if (value && ZefSucceeded(ZefLogMaskFromName(value, &mask)))
            ZefSetLogMask(mask);
        else
            ZefReportError("Switch /LOG takes ALL, WARN or ERROR; the log mask is unchanged\n");
    } else if (std::strcmp(name, "/REFRESH") == 0) {
        if (ParseDecimal(value, 0, 0x7FFFFFFF, number))
            m_MinRefresh = m_MaxRefresh = uint8_t(number & 0xFF);
        else
            ZefReportError("Switch /REFRESH needs a decimal number\n");
    } else if (std::strcmp(name, "/CONFIG") == 0) {
        m_ConfigFile = value ? value : "";
    } else if (std::strcmp(name, "/HTTP") == 0) {
        // The debug server exists only when this switch asks for it ("/HTTP:port" names the port).
        m_pHttpServer = static_cast<ZefObjectBase*>(XHttpServer::StartForSwitch(value));
    } else if (std::strcmp(name, "/TELNET") == 0) {
        // The telnet console and its script debugger screen, only for this switch
        // ("/TELNET:port" names the port).
        StartTelnet(value);
    } else {
        return false;
    }
    return true;
}
