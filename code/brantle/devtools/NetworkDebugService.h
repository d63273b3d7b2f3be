#pragma once
// NetworkDebugService: the network debug log, a text file of one line per event that network
// play and the match logic report, so that the logs of the machines of one network game can be
// laid side by side to find where their matches part. Each line names the source file and line
// that wrote it and, when timed, the task-manager time:
//
//   [12340] ZNGribLogicEntity.cpp(611):		Grib landed : 3
//   [-] NetService.cpp(88):	Lobby closed
//
// The log is written only with "/NET_LOG" (the application data's NetLog bit, which the command
// line sets). The service exists in every run; while the option is set it is the program's
// ZNNetworkLog (the data library's seam), which the call sites reach through the macros of
// NetworkDebugLog.h. Lines go to "Net_<host>.log" in the user's state folder, written through at
// once (a crash loses no line), and to the engine log's information channel. A second copy of the program running on
// the same machine writes "Net_<host>1.log" (and so on) instead of emptying the first one's log.
// Main thread only.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/Service.h"

#include <memory>
#include <string>

class PlatFile;

class NetworkDebugService : public Service, public ZNNetworkLog, public ZNSingleInstance<NetworkDebugService>
{
    ZEF_DECLARE_CLASS(NetworkDebugService, Service, "{93B807C8-F96E-4878-BA07-FF8A6456A34A}")
public:
    // Other copies of the program on one machine take the next free name, up to this many.
    static constexpr int kMaxLogFileNames = 10;
    // The host-name part of the file name: at most this many characters of [a-z0-9-].
    static constexpr size_t kMaxHostNameLength = 15;
    // The service asks to be updated this often (it does nothing then).
    static constexpr int32_t kUpdateMs = 20;

    NetworkDebugService() = default;
    ~NetworkDebugService() override;

    // The "/NET_LOG" switch: the application data's NetLog bit, read when the service initialises.
    static void SetLogOption(bool on);
    static bool IsLogOptionSet();

    // "Net_<host>.log" for a machine name: the name's first label lower-cased, every character
    // outside [a-z0-9-] dropped, cut to 15 characters ("unknown" when nothing is left). A copy
    // number above 0 goes before ".log".
    static std::string MakeLogFileName(const char* hostName, int copy = 0);

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The log's operations (ZNNetworkLog); the source file is printed without its folders.
    void WriteLogLine(const char* sourceFile, int32_t sourceLine, const char* text, bool timed) override;
    void Log(const char* sourceFile, int32_t sourceLine, const char* text) override;
    void LogUnsigned(const char* sourceFile, int32_t sourceLine, const char* text, uint32_t value, bool timed) override;
    void LogInt(const char* sourceFile, int32_t sourceLine, const char* text, int32_t value, bool timed) override;
    void LogFloat(const char* sourceFile, int32_t sourceLine, const char* text, float value, bool timed) override;
    void LogVector(const char* sourceFile, int32_t sourceLine, const char* text, const XVector3& value,
                   bool timed) override;
    void LogString(const char* sourceFile, int32_t sourceLine, const char* text, const char* value,
                   bool timed) override;

    // Whether the service writes the log (the option was set when it initialised), and the full
    // path of its file ("" when none is open).
    bool IsLogging() const { return m_Logging; }
    const std::string& GetLogFilePath() const { return m_FilePath; }

private:
    void Initialize();
    void OpenLogFile();
    void Stop();

    std::unique_ptr<PlatFile> m_LogFile;
    std::string m_FilePath;
    bool m_Logging = false;
};
