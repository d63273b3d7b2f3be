#pragma once
// Reading of bundle files. A bundle is an object file; the background reader fetches its bytes
// on a worker thread, one file at a time, and nothing else happens there: the file is opened
// before the thread starts, and the objects are made from the bytes on the main thread once the
// worker has been joined. The worker stops when asked and is always joined, never killed.
#include "engine/runtime/base/ZefTypes.h"

#include <atomic>
#include <string>
#include <vector>

class XStream;
class ZefObjectBase;
struct ZefThreadRecord;

class ZefBundleReader
{
public:
    ZefBundleReader() = default;
    ZefBundleReader(const ZefBundleReader&) = delete;
    ZefBundleReader& operator=(const ZefBundleReader&) = delete;
    ~ZefBundleReader();

    // Answered by Start when no worker thread can be had.
    static constexpr ZefResult kNoWorkerThread = E_OUTOFMEMORY;

    // Opens the file and starts reading it in the background. The open's failure code when the
    // file cannot be opened, kNoWorkerThread when no worker thread can be started. Nothing is
    // logged: the caller knows what a failure means for it.
    ZefResult Start(const char* path);
    // True while the worker reads.
    bool IsRunning() const;
    // S_FALSE while the worker still reads; else joins it and answers S_OK with the bytes ready,
    // or why the read failed (not logged).
    ZefResult Finish();
    // The object file read (on the calling thread), with one reference for the caller.
    ZefResult TakeObject(ZefObjectBase** out);
    // Asks a running worker to stop and joins it; the bytes are dropped.
    void Stop();
    const std::string& GetPath() const { return m_Path; }

    // The whole stream's bytes.
    static ZefResult ReadAll(XStream* stream, std::vector<uint8_t>* bytes, const ZefThreadRecord* worker);
    // The root object of an object file held in memory; E_FAIL (reported, naming the path) for
    // bytes that are not a whole object file.
    static ZefResult ParseObject(const std::vector<uint8_t>& bytes, const char* path, ZefObjectBase** out);
    // Opens, reads and parses at once.
    static ZefResult LoadNow(const char* path, ZefObjectBase** out);

private:
    static void Work(ZefThreadRecord* record);

    ZefThreadRecord* m_pRecord = nullptr;
    XStream* m_pStream = nullptr; // held while the worker reads
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
    ZefResult m_ReadResult = S_OK; // written by the worker, read after the join
};
