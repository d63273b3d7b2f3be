#pragma once
// XBufferedStream: a 64 KB read buffer over another stream. Reads are served from whole
// 64 KB-aligned blocks of the inner stream; seeking only moves this stream's position.
// Writes forget the buffer and go straight to the inner stream.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

class XBufferedStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XBufferedStream, ZefNoParent, "{11B5B7AD-7476-422B-BDFB-7638E165781E}")
    ZEF_DECLARE_INTERFACES()

public:
    static constexpr uint32_t kBlockSize = 65536;

    // A new stream (count 0) over inner (held with a reference).
    static XBufferedStream* Create(XStream* inner);
    // Replaces the inner stream and forgets the buffer; the position goes back to 0.
    void SetStream(XStream* inner);
    XStream* GetStream() const { return m_pInner.Get(); }

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    XBufferedStream() = default;
    ~XBufferedStream() override;

private:
    ZefResult Fill(uint64_t blockStart);
    void Forget() { m_Loaded = false; }

    ZefPtr<XStream> m_pInner;
    uint8_t* m_pBuffer = nullptr;
    uint64_t m_Position = 0;
    uint64_t m_BlockStart = 0;
    uint32_t m_Valid = 0;
    bool m_Loaded = false;
};
