#pragma once
// XLinePrefixStream: writes a prefix into an inner stream at the start of every line, then
// the line's bytes. The log's streams and unit columns are built from these.
// XTimePrefixStream formats its prefix anew for every line from a printf form (given by code)
// and the engine time in milliseconds. XEventEchoStream also sends each line to the event log.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

class XLinePrefixStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XLinePrefixStream, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    // A new stream (count 0) over inner (held with a reference).
    static XLinePrefixStream* Create(XStream* inner, const char* prefix = nullptr);

    void SetStream(XStream* inner);
    XStream* GetStream() const { return m_pInner.Get(); }
    void SetPrefix(const char* text);
    const XString& GetPrefix() const { return m_Prefix; }

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    XLinePrefixStream() = default;
    ~XLinePrefixStream() override;

protected:
    virtual ZefResult WritePrefix();

    ZefPtr<XStream> m_pInner;
    XString m_Prefix;
    bool m_AtLineStart = true;
};

class XTimePrefixStream : public XLinePrefixStream
{
    ZEF_DECLARE_CLASS(XTimePrefixStream, XLinePrefixStream, ZEF_NO_GUID)

public:
    // form takes one int, the milliseconds (e.g. "%7d | "); it must be a constant of the code.
    static XTimePrefixStream* Create(XStream* inner, const char* form);

    XTimePrefixStream() = default;

protected:
    ZefResult WritePrefix() override;
};

class XEventEchoStream : public XLinePrefixStream
{
    ZEF_DECLARE_CLASS(XEventEchoStream, XLinePrefixStream, ZEF_NO_GUID)

public:
    static constexpr uint32_t kRecordLength = 127;

    static XEventEchoStream* Create(XStream* inner, const char* prefix = nullptr);

    // Writes like a line-prefix stream; each line's characters also go to the event log as text
    // records of at most 127 characters.
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;

    XEventEchoStream() = default;

private:
    void Send();

    char m_Record[kRecordLength];
    uint32_t m_Used = 0;
    bool m_Sending = false; // the event log may itself write a log line
};
