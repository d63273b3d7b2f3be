/*
 * Reads the parts of a compact object stream that differ from the binary object file and leaves
 * the rest to XBinaryObjectIn. ReadHeader empties the type records, ReadTypes fills them from the
 * runs over the shared class table and derives the object count, and ReadStrings hands the text on
 * to the base class. The stream names classes by table position alone, so the reader needs the
 * same table as the writer, set before reading starts.
 */
#include "engine/runtime/files/XValidatingObjectInputStream.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XValidatingObjectInputStream, XBinaryObjectIn)

ZEF_BEGIN_INTERFACE_MAP(XValidatingObjectInputStream)
ZEF_INTERFACE_ENTRY(XValidatingObjectInputStream, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XValidatingObjectInputStream, XObjectInputStream)
ZEF_INTERFACE_ENTRY(XValidatingObjectInputStream, XClassTableStream)
ZEF_END_INTERFACE_MAP()

XValidatingObjectInputStream* XValidatingObjectInputStream::Create()
{
    return static_cast<XValidatingObjectInputStream*>(ZefCreateObject<XValidatingObjectInputStream>(sClass));
}

XValidatingObjectInputStream::~XValidatingObjectInputStream() = default;

ZefResult XValidatingObjectInputStream::SetClassTable(const ZefGuid* const* table)
{
    // Positions in the stream index m_table, so the table may not change during a read.
    if (GetState() != kIdle)
        return E_FAIL;
    CopyClassTable(table, &m_table);
    return S_OK;
}

ZefClass* XValidatingObjectInputStream::FindClass(const ZefGuid& guid)
{
    // A resolver, once set, is the sole source: a GUID it does not know is not looked up in the
    // core.
    if (m_pResolver != nullptr)
        return m_pResolver->FindClass(guid);
    return ZefGetCore()->FindAddedClass(guid);
}

ZefClass* XValidatingObjectInputStream::ResolveClass(const TypeRecord& record)
{
    ZefClass* cls = FindClass(record.Guid);
    if (cls == nullptr || !cls->IsDerivedFrom(&XContainer::sClass))
        return nullptr;
    return cls;
}

ZefResult XValidatingObjectInputStream::ReadHeader()
{
    uint8_t header[2];
    ZefResult r = ReadBytes(header, sizeof header);
    if (ZefFailed(r))
        return r;
    if (header[0] != 0xD1)
        return Bad(E_FAIL, "not a compact object stream");
    m_version = kZefObjectFileVersion;
    // ReadTypes appends, so records left from an earlier read would shift the object numbers.
    m_types.clear();
    return S_OK;
}

ZefResult XValidatingObjectInputStream::ReadTypes()
{
    uint8_t length = 0;
    ZefResult r = ReadBytes(&length, 1);
    if (ZefFailed(r))
        return r;
    uint8_t block[255];
    if (ZefFailed(r = ReadBytes(block, length)))
        return r;
    uint64_t total = 0;
    size_t k = 0; // position in the class table
    // With the block 01 02 02 01 01 01 03 the first run skips entry 0 and gives entries 1 and 2
    // two objects and one; the second skips entry 3 and gives entry 4 three.
    for (size_t i = 0; i < length;) {
        if (length - i < 2)
            return Bad(E_FAIL, "a class run is cut short");
        size_t skip = block[i];
        size_t n = block[i + 1];
        i += 2;
        if (length - i < n)
            return Bad(E_FAIL, "a class run is cut short");
        if (k + skip + n > m_table.size())
            return Bad(E_FAIL, "a class run goes past the class table");
        k += skip;
        for (size_t j = 0; j < n; ++j, ++k) {
            TypeRecord t = {};
            t.Guid = m_table[k];
            t.Count = block[i + j];
            ZefClass* cls = FindClass(t.Guid);
            // No layout versions are stored: both sides run the same program.
            t.LayoutVersion = cls != nullptr && cls->GetClassInfo() != nullptr ? cls->GetClassInfo()->LayoutVersion : 0;
            std::snprintf(t.Name, sizeof t.Name, "%s", cls != nullptr ? cls->GetName() : "?");
            m_types.push_back(t);
            total += t.Count;
        }
        i += n;
    }
    m_objectCount = uint32_t(total);
    if (ZefFailed(r = ReadLeb128(&m_rootIndex)))
        return r;
    // Indices start at 1 and 0 means no object: three objects allow 1 to 3, an empty graph only 0.
    if (m_rootIndex > m_objectCount || (m_objectCount != 0 && m_rootIndex == 0))
        return Bad(E_FAIL, "the root index is outside the objects");
    return S_OK;
}

ZefResult XValidatingObjectInputStream::SkipGuids()
{
    return S_OK;
}

ZefResult XValidatingObjectInputStream::SkipSchema()
{
    return S_OK;
}

ZefResult XValidatingObjectInputStream::ReadStrings()
{
    uint8_t header[4];
    ZefResult r = ReadBytes(header, sizeof header);
    if (ZefFailed(r))
        return r;
    uint32_t count = ZefLoadLe16(header);
    uint32_t size = ZefLoadLe16(header + 2);
    // Each offset takes two bytes: 3 strings with 20 bytes of text need 26.
    if (uint64_t(count) * 2 + size > Remaining())
        return Bad(E_FAIL, "the string table is larger than the stream");
    return ReadStringTable(count, size, 2);
}
