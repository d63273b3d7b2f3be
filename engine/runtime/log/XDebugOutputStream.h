#pragma once
// XDebugOutputStream: writes go to the log output (ZefLogToFile): the debugger output and,
// when file logging is on, the log file.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

class XDebugOutputStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XDebugOutputStream, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    static XDebugOutputStream* Create();

    // On at creation; while off, writes are taken and dropped.
    void SetEnabled(bool on) { m_Enabled = on; }
    bool IsEnabled() const { return m_Enabled; }

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    // A text ending in its terminating zero goes on as one piece; other bytes in
    // zero-terminated pieces of at most 255.
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    XDebugOutputStream() = default;

private:
    bool m_Enabled = true;
};
