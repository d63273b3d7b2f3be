#include "engine/runtime/files/XBinaryObjectIn.h"

#include "engine/runtime/base/ZefLeb128.h"
#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/MFieldBlockArena.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/ZefObjectFileLimits.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefInstanceBatch.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XBinaryObjectIn, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XBinaryObjectIn)
ZEF_INTERFACE_ENTRY(XBinaryObjectIn, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XBinaryObjectIn, XObjectInputStream)
ZEF_END_INTERFACE_MAP()

namespace {
// The smallest object record: a container's tag and its three flag bytes.
constexpr uint64_t kMinRecordSize = 7;
// Without a known file size, no file may claim more objects than this.
constexpr uint64_t kMaxObjectsUnknownSize = uint64_t(1) << 22;
// A file read in part (see KeepReadPart) may announce more objects than its bytes hold, up to this.
constexpr uint64_t kMaxObjectsReadInPart = uint64_t(1) << 16;
// Fix-ups registered by fix-ups run in further passes, up to this many.
// Largest single stream read.
constexpr uint64_t kMaxPiece = uint64_t(1) << 30;
// Read-ahead from the stream: scalars and short runs are copied out of it, longer runs go
// straight from the stream to their destination.
constexpr size_t kReadAheadBytes = 64 * 1024;
constexpr size_t kDirectReadBytes = 1024;
// Files that make this many objects or more make them from the heap's free space in address order.
constexpr uint64_t kGiveBackCacheObjects = 256;
} // namespace

XBinaryObjectIn* XBinaryObjectIn::Create()
{
    return static_cast<XBinaryObjectIn*>(ZefCreateObject<XBinaryObjectIn>(sClass));
}

XBinaryObjectIn::XBinaryObjectIn() = default;

XBinaryObjectIn::~XBinaryObjectIn()
{
    m_arena.reset();
    for (ZefObjectBase* object : m_objects)
        if (object != nullptr)
            object->Release();
}

ZefResult XBinaryObjectIn::SetStream(XStream* stream)
{
    if (m_state != kIdle)
        return E_FAIL;
    m_pStream = stream;
    return S_OK;
}

ZefResult XBinaryObjectIn::SetReadListener(XObjectReadListener* listener)
{
    m_pListener = listener;
    return S_OK;
}

ZefResult XBinaryObjectIn::SetClassResolver(ZefClassRegistry* resolver)
{
    m_pResolver = resolver;
    return S_OK;
}

ZefResult XBinaryObjectIn::RegisterFixup(void* context, XObjectFixupFunction function, int32_t priority)
{
    if (function == nullptr)
        return E_POINTER;
    m_fixups.Add(context, function, priority);
    return S_OK;
}

uint8_t XBinaryObjectIn::GetStoredLayoutVersion(ZefClass* cls)
{
    if (cls == nullptr)
        return 0;
    for (const VersionSeen& seen : m_versionsSeen)
        if (seen.Class == cls)
            return seen.Version;
    const ZefClassInfo* info = cls->GetClassInfo();
    uint8_t version = info != nullptr ? info->LayoutVersion : 0;
    if (const ZefGuid* guid = cls->GetGuid()) {
        for (const TypeRecord& t : m_types)
            if (t.Guid == *guid) {
                version = t.LayoutVersion;
                break;
            }
    }
    // Each record asks for every class of its chain: the last few classes answer from here.
    m_versionsSeen[m_nextVersionSeen] = VersionSeen{cls, version};
    m_nextVersionSeen = (m_nextVersionSeen + 1) % kVersionsSeen;
    return version;
}

// ---------------------------------------------------------------------------------------------
// Bytes from the stream

ZefResult XBinaryObjectIn::Bad(ZefResult code, const char* reason)
{
    if (!IsBad()) {
        m_bad = code;
        m_badReason = reason;
        m_badAt = m_consumed;
    }
    return code;
}

bool XBinaryObjectIn::FillBuffer()
{
    // Without a known end, reading ahead could take bytes that follow the file.
    if (m_size == UINT64_MAX || m_pStream == nullptr)
        return false;
    if (m_memory != nullptr) {
        // A memory stream's bytes are read where they lie: the rest of the file becomes the
        // window at once, and the stream's position moves past it as a read would.
        void* base = nullptr;
        uint32_t capacity = 0;
        uint32_t position = m_memory->GetPosition();
        uint64_t wanted = std::min<uint64_t>(Remaining(), m_memory->GetSize() - position);
        if (wanted == 0 || ZefFailed(m_memory->GetBuffer(&base, &capacity)) || base == nullptr ||
            ZefFailed(m_memory->Seek(int64_t(wanted), kZefSeekCurrent, nullptr)))
            return false;
        m_window = static_cast<const uint8_t*>(base) + position;
        m_ahead = 0;
        m_aheadEnd = size_t(wanted);
        return true;
    }
    uint64_t wanted = std::min<uint64_t>(kReadAheadBytes, Remaining());
    if (wanted == 0)
        return false;
    // The first refill wants the most (what is left only shrinks): a small file gets a small
    // buffer, and it is read over at once, so it is not cleared first.
    if (m_bufferSize < wanted) {
        m_buffer = std::make_unique_for_overwrite<uint8_t[]>(size_t(wanted));
        m_bufferSize = size_t(wanted);
    }
    uint32_t got = 0;
    ZefResult r = m_pStream->Read(m_buffer.get(), uint32_t(wanted), &got);
    if (ZefFailed(r) || got == 0 || got > wanted)
        return false;
    m_window = m_buffer.get();
    m_ahead = 0;
    m_aheadEnd = got;
    return true;
}

void XBinaryObjectIn::ReturnReadAhead()
{
    size_t unused = m_aheadEnd - m_ahead;
    m_ahead = m_aheadEnd = 0;
    // Read-ahead handed back: a stream that cannot seek leaves its next reader past it.
    if (unused != 0 && m_pStream != nullptr)
        (void)m_pStream->Seek(-int64_t(unused), kZefSeekCurrent, nullptr);
}

ZefResult XBinaryObjectIn::ReadBytes(void* out, uint64_t size)
{
    if (IsBad())
        return m_bad;
    if (m_pStream == nullptr)
        return Bad(E_POINTER, "no stream to read from");
    if (size > Remaining())
        return Bad(ZEF_E_ENDOFDATA, "the file ends early");
    uint8_t* p = static_cast<uint8_t*>(out);
    size_t buffered = m_aheadEnd - m_ahead;
    if (size <= buffered) {
        std::memcpy(p, m_window + m_ahead, size_t(size));
        m_ahead += size_t(size);
        m_consumed += size;
        return S_OK;
    }
    // What is buffered first, then either a refill for a short rest or the stream itself.
    if (buffered != 0) {
        std::memcpy(p, m_window + m_ahead, buffered);
        m_ahead = m_aheadEnd;
        p += buffered;
        size -= buffered;
        m_consumed += buffered;
    }
    if (size < kDirectReadBytes && FillBuffer() && size <= m_aheadEnd) {
        std::memcpy(p, m_window, size_t(size));
        m_ahead = size_t(size);
        m_consumed += size;
        return S_OK;
    }
    // A short refill leaves its bytes in the buffer; take them before reading on.
    buffered = m_aheadEnd - m_ahead;
    if (buffered != 0) {
        std::memcpy(p, m_window + m_ahead, buffered);
        m_ahead = m_aheadEnd;
        p += buffered;
        size -= buffered;
        m_consumed += buffered;
    }
    while (size > 0) {
        uint32_t piece = uint32_t(std::min(size, kMaxPiece));
        uint32_t got = 0;
        ZefResult r = m_pStream->Read(p, piece, &got);
        if (ZefFailed(r) || got == 0 || got > piece)
            return Bad(ZefFailed(r) ? r : ZEF_E_ENDOFDATA, "the file ends early");
        p += got;
        size -= got;
        m_consumed += got;
    }
    return S_OK;
}

template <class Byte> ZefResult XBinaryObjectIn::ReadGrowing(std::vector<Byte>& out, uint64_t size)
{
    // A stream's size can promise more than it holds (a zip entry says what it will inflate to):
    // the buffer grows only as bytes arrive, so a lie costs one step, not the promised size.
    constexpr uint64_t kStep = uint64_t(1) << 20;
    out.clear();
    while (out.size() < size) {
        size_t have = out.size();
        uint64_t step = std::min(size - have, kStep);
        out.resize(have + size_t(step));
        ZefResult r = ReadBytes(out.data() + have, step);
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

ZefResult XBinaryObjectIn::SkipBytes(uint64_t size)
{
    if (IsBad())
        return m_bad;
    if (m_pStream == nullptr)
        return Bad(E_POINTER, "no stream to read from");
    if (size > Remaining())
        return Bad(ZEF_E_ENDOFDATA, "the file ends early");
    if (size == 0)
        return S_OK;
    size_t buffered = m_aheadEnd - m_ahead;
    if (size <= buffered) {
        m_ahead += size_t(size);
        m_consumed += size;
        return S_OK;
    }
    m_ahead = m_aheadEnd;
    m_consumed += buffered;
    size -= buffered;
    ZefResult r = m_pStream->Seek(int64_t(size), kZefSeekCurrent, nullptr);
    if (ZefFailed(r))
        return Bad(r, "the stream cannot move past a block");
    m_consumed += size;
    return S_OK;
}

// Inlined into the count, index and string readers: a number that lies in the window whole (a
// 32-bit number takes at most five bytes) is decoded where it lies.
[[gnu::always_inline]] inline ZefResult XBinaryObjectIn::DecodeLeb128(uint32_t* out)
{
    if (!IsBad() && m_aheadEnd - m_ahead >= 5) {
        const uint8_t* at = m_window + m_ahead;
        if (at[0] < 0x80) [[likely]] {
            m_ahead += 1;
            m_consumed += 1;
            *out = at[0];
            return S_OK;
        }
        if (at[1] < 0x80) {
            m_ahead += 2;
            m_consumed += 2;
            *out = uint32_t(at[0] & 0x7F) | uint32_t(at[1]) << 7;
            return S_OK;
        }
        uint32_t value = 0;
        for (size_t i = 0;; ++i) {
            int step = ZefDecodeLeb128Step(at[i], i, &value);
            if (step < 0) {
                m_ahead += i + 1;
                m_consumed += i + 1;
                return Bad(E_FAIL, "a variable-length number does not fit 32 bits");
            }
            if (step > 0) {
                m_ahead += i + 1;
                m_consumed += i + 1;
                *out = value;
                return S_OK;
            }
        }
    }
    return ReadLeb128Bytewise(out);
}

ZefResult XBinaryObjectIn::ReadLeb128(uint32_t* out)
{
    return DecodeLeb128(out);
}

ZefResult XBinaryObjectIn::ReadLeb128Bytewise(uint32_t* out)
{
    uint32_t value = 0;
    for (size_t i = 0;; ++i) {
        uint8_t byte = 0;
        ZefResult r = ReadBytes(&byte, 1);
        if (ZefFailed(r))
            return r;
        int step = ZefDecodeLeb128Step(byte, i, &value);
        if (step < 0)
            return Bad(E_FAIL, "a variable-length number does not fit 32 bits");
        if (step > 0)
            break;
    }
    *out = value;
    return S_OK;
}

const uint8_t* XBinaryObjectIn::PeekBytes(size_t* available)
{
    *available = 0;
    if (m_state != kReading || IsBad() || m_window == nullptr)
        return nullptr;
    *available = m_aheadEnd - m_ahead;
    return m_window + m_ahead;
}

ZefObjectBase* const* XBinaryObjectIn::GetLentObjects(size_t* count)
{
    if (m_state != kReading || m_objects.empty()) {
        *count = 0;
        return nullptr;
    }
    *count = m_objects.size();
    return m_objects.data();
}

void XBinaryObjectIn::GetLent(Lent* out)
{
    out->Bytes = XBinaryObjectIn::PeekBytes(&out->Available);
    out->Strings = XBinaryObjectIn::GetLentStrings();
    out->Objects = XBinaryObjectIn::GetLentObjects(&out->ObjectCount);
    out->Arena = m_arena.get();
    out->Links = m_notingLinks ? &m_links : nullptr;
}

void XBinaryObjectIn::SkipPeeked(size_t n)
{
    n = std::min(n, m_aheadEnd - m_ahead);
    m_ahead += n;
    m_consumed += n;
}

ZefResult XBinaryObjectIn::ReadIndex(uint32_t* out)
{
    uint32_t index = 0;
    ZefResult r = DecodeLeb128(&index);
    if (ZefFailed(r))
        return r;
    uint64_t limit = m_objects.empty() ? 0 : m_objects.size() - 1;
    if (index > limit)
        return Bad(E_FAIL, "an object index is beyond the file's object count");
    *out = index;
    return S_OK;
}

// Inlined into every value reader, so a scalar comes out of the read-ahead buffer with a
// copy of known size.
[[gnu::always_inline]] inline ZefResult XBinaryObjectIn::ReadNumbers(void* out, uint32_t count, uint32_t size)
{
    uint64_t total = uint64_t(count) * size;
    if (out == nullptr)
        return SkipBytes(total);
    if (total <= m_aheadEnd - m_ahead && !IsBad()) {
        std::memcpy(out, m_window + m_ahead, size_t(total));
        m_ahead += size_t(total);
        m_consumed += total;
        ZefSwapToLittleEndian(out, count, size);
        return S_OK;
    }
    ZefResult r = ReadBytes(out, total);
    if (ZefSucceeded(r) && size > 1)
        ZefSwapToLittleEndian(out, count, size);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Chunks

ZefResult XBinaryObjectIn::ReadHeader()
{
    ZefResult r = ReadBytes(m_header, sizeof m_header);
    if (ZefFailed(r))
        return r;
    if (std::memcmp(m_header, "MOIK", 4) != 0)
        return Bad(E_FAIL, "not a binary object file");
    m_version = ZefLoadLe32(m_header + 4);
    if (m_version > kZefObjectFileVersion)
        return Bad(E_FAIL, "the file's format version is newer than this reader");
    uint32_t typeCount = ZefLoadLe32(m_header + 24);
    m_objectCount = ZefLoadLe32(m_header + 28);
    m_rootIndex = ZefLoadLe32(m_header + 32);
    if (uint64_t(typeCount) * kZefObjectFileTypeRecordSize > Remaining())
        return Bad(E_FAIL, "the type count is larger than the file");
    if (m_rootIndex > m_objectCount || (m_objectCount != 0 && m_rootIndex == 0))
        return Bad(E_FAIL, "the root index is outside the objects");
    m_types.clear();
    m_types.reserve(typeCount);
    m_types.resize(typeCount);
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadTypes()
{
    uint64_t total = 0;
    for (TypeRecord& t : m_types) {
        uint8_t record[kZefObjectFileTypeRecordSize];
        ZefResult r = ReadBytes(record, sizeof record);
        if (ZefFailed(r))
            return r;
        if (std::memcmp(record, "TYPE", 4) != 0)
            return Bad(E_FAIL, "a TYPE record is missing");
        t.LayoutVersion = record[4];
        t.Count = ZefLoadLe32(record + 8);
        t.Guid = ZefLoadGuid(record + 16);
        // The name only ever goes into the log: keep it short and printable.
        size_t n = 0;
        for (; n < sizeof t.Name - 1 && record[32 + n] != 0; ++n) {
            uint8_t c = record[32 + n];
            t.Name[n] = (c >= 0x20 && c < 0x7F) ? char(c) : '?';
        }
        t.Name[n] = 0;
        total += t.Count;
    }
    if (total != m_objectCount)
        return Bad(E_FAIL, "the TYPE records do not add up to the object count");
    return S_OK;
}

ZefResult XBinaryObjectIn::SkipGuids()
{
    // Files before this version have no GUID chunk.
    if (m_version < kZefObjectFileVersion)
        return S_OK;
    uint8_t header[kZefObjectFileGuidHeaderSize];
    ZefResult r = ReadBytes(header, sizeof header);
    if (ZefFailed(r))
        return r;
    if (std::memcmp(header, "GUID", 4) != 0)
        return Bad(E_FAIL, "the GUID chunk is missing");
    return SkipBytes(uint64_t(ZefLoadLe32(header + 4)) * 16);
}

ZefResult XBinaryObjectIn::SkipSchema()
{
    uint8_t header[kZefObjectFileSchemaHeaderSize];
    ZefResult r = ReadBytes(header, sizeof header);
    if (ZefFailed(r))
        return r;
    if (std::memcmp(header, "SCHM", 4) != 0)
        return Bad(E_FAIL, "the SCHM chunk is missing");
    return SkipBytes(ZefLoadLe32(header + 8));
}

ZefResult XBinaryObjectIn::ReadStrings()
{
    uint8_t header[kZefObjectFileStringHeaderSize];
    ZefResult r = ReadBytes(header, sizeof header);
    if (ZefFailed(r))
        return r;
    if (std::memcmp(header, "STRS", 4) != 0)
        return Bad(E_FAIL, "the STRS chunk is missing");
    uint32_t count = ZefLoadLe32(header + 4);
    uint32_t size = ZefLoadLe32(header + 8);
    if (uint64_t(count) * 4 + size > Remaining())
        return Bad(E_FAIL, "the string table is larger than the file");
    if (count != 0 && size == 0)
        return Bad(E_FAIL, "the string table has strings but no text");
    return ReadStringTable(count, size, 4);
}

ZefResult XBinaryObjectIn::ReadStringTable(uint32_t count, uint32_t size, uint32_t offsetBytes)
{
    std::vector<uint8_t> raw;
    std::vector<char> text;
    ZefResult r = S_OK;
    if (ZefFailed(r = ReadGrowing(raw, uint64_t(count) * offsetBytes)) || ZefFailed(r = ReadGrowing(text, size)))
        return r;
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = &raw[size_t(i) * offsetBytes];
        offsets[i] = offsetBytes == 2 ? ZefLoadLe16(at) : ZefLoadLe32(at);
    }
    return StoreStrings(offsets, text);
}

ZefResult XBinaryObjectIn::StoreStrings(const std::vector<uint32_t>& offsets, const std::vector<char>& text)
{
    size_t size = text.size();
    if (!offsets.empty() && size == 0)
        return Bad(E_FAIL, "the string table has strings but no text");
    // Every text must end inside the block.
    if (size != 0 && text[size - 1] != 0)
        return Bad(E_FAIL, "the string table's last text is not terminated");
    m_strings.Reset(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] >= size)
            return Bad(E_FAIL, "a string offset is beyond the text block");
        const char* s = &text[offsets[i]];
        size_t length = std::strlen(s);
        if (length > size_t(XString::kMaxLength))
            return Bad(E_FAIL, "a string is longer than a text may be");
        if (ZefFailed(m_strings.Assign(i, s, length)))
            return Bad(E_OUTOFMEMORY, "a string could not be stored");
    }
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadExtraChunk()
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// The whole file

ZefClass* XBinaryObjectIn::ResolveClass(const TypeRecord& record)
{
    // An installed resolver answers instead of the core (banks report unknown classes through it).
    ZefClass* cls =
        m_pResolver != nullptr ? m_pResolver->FindClass(record.Guid) : ZefGetCore()->FindAddedClass(record.Guid);
    // Only containers read themselves from a file; nothing else may be made from outside data.
    if (cls == nullptr || !cls->IsDerivedFrom(&XContainer::sClass))
        return nullptr;
    return cls;
}

ZefResult XBinaryObjectIn::CreateObjects()
{
    uint64_t limit = Remaining() / kMinRecordSize;
    if (m_size == UINT64_MAX)
        limit = kMaxObjectsUnknownSize;
    // A file cut short may have lost the records of most of its objects: what it still holds
    // is read, if it announces no more objects than a file read in part may.
    if (m_keepReadPart && limit < kMaxObjectsReadInPart)
        limit = kMaxObjectsReadInPart;
    if (m_objectCount > limit)
        return Bad(E_FAIL, "the object count is larger than the file");
    // Every class is resolved and the whole file's cost counted before the first object is made.
    std::vector<ZefClass*> classes(m_types.size(), nullptr);
    ZefObjectFileBudget budget;
    for (size_t k = 0; k < m_types.size(); ++k) {
        const TypeRecord& t = m_types[k];
        if (t.Count == 0)
            continue;
        ZefClass* cls = ResolveClass(t);
        if (cls == nullptr) {
            ZefReportErrorF("Unable to find class: %.*s\r\n", kZefReportEchoMax, t.Name);
            return Bad(E_FAIL, "a class of the file cannot be created");
        }
        if (!budget.Take(cls, t.Count))
            return Bad(E_FAIL, "the file asks for more objects than one file may make");
        classes[k] = cls;
    }
    m_objects.assign(size_t(m_objectCount) + 1, nullptr);
    // A file of many objects makes more than the thread's cache of large blocks holds: the
    // cached ones go back first, so the objects are carved in address order from the heap's
    // free space instead of lying where earlier objects were freed, and the record reads and
    // the walk over them go through memory in order.
    if (m_objectCount >= kGiveBackCacheObjects)
        ZefHeapGiveBackCachedLarge();
    size_t next = 1;
    // Whether XContainer::Read alone reads every object made (its class says so once it has
    // made one); the links are noted only then.
    m_notingLinks = m_pListener == nullptr;
    ZefClass* checked = nullptr;
    for (size_t k = 0; k < m_types.size(); ++k) {
        const TypeRecord& t = m_types[k];
        ZefClass* cls = classes[k];
        if (t.Count == 0)
            continue;
        // The class's instance list takes the whole run at once.
        ZefInstanceBatch batch(cls);
        for (uint32_t i = 0; i < t.Count; ++i) {
            ZefObjectBase* object = cls->CreateInstance();
            // A run's objects are mostly of one class: each class is looked at once.
            ZefClass* made = object != nullptr ? object->GetClass() : nullptr;
            if (made == nullptr || made != checked) {
                if (made == nullptr || !made->IsDerivedFrom(&XContainer::sClass)) {
                    if (object != nullptr) {
                        object->AddRef();
                        object->Release();
                    }
                    ZefReportErrorF("Unable to find class: %.*s\r\n", kZefReportEchoMax, t.Name);
                    return Bad(E_FAIL, "an object of the file could not be created");
                }
                checked = made;
                const XContainerClass* container = XContainerClass::From(made);
                if (container == nullptr || !container->ReadsByFieldsAlone())
                    m_notingLinks = false;
            }
            // The table holds a reference until the read is over, so nothing dies half-read.
            object->AddRef();
            m_objects[next++] = object;
        }
    }
    return S_OK;
}

void XBinaryObjectIn::RunFixups()
{
    m_fixups.Run(this, "XBinaryObjectIn");
}

void XBinaryObjectIn::Abandon()
{
    m_notingLinks = false;
    m_fixups.Clear();
    // Objects may reference each other in cycles: first make every object let go of what it
    // holds (its fields take the values of a fresh object), then drop the table's references.
    for (size_t i = 1; i < m_objects.size(); ++i) {
        ZefObjectBase* object = m_objects[i];
        if (object == nullptr)
            continue;
        XContainer* container = static_cast<XContainer*>(object);
        ZefObjectBase* blank = object->GetClass()->CreateInstance();
        if (blank == nullptr)
            continue;
        blank->AddRef();
        // A fresh object of the same class: its fields copy over whole.
        (void)XContainer::CopyFields(container, static_cast<XContainer*>(blank));
        blank->Release();
    }
    std::vector<ZefObjectBase*> objects;
    objects.swap(m_objects);
    for (ZefObjectBase* object : objects)
        if (object != nullptr)
            object->Release();
}

ZefResult XBinaryObjectIn::FinishBad(ZefObjectBase** out)
{
    ReturnReadAhead();
    m_arena.reset();
    m_strings.Settle();
    ZefReportErrorF("XBinaryObjectIn: bad object file: %s (at byte %llu)\n",
                    m_badReason != nullptr ? m_badReason : "an object record could not be read",
                    (unsigned long long)m_badAt);
    if (*out != nullptr) {
        (*out)->Release();
        *out = nullptr;
    }
    Abandon();
    // The reader stays in the reading state: it is not used for another file.
    return E_FAIL;
}

ZefResult XBinaryObjectIn::ReadObject(ZefObjectBase** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (m_state != kIdle)
        return E_FAIL;
    if (m_pStream == nullptr) {
        ZefReportError("XBinaryObjectIn: no stream to read from\n");
        return E_POINTER;
    }
    m_state = kReading;
    m_bad = S_OK;
    m_badReason = nullptr;
    m_consumed = 0;
    for (VersionSeen& seen : m_versionsSeen)
        seen = VersionSeen{};
    m_nextVersionSeen = 0;
    // Only the plain memory stream, whose bytes stay where they are while nobody writes to it.
    m_memory = nullptr;
    ZefPtr<ZefObjectBase> streamObject = ZefQuery<ZefObjectBase>(m_pStream.Get());
    if (streamObject != nullptr && streamObject->GetClass() == &XMemoryStream::sClass)
        m_memory = static_cast<XMemoryStream*>(streamObject.Get());

    // Every count of the file is checked against the bytes that are really there.
    XStreamStat stat = {};
    uint64_t start = 0;
    if (ZefSucceeded(m_pStream->Stat(&stat)) && ZefSucceeded(m_pStream->Seek(0, kZefSeekCurrent, &start)))
        m_size = stat.Size > start ? stat.Size - start : 0;
    else
        m_size = UINT64_MAX;

    // Each step records its failure (IsBad).
    (void)ReadHeader();
    if (!IsBad())
        (void)ReadTypes();
    if (!IsBad())
        (void)SkipGuids();
    if (!IsBad())
        (void)SkipSchema();
    if (!IsBad())
        (void)ReadStrings();
    if (!IsBad())
        (void)CreateObjects();
    if (IsBad())
        return FinishBad(out);

    // The records' array blocks take about the bytes the records have left.
    m_arena = std::make_unique<MFieldBlockArena>(m_size == UINT64_MAX ? 0 : Remaining());
    if (m_notingLinks)
        m_links.Start(m_objects.size());
    for (size_t i = 1; i < m_objects.size(); ++i) {
        ZefObjectBase* object = m_objects[i];
        if (m_notingLinks)
            m_links.BeginRecord(uint32_t(i));
        ZefResult r = static_cast<XContainer*>(object)->Read(this);
        if (ZefFailed(r) && !IsBad())
            (void)Bad(r, "an object record could not be read");
        if (IsBad() && m_keepReadPart && m_rootIndex != 0 && m_rootIndex < i) {
            // Cut short or damaged after the root: what was read whole is kept.
            ZefReportErrorF("XBinaryObjectIn: object file read in part: %s (at byte %llu); the %zu objects "
                            "before it are kept\n",
                            m_badReason != nullptr ? m_badReason : "an object record could not be read",
                            (unsigned long long)m_badAt, i - 1);
            ReturnReadAhead();
            m_arena.reset();
            m_strings.Settle();
            BlankFrom(i);
            FinishRead(out, false);
            return S_FALSE;
        }
        if (IsBad())
            return FinishBad(out);
        if (m_pListener != nullptr)
            m_pListener->ObjectRead(uint32_t(i), object);
    }
    ReturnReadAhead();
    m_arena.reset();
    m_strings.Settle();
    FinishRead(out, m_notingLinks);
    return S_OK;
}

void XBinaryObjectIn::BlankFrom(size_t first)
{
    for (size_t i = first; i < m_objects.size(); ++i) {
        ZefObjectBase* object = m_objects[i];
        ZefObjectBase* blank = object != nullptr ? object->GetClass()->CreateInstance() : nullptr;
        if (blank == nullptr)
            continue;
        blank->AddRef();
        // A fresh object of the same class: its fields copy over whole.
        (void)XContainer::CopyFields(static_cast<XContainer*>(object), static_cast<XContainer*>(blank));
        blank->Release();
    }
}

void XBinaryObjectIn::FinishRead(ZefObjectBase** out, bool linksNoted)
{
    m_notingLinks = false;
    if (m_rootIndex != 0) {
        *out = m_objects[m_rootIndex];
        (*out)->AddRef();
    }
    // Where the links the records were given lead from the root to every object, and no fix-up
    // runs to change them, every object is held through the root the caller now holds: none
    // can be left holding only others of the file, and the walk over them all is not needed.
    const bool rootHoldsAll = linksNoted && m_fixups.Empty() && m_links.RootReachesAll(m_rootIndex, m_objects);
    m_state = kFixups;
    RunFixups();
    m_state = kIdle;
    // The objects now belong to whoever references them; unreferenced ones go, cycles among
    // them included (their links are cut first).
    if (!rootHoldsAll) {
        std::vector<XContainer*> made;
        made.reserve(m_objects.size());
        for (ZefObjectBase* object : m_objects)
            made.push_back(static_cast<XContainer*>(object));
        XContainerCutUnheld(made);
    }
    std::vector<ZefObjectBase*> objects;
    objects.swap(m_objects);
    for (ZefObjectBase* object : objects)
        if (object != nullptr)
            object->Release();
}

// ---------------------------------------------------------------------------------------------
// Values

ZefResult XBinaryObjectIn::BeginAttributes(const char*)
{
    return S_OK;
}

ZefResult XBinaryObjectIn::EndAttributes(const char*)
{
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadReference(ZefObjectBase** slot, const char*)
{
    if (m_state == kIdle)
        return ReadObject(slot);
    if (m_state != kReading)
        return E_FAIL;
    uint32_t index = 0;
    ZefResult r = ReadIndex(&index);
    if (ZefFailed(r))
        return r;
    if (slot == nullptr)
        return S_OK;
    ZefObjectBase* object = index == 0 ? nullptr : m_objects[index];
    if (object != nullptr)
        object->AddRef();
    ZefObjectBase* old = *slot;
    *slot = object;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadReferenceAs(void** out, const ZefGuid& iid, const char* name)
{
    if (out == nullptr)
        return E_POINTER;
    ZefObjectBase* object = nullptr;
    ZefResult r = ReadReference(&object, name);
    if (ZefFailed(r))
        return r;
    *out = nullptr;
    if (object == nullptr)
        return S_OK;
    r = object->QueryInterface(iid, out);
    object->Release();
    return r;
}

ZefResult XBinaryObjectIn::ReadReferenceArray(ZefObjectBase** slots, uint32_t count, const char* name)
{
    if (m_state != kReading)
        return E_FAIL;
    if (count > Remaining())
        return Bad(E_FAIL, "an array is larger than the file");
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = ReadReference(slots != nullptr ? &slots[i] : nullptr, name);
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadGuid(ZefGuid* out, const char* name)
{
    return ReadGuidArray(out, 1, name);
}

ZefResult XBinaryObjectIn::ReadGuidArray(ZefGuid* out, uint32_t count, const char*)
{
    if (out == nullptr)
        return SkipBytes(uint64_t(count) * 16);
    if (uint64_t(count) * 16 > Remaining())
        return Bad(ZEF_E_ENDOFDATA, "the file ends early");
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b[16];
        ZefResult r = ReadBytes(b, 16);
        if (ZefFailed(r))
            return r;
        out[i] = ZefLoadGuid(b);
    }
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadString(XString* out, const char*)
{
    uint32_t index = 0;
    ZefResult r = DecodeLeb128(&index);
    if (ZefFailed(r))
        return r;
    if (index >= m_strings.GetCount())
        return Bad(E_FAIL, "a string index is beyond the string table");
    if (out != nullptr)
        m_strings.ShareInto(index, out);
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadStringArray(XString* out, uint32_t count, const char* name)
{
    if (count > Remaining())
        return Bad(E_FAIL, "an array is larger than the file");
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = ReadString(out != nullptr ? &out[i] : nullptr, name);
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

ZefResult XBinaryObjectIn::ReadFloat64(double* out, const char*)
{
    return ReadNumbers(out, 1, 8);
}
ZefResult XBinaryObjectIn::ReadFloat32(float* out, const char*)
{
    return ReadNumbers(out, 1, 4);
}
ZefResult XBinaryObjectIn::ReadUint64(uint64_t* out, const char*)
{
    return ReadNumbers(out, 1, 8);
}
ZefResult XBinaryObjectIn::ReadInt64(int64_t* out, const char*)
{
    return ReadNumbers(out, 1, 8);
}
ZefResult XBinaryObjectIn::ReadUint32(uint32_t* out, const char*)
{
    return ReadNumbers(out, 1, 4);
}
ZefResult XBinaryObjectIn::ReadInt32(int32_t* out, const char*)
{
    return ReadNumbers(out, 1, 4);
}
ZefResult XBinaryObjectIn::ReadUint16(uint16_t* out, const char*)
{
    return ReadNumbers(out, 1, 2);
}
ZefResult XBinaryObjectIn::ReadInt16(int16_t* out, const char*)
{
    return ReadNumbers(out, 1, 2);
}
ZefResult XBinaryObjectIn::ReadUint8(uint8_t* out, const char*)
{
    return ReadNumbers(out, 1, 1);
}
ZefResult XBinaryObjectIn::ReadInt8(int8_t* out, const char*)
{
    return ReadNumbers(out, 1, 1);
}
ZefResult XBinaryObjectIn::ReadFloat64Array(double* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 8);
}
ZefResult XBinaryObjectIn::ReadFloat32Array(float* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 4);
}
ZefResult XBinaryObjectIn::ReadUint64Array(uint64_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 8);
}
ZefResult XBinaryObjectIn::ReadInt64Array(int64_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 8);
}
ZefResult XBinaryObjectIn::ReadUint32Array(uint32_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 4);
}
ZefResult XBinaryObjectIn::ReadInt32Array(int32_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 4);
}
ZefResult XBinaryObjectIn::ReadUint16Array(uint16_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 2);
}
ZefResult XBinaryObjectIn::ReadInt16Array(int16_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 2);
}
ZefResult XBinaryObjectIn::ReadUint8Array(uint8_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 1);
}
ZefResult XBinaryObjectIn::ReadInt8Array(int8_t* out, uint32_t count, const char*)
{
    return ReadNumbers(out, count, 1);
}

ZefResult XBinaryObjectIn::ReadBooleanArray(uint8_t* out, uint32_t count, const char*)
{
    ZefResult r = ReadNumbers(out, count, 1);
    if (ZefSucceeded(r) && out != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            out[i] = out[i] != 0 ? 1 : 0;
    return r;
}

ZefResult XBinaryObjectIn::ReadBoolean(bool* out, const char*)
{
    uint8_t b = 0;
    ZefResult r = ReadBytes(&b, 1);
    if (ZefSucceeded(r) && out != nullptr)
        *out = b != 0;
    return r;
}

ZefResult XBinaryObjectIn::ReadEnum(uint32_t* out, const char* const*, const char*)
{
    return ReadNumbers(out, 1, 4);
}

ZefResult XBinaryObjectIn::ReadEnumArray(uint32_t* out, uint32_t count, const char* const*, const char*)
{
    return ReadNumbers(out, count, 4);
}

ZefResult XBinaryObjectIn::ReadBinary(void* out, uint32_t byteCount, const char*)
{
    return ReadNumbers(out, byteCount, 1);
}

ZefResult XBinaryObjectIn::ExpectTag(const void* data, uint32_t byteCount, const char*)
{
    if (data == nullptr && byteCount != 0)
        return E_POINTER;
    if (byteCount > Remaining())
        return Bad(ZEF_E_ENDOFDATA, "the file ends early");
    uint8_t small[16];
    std::vector<uint8_t> large;
    uint8_t* found = small;
    if (byteCount > sizeof small) {
        large.resize(byteCount);
        found = large.data();
    }
    ZefResult r = ReadBytes(found, byteCount);
    if (ZefFailed(r))
        return r;
    return byteCount == 0 || std::memcmp(found, data, byteCount) == 0 ? S_OK : E_FAIL;
}

ZefResult XBinaryObjectIn::ReadCount(uint32_t* out, const char*)
{
    if (out == nullptr)
        return E_POINTER;
    uint32_t count = 0;
    ZefResult r = DecodeLeb128(&count);
    if (ZefFailed(r))
        return r;
    if (count > Remaining())
        return Bad(E_FAIL, "an element count is larger than the file");
    *out = count;
    return S_OK;
}
