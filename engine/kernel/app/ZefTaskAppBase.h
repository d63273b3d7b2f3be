#pragma once
// ZefTaskAppBase: the application that runs the engine's tasks. Start-up creates the core
// services in a fixed order (data values, the task manager and its timer, the switches, the
// display and camera, sound, the input service); each frame advances the task manager's clock
// by the scaled frame time unless paused; shut-down removes every task before the display goes.
#include "engine/kernel/app/Zef3dAppBase.h"

#include <set>
#include <string>
#include <vector>

class InputService;
class TaskManager;
class XAudioManager;
class XDataResourceManager;

class ZefTaskAppBase : public Zef3dAppBase
{
public:
    // Configuration files larger than this are refused.
    static constexpr uint64_t kMaxConfigFileBytes = 1u << 20;
    // How deep configuration files may name further files.
    static constexpr int kMaxConfigDepth = 16;

    ZefTaskAppBase();
    ~ZefTaskAppBase() override;

    ZefResult SetTime(uint32_t time) override;
    int32_t Pause() override;
    int32_t Unpause() override;
    ZefResult AppInit() override;
    ZefResult AppShutdown() override;
    ZefResult TaskUpdate(uint32_t frameMs) override;
    ZefResult ShowDebugText(bool show) override;
    ZefResult ReleaseDevices() override;
    ZefResult RestoreDevices() override;
    ZefResult LoadConfig() override;
    bool HandleOption(const char* name, const char* value) override;
    ZefResult InitDisplay() override;

    bool IsPaused() const;
    // Moves the statistics output to the render manager's debug text when it makes one.
    ZefResult CreateDebugText(const char* fontName);

    // Reads one configuration file through the program's storage and handles its switches.
    // A file that cannot be opened is skipped silently; one already read is not read again.
    ZefResult ReadConfigFile(const char* name);
    // Handles a list of switches, then reads the configuration file the list named.
    ZefResult ProcessSwitches(const std::vector<std::string>& switches);
    // The published argument list: reads the configuration file its last "/CONFIG" names
    // first, then handles the user's other switches, which so win over the file's.
    ZefResult ProcessArguments(const std::vector<std::string>& arguments);
    // Adds the telnet console's service for the switch "/TELNET" (value: the port, or null).
    void StartTelnet(const char* value);

    void SetNoSound(bool on) { m_NoSound = on ? 1 : 0; }
    bool GetNoSound() const { return m_NoSound != 0; }
    int32_t GetPauseCount() const { return m_PauseCount; }
    uint32_t GetTotalTime() const { return m_TotalTime; }
    const XString& GetConfigFile() const { return m_ConfigFile; }
    TaskManager* GetTaskManager() const { return m_pTaskManager.Get(); }
    XDataResourceManager* GetDataResourceManager() const { return m_pDataResourceManager.Get(); }
    InputService* GetInputService() const { return m_pInputService.Get(); }
    XAudioManager* GetAudioManager() const { return m_pAudioManager.Get(); }
    // The render manager's graphical resource manager (see XAppRenderManager), not counted.
    XUnknown* GetGraphicalResourceManager() const { return m_pGraphicalResourceManager; }

protected:
    uint8_t m_NoSound = 0;
    int32_t m_PauseCount = 0;
    ZefPtr<TaskManager> m_pTaskManager;
    ZefPtr<XDataResourceManager> m_pDataResourceManager;
    ZefPtr<InputService> m_pInputService;
    ZefPtr<XAudioManager> m_pAudioManager;
    XUnknown* m_pGraphicalResourceManager = nullptr; // not counted
    uint32_t m_TotalTime = 0;
    XString m_ConfigFile;

private:
    // One "name:value" switch to HandleOption; S_FALSE when nobody took it.
    ZefResult HandleToken(const std::string& token);
    void NoteUserDisplaySwitch(uint8_t bit)
    {
        if (m_ReadingUserSwitches)
            m_UserDisplaySwitches |= bit;
    }

    std::set<std::string> m_ConfigFilesRead;
    int m_ConfigDepth = 0;
    bool m_ReadingUserSwitches = false;
};
