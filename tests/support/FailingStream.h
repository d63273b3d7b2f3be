#pragma once
// A stream whose reads and writes fail (with the results given), for the error paths of readers
// and writers. Not counted: it lives on the test's stack.
#include "engine/runtime/io/XStream.h"

class FailingStream final : public XStream
{
public:
    explicit FailingStream(ZefResult readResult = E_FAIL, ZefResult writeResult = E_OUTOFMEMORY)
        : m_ReadResult(readResult), m_WriteResult(writeResult)
    {
    }

    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefResult Read(void*, uint32_t, uint32_t* read) override
    {
        if (read != nullptr)
            *read = 0;
        return m_ReadResult;
    }
    ZefResult Write(const void*, uint32_t, uint32_t* written) override
    {
        if (written != nullptr)
            *written = 0;
        return m_WriteResult;
    }
    ZefResult Seek(int64_t, uint32_t, uint64_t* old) override
    {
        if (old != nullptr)
            *old = 0;
        return S_OK;
    }
    ZefResult SetSize(uint64_t) override { return E_FAIL; }
    ZefResult Stat(XStreamStat*) override { return E_FAIL; }

private:
    ZefResult m_ReadResult;
    ZefResult m_WriteResult;
};
