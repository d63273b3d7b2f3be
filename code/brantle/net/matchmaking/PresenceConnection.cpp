/*
 * Runs the life of one presence connection: creation fills the profile table from the cache file,
 * and destruction closes the connection and writes the table back. Errors take two steps: SetError
 * records the last one, and ReportError copies it into a queue that Process later empties into the
 * callback of slot 0. A fatal report also marks the connection for closing, which Process carries
 * out after its deliveries. Loading and saving both take the path from the shared settings.
 */
#include "code/brantle/net/matchmaking/PresenceConnection.h"

#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <new>

void PresenceDefaultSettings(PresenceSettings* settings)
{
    *settings = PresenceSettings{};
    if (const char* file = ZefGetSettingText("Matchmaking.PresenceCache"))
        settings->CacheFile = file;
}

PresenceSettings& PresenceSharedSettings()
{
    // Built on first use and then kept, so a later change to "Matchmaking.PresenceCache" has no
    // effect here unless PresenceDefaultSettings is run on this object again.
    static PresenceSettings settings = [] {
        PresenceSettings defaults;
        PresenceDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

int32_t PresenceConnection::Initialise(PresenceConnection** handle, int32_t productId)
{
    if (handle == nullptr)
        return kPresenceParameterError;
    *handle = nullptr;
    auto* connection = new (std::nothrow) PresenceConnection();
    if (connection == nullptr)
        return kPresenceMemoryError;
    connection->m_ErrorCode = 0;
    connection->m_InfoCaching = true;
    connection->m_ProductId = productId;
    connection->LoadCache();
    *handle = connection;
    return kPresenceNoError;
}

void PresenceConnection::Destroy(PresenceConnection** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    PresenceConnection* connection = *handle;
    connection->Close();
    // Saving follows Close, which drops the profiles without information; the other way round they
    // would be written to the file too.
    connection->SaveCache();
    delete connection;
    *handle = nullptr;
}

int32_t PresenceConnection::Process(PresenceConnection* connection)
{
    if (connection == nullptr)
        return kPresenceParameterError;
    // A callback may queue more: those wait for the next step.
    std::vector<Queued> due;
    due.swap(connection->m_Queue);
    for (Queued& queued : due) {
        // The pointer is set only now because moving a Queued, as the queue does when it grows,
        // can move the characters of its text.
        queued.Report.ErrorText = queued.Text.c_str();
        // The slot is read at delivery, so a callback set after the report was queued still gets
        // it; with none set, the report is dropped.
        const Slot& slot = connection->m_Callbacks[queued.Slot];
        if (slot.Function != nullptr)
            slot.Function(connection, &queued.Report, slot.Param);
    }
    if (connection->m_ClosePending)
        connection->Close();
    return kPresenceNoError;
}

int32_t PresenceConnection::SetCallback(PresenceConnection* connection, int slot, PresenceCallback function,
                                        void* param)
{
    if (connection == nullptr)
        return kPresenceParameterError;
    if (slot < 0 || slot >= kCallbackSlots) {
        connection->SetError(0, "Invalid func.");
        return kPresenceParameterError;
    }
    connection->m_Callbacks[slot] = Slot{function, param};
    return kPresenceNoError;
}

void PresenceConnection::SetError(int32_t code, std::string_view text)
{
    m_ErrorCode = code;
    m_ErrorText = std::string(text.substr(0, kMaxErrorText));
}

void PresenceConnection::ReportError(int32_t result, bool fatal)
{
    // Code and text are copied, so a later SetError does not change a report already waiting.
    Queued queued;
    queued.Slot = 0;
    queued.Report.Result = result;
    queued.Report.ErrorCode = m_ErrorCode;
    queued.Report.Fatal = fatal;
    queued.Text = m_ErrorText;
    m_Queue.push_back(std::move(queued));
    if (fatal)
        m_ClosePending = true;
}

void PresenceConnection::Close()
{
    // Reports still waiting are discarded without delivery; the callbacks and the profiles with
    // information stay.
    m_Queue.clear();
    m_ClosePending = false;
    // A profile known only by its user id is not kept.
    m_Profiles.DropProfilesWithoutInfo();
}

void PresenceConnection::LoadCache()
{
    if (!m_InfoCaching)
        return;
    const std::string& path = PresenceSharedSettings().CacheFile;
    ZefPtr<XFileStorage> storage(XFileStorage::CreateForGivenPaths());
    XStream* opened = nullptr;
    // No cache yet is the normal first start: nothing to report.
    ZefSuppressOpenFailureReports(1);
    const ZefResult result = storage->OpenStream(path.c_str(), kZefOpenRead, &opened);
    ZefSuppressOpenFailureReports(-1);
    if (result != S_OK || opened == nullptr)
        return;
    std::string text;
    char buffer[4096];
    for (;;) {
        uint32_t read = 0;
        if (ZefFailed(opened->Read(buffer, sizeof buffer, &read)) || read == 0)
            break;
        text.append(buffer, read);
        // Tested after each block, so the text can pass 1048576 bytes by at most one 4096-byte
        // buffer. The cleared text then fails the version check and loads nothing.
        if (text.size() > kMaxCacheBytes) {
            text.clear(); // a file this size is no cache of ours
            break;
        }
    }
    opened->Release();
    ReadPresenceCache(text, &m_Profiles);
}

void PresenceConnection::SaveCache()
{
    if (!m_InfoCaching)
        return;
    const std::string text = WritePresenceCache(m_Profiles);
    // A cache that cannot be written is skipped: the next start just knows fewer profiles.
    (void)ZefSaveFileAtomically(PresenceSharedSettings().CacheFile.c_str(), text.data(), text.size(), "Presence cache");
}
