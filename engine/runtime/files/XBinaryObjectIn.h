#pragma once
// XBinaryObjectIn: reads a binary object file (see XBinaryObjectOut.h) back into live objects.
// Every object is created first, class by class, then each reads its own record in index
// order (references resolve through the index table), then the fix-ups that objects
// registered while reading run, highest priority first.
//
//   ZefPtr<XBinaryObjectIn> reader = XBinaryObjectIn::Create();
//   reader->SetStream(stream);
//   ZefObjectBase* root = nullptr;
//   ZefResult r = reader->ReadReference(&root, nullptr);   // root carries one reference
//
// The file is outside input and nothing in it is trusted: counts, indexes, LEB128 numbers,
// string offsets, block sizes and element counts are checked against the file's size and
// its declared counts before they are used. A bad file is refused with E_FAIL and one error
// line; the objects made for it are let go again and the caller gets no root. A reader told to
// keep the read part instead keeps, of a file that goes bad among its records, the objects read
// whole before the bad one (see KeepReadPart).
// A reader reads one file; make a new one for the next.
#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/described/XNotedLinks.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/files/XObjectFixupList.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"
#include "engine/runtime/text/XStringShareTable.h"

#include <cstdint>
#include <memory>
#include <vector>

class MFieldBlockArena;
class XContainer;
class XMemoryStream;

class XBinaryObjectIn : public ZefObjectBase, public XObjectInputStream
{
    ZEF_DECLARE_CLASS(XBinaryObjectIn, ZefNoParent, "{5CA7F4A6-57EB-4EE2-B20A-79D64613D9A4}")
    ZEF_DECLARE_INTERFACES()

public:
    enum State : uint8_t
    {
        kIdle = 0,
        kReading = 1,
        kFixups = 2,
    };

    // A new reader (count 0).
    static XBinaryObjectIn* Create();

    // E_FAIL while a file is being read.
    ZefResult SetStream(XStream* stream) override;
    ZefResult BeginAttributes(const char* name) override;
    ZefResult EndAttributes(const char* name) override;
    // A null stored reference answers a null interface and S_OK.
    ZefResult ReadReferenceAs(void** out, const ZefGuid& iid, const char* name) override;
    // Idle: reads the whole file and stores the root in *slot with one reference for the
    // caller (whatever *slot held is overwritten, not released). Reading: one reference.
    ZefResult ReadReference(ZefObjectBase** slot, const char* name) override;
    ZefResult ReadReferenceArray(ZefObjectBase** slots, uint32_t count, const char* name) override;
    // Registrations made by a fix-up run in a further pass after the current one.
    ZefResult RegisterFixup(void* context, XObjectFixupFunction function, int32_t priority) override;
    ZefResult ReadGuid(ZefGuid* out, const char* name) override;
    ZefResult ReadString(XString* out, const char* name) override;
    ZefResult ReadFloat64(double* out, const char* name) override;
    ZefResult ReadFloat32(float* out, const char* name) override;
    ZefResult ReadUint64(uint64_t* out, const char* name) override;
    ZefResult ReadInt64(int64_t* out, const char* name) override;
    ZefResult ReadUint32(uint32_t* out, const char* name) override;
    ZefResult ReadInt32(int32_t* out, const char* name) override;
    ZefResult ReadUint16(uint16_t* out, const char* name) override;
    ZefResult ReadInt16(int16_t* out, const char* name) override;
    ZefResult ReadUint8(uint8_t* out, const char* name) override;
    ZefResult ReadInt8(int8_t* out, const char* name) override;
    ZefResult ReadGuidArray(ZefGuid* out, uint32_t count, const char* name) override;
    ZefResult ReadStringArray(XString* out, uint32_t count, const char* name) override;
    ZefResult ReadFloat64Array(double* out, uint32_t count, const char* name) override;
    ZefResult ReadFloat32Array(float* out, uint32_t count, const char* name) override;
    ZefResult ReadUint64Array(uint64_t* out, uint32_t count, const char* name) override;
    ZefResult ReadInt64Array(int64_t* out, uint32_t count, const char* name) override;
    ZefResult ReadUint32Array(uint32_t* out, uint32_t count, const char* name) override;
    ZefResult ReadInt32Array(int32_t* out, uint32_t count, const char* name) override;
    ZefResult ReadUint16Array(uint16_t* out, uint32_t count, const char* name) override;
    ZefResult ReadInt16Array(int16_t* out, uint32_t count, const char* name) override;
    ZefResult ReadUint8Array(uint8_t* out, uint32_t count, const char* name) override;
    ZefResult ReadInt8Array(int8_t* out, uint32_t count, const char* name) override;
    ZefResult ReadBooleanArray(uint8_t* out, uint32_t count, const char* name) override;
    ZefResult ReadBoolean(bool* out, const char* name) override;
    ZefResult ReadEnum(uint32_t* out, const char* const* enumNames, const char* name) override;
    ZefResult ReadEnumArray(uint32_t* out, uint32_t count, const char* const* enumNames, const char* name) override;
    ZefResult ReadBinary(void* out, uint32_t byteCount, const char* name) override;
    ZefResult ExpectTag(const void* data, uint32_t byteCount, const char* name) override;
    // Refuses a count larger than the bytes left in the file (every element takes one at least).
    ZefResult ReadCount(uint32_t* out, const char* name) override;
    ZefResult SetReadListener(XObjectReadListener* listener) override;
    ZefResult SetClassResolver(ZefClassRegistry* resolver) override;
    bool IsTextArchive() override { return false; }
    // Numbers are stored little-endian: on such a host they are their bytes in memory.
    bool HoldsValuesAsBytes() override { return kZefHostIsLittleEndian; }
    // While the records are read: the arena their array blocks are carved from.
    MFieldBlockArena* GetBlockArena() override { return m_arena.get(); }
    // The read-ahead window's unused bytes while a file's records are read.
    const uint8_t* PeekBytes(size_t* available) override;
    void SkipPeeked(size_t n) override;
    // While the records are read: the file's string table.
    XStringShareTable* GetLentStrings() override { return m_state == kReading ? &m_strings : nullptr; }
    // While the records are read: the objects of the file by index (every one a container).
    ZefObjectBase* const* GetLentObjects(size_t* count) override;
    void GetLent(Lent* out) override;
    // The layout version of the first TYPE record of the class; the class's current version
    // when the file has none.
    uint8_t GetStoredLayoutVersion(ZefClass* cls) override;

    // The chunk readers, in file order.
    virtual ZefResult ReadHeader();
    virtual ZefResult ReadTypes();
    virtual ZefResult SkipGuids();
    virtual ZefResult SkipSchema();
    virtual ZefResult ReadStrings();
    // A further chunk kind that this reader never meets.
    virtual ZefResult ReadExtraChunk();

    // Reads the whole file; *out gets the root with one reference, or null on failure.
    virtual ZefResult ReadObject(ZefObjectBase** out);

    // A file that goes bad after the root's record keeps the objects whose records were read
    // whole (each one reported to the listener as read); the bad one and those after it keep the
    // fields of a new object. The read answers S_FALSE with the root then. Off by default.
    void KeepReadPart(bool keep) { m_keepReadPart = keep; }

    State GetState() const { return m_state; }
    uint32_t GetObjectCount() const { return m_objectCount; }
    uint32_t GetStringCount() const { return uint32_t(m_strings.GetCount()); }
    const XString* GetStringAt(uint32_t index) const { return m_strings.Get(index); }

    XBinaryObjectIn();
    ~XBinaryObjectIn() override;

protected:
    struct TypeRecord
    {
        ZefGuid Guid;
        uint32_t Count;
        uint8_t LayoutVersion;
        char Name[32]; // zero-terminated, printable
    };

    // Reads exactly size bytes; a short file or a failed stream marks the file bad.
    ZefResult ReadBytes(void* out, uint64_t size);
    // Reads exactly size bytes into out, growing it step by step as the bytes arrive.
    template <class Byte> ZefResult ReadGrowing(std::vector<Byte>& out, uint64_t size);
    // Moves past size bytes (checked against the bytes left).
    ZefResult SkipBytes(uint64_t size);
    ZefResult ReadLeb128(uint32_t* out);
    // Marks the file bad (first reason kept for the one log line) and returns code.
    ZefResult Bad(ZefResult code, const char* reason);
    // Bytes of the file not read yet.
    uint64_t Remaining() const { return m_size - m_consumed; }
    bool IsBad() const { return ZefFailed(m_bad); }
    // Resolves a TYPE record to a class that may be created; null when there is none.
    virtual ZefClass* ResolveClass(const TypeRecord& record);
    // Fills the string table from offsets into a text block (both from the file, checked here).
    ZefResult StoreStrings(const std::vector<uint32_t>& offsets, const std::vector<char>& text);
    // Reads count little-endian offsets of offsetBytes (2 or 4) bytes each, then size bytes of
    // text, and stores them as the string table.
    ZefResult ReadStringTable(uint32_t count, uint32_t size, uint32_t offsetBytes);

    std::vector<TypeRecord> m_types;
    // Handed out to the records' text fields; settled once the records are read.
    XStringShareTable m_strings;
    uint8_t m_header[64] = {};
    uint32_t m_version = 0;
    uint32_t m_objectCount = 0;
    uint32_t m_rootIndex = 0;
    ZefPtr<ZefClassRegistry> m_pResolver;

private:
    ZefResult ReadNumbers(void* out, uint32_t count, uint32_t size);
    // ReadLeb128 for the readers in this class (inlined into them).
    ZefResult DecodeLeb128(uint32_t* out);
    // The same a byte at a time through ReadBytes, near the end of the window.
    ZefResult ReadLeb128Bytewise(uint32_t* out);
    // Refills the read-ahead buffer, never past the file's known end; false when it cannot.
    bool FillBuffer();
    // Hands bytes read ahead but not used back to the stream, so it stands where the
    // records ended.
    void ReturnReadAhead();
    ZefResult ReadIndex(uint32_t* out);
    ZefResult CreateObjects();
    void RunFixups();
    // Lets go of everything made for a file that turned out bad.
    void Abandon();
    ZefResult FinishBad(ZefObjectBase** out);
    // Blanks the objects from index first on (the listener heard of none of them).
    void BlankFrom(size_t first);
    // Hands the root to the caller and lets the table go. linksNoted: every record was read and
    // the links its fields took from the file were noted (m_links).
    void FinishRead(ZefObjectBase** out, bool linksNoted);

    ZefPtr<XStream> m_pStream;
    State m_state = kIdle;
    XObjectReadListener* m_pListener = nullptr;
    std::vector<ZefObjectBase*> m_objects; // entry 0 null; each entry holds one reference while reading
    XObjectFixupList m_fixups;
    uint64_t m_size = 0;     // bytes from the start position to the end of the stream
    uint64_t m_consumed = 0; // bytes read since the start position
    // Bytes read ahead from the stream (only when its size is known); [m_ahead, m_aheadEnd)
    // of the window is not used yet. The window is the buffer, or the bytes of a memory stream
    // (held by m_pStream) where they lie.
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_bufferSize = 0;
    const uint8_t* m_window = nullptr;
    XMemoryStream* m_memory = nullptr;
    size_t m_ahead = 0;
    size_t m_aheadEnd = 0;
    // The records' array blocks, from the first record to the last (their chunks then belong to
    // the blocks).
    std::unique_ptr<MFieldBlockArena> m_arena;
    ZefResult m_bad = S_OK;
    const char* m_badReason = nullptr;
    uint64_t m_badAt = 0;
    bool m_keepReadPart = false;
    // The links the records' fields take from lent bytes, while m_notingLinks: only for a file
    // whose objects are all read by XContainer::Read alone and no listener hears of, so nothing
    // but the fields' reads sets their links until the fix-ups.
    XNotedLinks m_links;
    bool m_notingLinks = false;
    // Stored layout versions of the classes asked for last.
    struct VersionSeen
    {
        ZefClass* Class = nullptr;
        uint8_t Version = 0;
    };
    static constexpr uint32_t kVersionsSeen = 8;
    VersionSeen m_versionsSeen[kVersionsSeen];
    uint32_t m_nextVersionSeen = 0;
};
