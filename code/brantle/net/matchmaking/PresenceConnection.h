#pragma once
// PresenceConnection: the matchmaking client's handle on the presence service (profiles and
// log-ins). The internet lobby makes one with the game's product id, gives it an error callback,
// processes it on every update and destroys it when it closes; no request is made on it. What it
// keeps is the profile cache: read from "gp.info" (a setting) at creation, written back at
// destruction.
//
//   PresenceConnection* presence = nullptr;
//   if (PresenceConnection::Initialise(&presence, 722) == kPresenceNoError) {
//       PresenceConnection::SetCallback(presence, 0, &OnError, this);
//       PresenceConnection::Process(presence);   // delivers queued reports
//       PresenceConnection::Destroy(&presence);  // writes the cache, clears the handle
//   }
//
// Callbacks run only from inside Process. Main thread only.
#include "code/brantle/net/matchmaking/PresenceProfileCache.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct PresenceSettings
{
    // The cache file; "Matchmaking.PresenceCache" in the settings table replaces it.
    std::string CacheFile = "gp.info";
};

PresenceSettings& PresenceSharedSettings();
void PresenceDefaultSettings(PresenceSettings* settings);

enum PresenceResult : int32_t
{
    kPresenceNoError = 0,
    kPresenceMemoryError = 1,
    kPresenceParameterError = 2,
    kPresenceNetworkError = 3,
    kPresenceServerError = 4,
};

// The argument of an error report (callback slot 0); the text lives for the call.
struct PresenceErrorReport
{
    int32_t Result = 0;
    int32_t ErrorCode = 0;
    const char* ErrorText = "";
    bool Fatal = false;
};

class PresenceConnection;
using PresenceCallback = void (*)(PresenceConnection* connection, const void* argument, void* param);

class PresenceConnection
{
public:
    static constexpr int kCallbackSlots = 6;
    static constexpr size_t kMaxErrorText = 255;
    // A cache file beyond this is not read.
    static constexpr uint32_t kMaxCacheBytes = 1u << 20;

    static int32_t Initialise(PresenceConnection** handle, int32_t productId);
    // Closes, writes the cache, frees and clears the handle; a missing handle is ignored.
    static void Destroy(PresenceConnection** handle);
    static int32_t Process(PresenceConnection* connection);
    static int32_t SetCallback(PresenceConnection* connection, int slot, PresenceCallback function, void* param);

    // Queues an error report of the last error for slot 0; a fatal one closes the connection at
    // the end of the next process step.
    void ReportError(int32_t result, bool fatal);
    // The last error (the text cut to 255 characters).
    void SetError(int32_t code, std::string_view text);
    const std::string& ErrorText() const { return m_ErrorText; }
    int32_t ErrorCode() const { return m_ErrorCode; }
    int32_t ProductId() const { return m_ProductId; }
    PresenceProfileTable& Profiles() { return m_Profiles; }

private:
    PresenceConnection() = default;
    void Close();
    void LoadCache();
    void SaveCache();

    struct Slot
    {
        PresenceCallback Function = nullptr;
        void* Param = nullptr;
    };
    struct Queued
    {
        int Slot = 0;
        PresenceErrorReport Report;
        std::string Text;
    };

    std::string m_ErrorText;
    bool m_InfoCaching = true;
    Slot m_Callbacks[kCallbackSlots];
    int32_t m_ErrorCode = 0;
    bool m_ClosePending = false;
    PresenceProfileTable m_Profiles;
    std::vector<Queued> m_Queue;
    int32_t m_ProductId = 0;
};
