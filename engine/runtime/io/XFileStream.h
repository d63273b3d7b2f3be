#pragma once
// XFileStream: a byte stream over a C-library file. Streams opened by the file storage own
// their file and close it on the last Release; a wrapper over a stream it does not own (the
// console's standard output) leaves it open.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdio>
#include <memory>

struct PlatFileIdentity;

class XFileStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XFileStream, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    // A new stream (count 0) over file; owns decides whether Release closes it. A stream over a
    // file opened for reading only does not answer the output interface.
    static XFileStream* Create(FILE* file, bool owns, bool writable = true);
    // The same for a file just opened at its start, whose position need not be asked. An owned
    // file gets its buffer from the stream, so the C library does not ask the system how large
    // to make one. A file only read may come with its length when opened (sizeAtOpen, else -1):
    // Stat then answers it without asking the system, as the file stood when its reader began.
    static XFileStream* CreateAtStart(FILE* file, bool owns, bool writable, int64_t sizeAtOpen = -1);
    bool IsWritable() const { return m_Writable; }

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    // Owned files are cut or extended to the length; a wrapped stream is left as it is.
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;
    ZefResult Flush() override;
    // The identity of the file under the stream (device, inode, length and times, what was
    // written through it included); false without a file or for one that is no regular file.
    bool GetIdentity(PlatFileIdentity* identity);

    XFileStream() = default;
    ~XFileStream() override;

private:
    enum class LastOp : uint8_t
    {
        None,
        Read,
        Write
    };
    static XFileStream* Make(FILE* file, bool owns, bool writable);
    // The C library needs a seek between reading and writing.
    bool SwitchTo(LastOp op);

    FILE* m_pFile = nullptr;
    bool m_Owns = false;
    bool m_Writable = true;
    LastOp m_LastOp = LastOp::None;
    uint64_t m_Position = 0;
    int64_t m_SizeAtOpen = -1;        // of a file only read, when known
    std::unique_ptr<char[]> m_Buffer; // outlives the file's close
};

// The identity of the file under stream when it is a file stream; false for any other stream.
bool ZefGetStreamFileIdentity(XStream* stream, PlatFileIdentity* identity);
