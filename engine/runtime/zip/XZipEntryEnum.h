#pragma once
// XZipEntryEnum: walks the entries of a zip archive in directory order, filling stat records
// {compressed size, entry name, kind 2}. The names stay valid while the enumerator lives (it
// holds the archive).
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

class XZipArchive;

class XZipEntryEnum : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XZipEntryEnum, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{8FD4265F-0769-4350-833D-FC8E8AC43407}");

    static XZipEntryEnum* Create(XZipArchive* archive);

    // Fills up to n records from the current entry on; S_OK when all n were filled, S_FALSE
    // when the entries ran out first. *fetched (may be null) receives how many were filled.
    virtual ZefResult Next(uint32_t n, XStreamStat* stats, uint32_t* fetched);
    // Steps over n entries; S_FALSE when fewer were left.
    virtual ZefResult Skip(uint32_t n);
    virtual ZefResult Reset();

    XZipEntryEnum() = default;
    ~XZipEntryEnum() override;

private:
    XZipArchive* m_pArchive = nullptr; // held
    uint32_t m_Next = 0;               // index of the entry the next step takes
};
