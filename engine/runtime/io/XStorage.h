#pragma once
// XStorage: opens named byte streams and nested storages. The file storage opens files under a
// root folder, archives open their entries, and the multi-storage searches a list of storages.
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

class XStream;

// Open mode bits.
constexpr uint32_t kZefOpenRead = 0x1;
constexpr uint32_t kZefOpenWrite = 0x2;
constexpr uint32_t kZefOpenCreateFlag = 0x4; // cleared by OpenStream, which then does what CreateStream does
constexpr uint32_t kZefOpenAppend = 0x8;
constexpr uint32_t kZefOpenWriteBits = kZefOpenWrite | kZefOpenAppend;

class XStorage : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{222DF7DD-02C8-4A05-8F31-415707A5E4DB}");

    // *stream receives an AddRef'd stream, or null on failure.
    virtual ZefResult CreateStream(const char* path, uint32_t mode, XStream** stream) = 0;
    virtual ZefResult OpenStream(const char* path, uint32_t mode, XStream** stream) = 0;
    // *storage receives an AddRef'd storage, or null.
    virtual ZefResult CreateStorage(const char* path, XStorage** storage) = 0;
    virtual ZefResult OpenStorage(const char* path, XStorage** storage) = 0;
    // Two operations no caller uses; the file storage answers S_OK (the first with a null result).
    virtual ZefResult GetReserved(void** result) = 0;
    virtual ZefResult Reserved() = 0;

protected:
    ~XStorage() = default;
};
