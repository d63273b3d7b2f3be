#pragma once
// XStream: a reference-counted sequence of bytes that can be read, written, sought, sized and
// described. Which of these a stream supports shows in QueryInterface: readable streams answer
// the input-stream GUID, writable ones the output-stream GUID, file streams also the
// flushable-stream GUID; all three answer the same XStream.
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

constexpr ZefGuid kZefInputStreamIid = ZefMakeGuid("{6D19D7F3-3710-43B3-B370-0560581F36D0}");
constexpr ZefGuid kZefOutputStreamIid = ZefMakeGuid("{6BCBAC72-2166-4D46-8EF2-B0300ABDB296}");
constexpr ZefGuid kZefFlushableStreamIid = ZefMakeGuid("{7F3804E1-C4B1-49A9-A470-AC786B718846}");

// Seek origins.
constexpr uint32_t kZefSeekSet = 0;
constexpr uint32_t kZefSeekCurrent = 1;
constexpr uint32_t kZefSeekEnd = 2;

// The position a seek counts from: 0, the current position or the end. False for an unknown
// origin.
inline bool ZefSeekBase(uint32_t origin, int64_t position, int64_t end, int64_t* base)
{
    switch (origin) {
    case kZefSeekSet:
        *base = 0;
        return true;
    case kZefSeekCurrent:
        *base = position;
        return true;
    case kZefSeekEnd:
        *base = end;
        return true;
    default:
        return false;
    }
}

// Stat kinds.
constexpr uint32_t kZefStreamKindFile = 2;

struct XStreamStat
{
    uint64_t Size;
    const char* Name; // static text or null
    uint32_t Kind;
};

class XStream : public XUnknown
{
public:
    // The input-stream GUID: every stream that can be read answers it.
    static constexpr ZefGuid kIid = kZefInputStreamIid;

    // Reads up to length bytes. ZEF_E_ENDOFDATA when nothing could be read of a non-empty
    // request; a short read is no failure (the count tells). read may be null.
    virtual ZefResult Read(void* buffer, uint32_t length, uint32_t* read) = 0;
    // written may be null.
    virtual ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) = 0;
    // origin kZefSeekSet, kZefSeekCurrent or kZefSeekEnd; oldPosition (may be null) gets the
    // position before the seek.
    virtual ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) = 0;
    virtual ZefResult SetSize(uint64_t length) = 0;
    virtual ZefResult Stat(XStreamStat* stat) = 0;
    // File streams only: pushes buffered bytes to the file.
    virtual ZefResult Flush() { return E_NOTIMPL; }

protected:
    ~XStream() = default;
};
