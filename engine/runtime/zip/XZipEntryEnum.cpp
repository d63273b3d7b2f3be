/*
 * Walks an archive's directory by a single index, m_Next, which Next and Skip advance and Reset
 * returns to 0. The reference taken in Create keeps alive the entry names that the filled records
 * point to. A null archive acts as an empty one.
 */
#include "engine/runtime/zip/XZipEntryEnum.h"

#include "engine/runtime/zip/XZipArchive.h"

ZEF_IMPLEMENT_CLASS(XZipEntryEnum, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XZipEntryEnum)
ZEF_INTERFACE_ENTRY(XZipEntryEnum, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&XZipEntryEnum::kIid, (&ZefCastInterface<XZipEntryEnum, XZipEntryEnum>), 0)
ZEF_END_INTERFACE_MAP()

XZipEntryEnum* XZipEntryEnum::Create(XZipArchive* archive)
{
    auto* enumerator = static_cast<XZipEntryEnum*>(ZefCreateObject<XZipEntryEnum>(sClass));
    if (archive)
        archive->AddRef();
    enumerator->m_pArchive = archive;
    return enumerator;
}

XZipEntryEnum::~XZipEntryEnum()
{
    if (m_pArchive)
        m_pArchive->Release();
}

ZefResult XZipEntryEnum::Next(uint32_t n, XStreamStat* stats, uint32_t* fetched)
{
    if (fetched)
        *fetched = 0;
    if (n && !stats)
        return E_POINTER;
    uint32_t count = m_pArchive ? m_pArchive->GetDirectory().GetCount() : 0;
    uint32_t filled = 0;
    while (filled < n && m_Next < count) {
        const ZefZipEntry& e = m_pArchive->GetDirectory().GetEntry(m_Next++);
        stats[filled++] = XStreamStat{e.CompressedSize, e.Name.c_str(), kZefStreamKindFile};
    }
    if (fetched)
        *fetched = filled;
    // Asking for 0 records answers S_OK, even at the end.
    return filled == n ? S_OK : S_FALSE;
}

ZefResult XZipEntryEnum::Skip(uint32_t n)
{
    uint32_t count = m_pArchive ? m_pArchive->GetDirectory().GetCount() : 0;
    // m_Next stays at or below count, so this cannot wrap. With 5 entries and m_Next at 3, Skip(4)
    // moves by 2 and answers S_FALSE.
    uint32_t left = count - m_Next;
    m_Next += n < left ? n : left;
    return n <= left ? S_OK : S_FALSE;
}

ZefResult XZipEntryEnum::Reset()
{
    m_Next = 0;
    return S_OK;
}
