#pragma once
// XBinaryObjectOut: writes a graph of containers as a binary object file (".zef"): a root
// object and everything it references, each object once, references as object indexes and
// every text once in a shared string table.
//
//   ZefPtr<XBinaryObjectOut> writer = XBinaryObjectOut::Create();
//   writer->SetStream(stream);
//   ZefResult r = writer->WriteReference(root, nullptr);   // the whole file
//
// Two passes over the graph: collecting finds every object, class and string (nothing is
// written), then the chunks are written and each object writes its own record again, now
// with real bytes. All numbers are little-endian; indexes and counts are LEB128.
//
// File layout: a 64-byte header {"MOIK", version, type count, object count, root index},
// one 64-byte TYPE record per class (the classes of the objects and all their ancestors),
// an empty GUID chunk, an empty SCHM chunk, the STRS string table, then the object records
// in index order. Objects of one class have consecutive indexes; the classes take their
// ranges in TYPE record order. Classes and objects are numbered in the order the collecting
// pass meets them, so the same graph always gives the same bytes.
//
// The writer takes no references on the objects it writes. Only containers can be written.
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class XContainer;

// Header and chunk constants shared by the writer and the reader.
constexpr uint32_t kZefObjectFileVersion = 0x02000000;
constexpr uint32_t kZefObjectFileHeaderSize = 64;
constexpr uint32_t kZefObjectFileTypeRecordSize = 64;
constexpr uint32_t kZefObjectFileTypeNameSize = 32;
constexpr uint32_t kZefObjectFileGuidHeaderSize = 16;
constexpr uint32_t kZefObjectFileSchemaHeaderSize = 16;
constexpr uint32_t kZefObjectFileStringHeaderSize = 12;

class XBinaryObjectOut : public ZefObjectBase, public XObjectOutputStream
{
    ZEF_DECLARE_CLASS(XBinaryObjectOut, ZefNoParent, "{94CF4788-297E-4A14-8672-83CEE7075A92}")
    ZEF_DECLARE_INTERFACES()

public:
    enum State : uint8_t
    {
        kIdle = 0,
        kCollecting = 1,
        kWriting = 2,
    };

    // A new writer (count 0).
    static XBinaryObjectOut* Create();

    // E_FAIL while a graph is being written.
    ZefResult SetStream(XStream* stream) override;
    ZefResult BeginAttributes(const char* name) override;
    ZefResult EndAttributes(const char* name) override;
    // Idle: writes the whole file with this object as root (WriteObject). Collecting: finds
    // the object's graph. Writing: the object's index.
    ZefResult WriteReference(ZefObjectBase* object, const char* name) override;
    ZefResult WriteReferenceArray(ZefObjectBase* const* objects, uint32_t count, const char* name) override;
    ZefResult WriteGuidArray(const ZefGuid* guids, uint32_t count, const char* name) override;
    ZefResult WriteGuid(const ZefGuid* guid, const char* name, bool isDefault) override;
    ZefResult WriteStringArray(const XString* strings, uint32_t count, const char* name) override;
    ZefResult WriteString(const XString* string, const char* name, bool isDefault) override;
    ZefResult WriteFloat64Array(const double* values, uint32_t count, const char* name) override;
    ZefResult WriteFloat64(double value, const char* name, bool isDefault) override;
    ZefResult WriteFloat32Array(const float* values, uint32_t count, const char* name) override;
    ZefResult WriteFloat32(float value, const char* name, bool isDefault) override;
    ZefResult WriteUint64Array(const uint64_t* values, uint32_t count, const char* name) override;
    ZefResult WriteInt64Array(const int64_t* values, uint32_t count, const char* name) override;
    ZefResult WriteUint64(uint64_t value, const char* name, bool isDefault) override;
    ZefResult WriteInt64(int64_t value, const char* name, bool isDefault) override;
    ZefResult WriteUint32Array(const uint32_t* values, uint32_t count, const char* name) override;
    ZefResult WriteInt32Array(const int32_t* values, uint32_t count, const char* name) override;
    ZefResult WriteUint32(uint32_t value, const char* name, bool isDefault) override;
    ZefResult WriteInt32(int32_t value, const char* name, bool isDefault) override;
    ZefResult WriteUint16Array(const uint16_t* values, uint32_t count, const char* name) override;
    ZefResult WriteInt16Array(const int16_t* values, uint32_t count, const char* name) override;
    ZefResult WriteUint16(uint16_t value, const char* name, bool isDefault) override;
    ZefResult WriteInt16(int16_t value, const char* name, bool isDefault) override;
    ZefResult WriteUint8Array(const uint8_t* values, uint32_t count, const char* name) override;
    ZefResult WriteInt8Array(const int8_t* values, uint32_t count, const char* name) override;
    ZefResult WriteUint8(uint8_t value, const char* name, bool isDefault) override;
    ZefResult WriteInt8(int8_t value, const char* name, bool isDefault) override;
    ZefResult WriteBooleanArray(const uint8_t* values, uint32_t count, const char* name) override;
    ZefResult WriteBoolean(bool value, const char* name, bool isDefault) override;
    ZefResult WriteEnum(uint32_t value, const char* const* enumNames, const char* name, bool isDefault) override;
    ZefResult WriteEnumArray(const uint32_t* values, uint32_t count, const char* const* enumNames,
                             const char* name) override;
    ZefResult WriteBinary(const void* data, uint32_t byteCount, const char* name) override;
    ZefResult WriteTag(const void* data, uint32_t byteCount, const char* name) override;
    ZefResult WriteCount(uint32_t count, const char* name) override;

    // The chunk writers, in file order.
    virtual ZefResult WriteHeader();
    virtual ZefResult WriteTypes();
    virtual ZefResult WriteGuids();
    virtual ZefResult WriteSchema();
    virtual ZefResult WriteStrings();
    // A further chunk kind that this writer never produces.
    virtual ZefResult WriteExtraChunk();

    // Writes the graph under root to the stream. Returns the first failure met (a stream
    // write, an object that is not a container, a graph that changed between the passes);
    // the writing goes on regardless, so the caller must not keep a file that failed.
    virtual ZefResult WriteObject(ZefObjectBase* root);

    State GetState() const { return m_state; }
    // Number of distinct strings so far (the empty string included).
    uint32_t GetStringCount() const { return uint32_t(m_strings.size()); }

    XBinaryObjectOut();
    ~XBinaryObjectOut() override;

protected:
    struct TypeEntry
    {
        ZefClass* Class;
        uint32_t Count; // objects of exactly this class
        uint32_t FirstIndex;
        uint32_t NextIndex;
    };

    // Puts the collected types into the order their ranges take; the base order is the order
    // of discovery. A failure stops the write before anything is written.
    virtual ZefResult ArrangeTypes();

    // Raw output through the write buffer.
    void Emit(const void* data, size_t size);
    void EmitByte(uint8_t v) { Emit(&v, 1); }
    void EmitLe16(uint16_t v);
    void EmitLe32(uint32_t v);
    void EmitLeb128(uint32_t v);
    ZefResult Flush();
    // Remembers the first failure of the current graph and logs it.
    void Fail(ZefResult r, const char* what);
    // The string index of a text (entered when new); UINT32_MAX when it cannot be entered.
    uint32_t StringIndex(const char* text);
    // Lays the string table out in byte order of the texts: sorted gets the string indexes in
    // that order, offsets each string's offset by string index; returns the table's byte size.
    uint64_t LayOutStrings(std::vector<uint32_t>* sorted, std::vector<uint32_t>* offsets) const;
    // The texts in the order LayOutStrings gave, each with its terminating zero.
    void EmitStrings(const std::vector<uint32_t>& sorted);

    std::vector<TypeEntry> m_types;
    std::vector<ZefObjectBase*> m_byIndex; // entry 0 null; filled once numbered
    std::vector<std::string> m_strings;    // by string index
    uint32_t m_rootIndex = 0;

private:
    ZefResult WriteNumbers(const void* values, uint32_t count, uint32_t size);
    // Enters an object not met before (its class and ancestors too); *container is set for a
    // new object, null for one already known.
    ZefResult Enter(ZefObjectBase* object, XContainer** container);
    // Collects the graph depth first: each record's references and strings in the order the
    // record writes them, a new object's record before the rest of its referrer's.
    void CollectGraph(ZefObjectBase* root);
    XContainer* AsContainer(ZefObjectBase* object);

    ZefPtr<XStream> m_pStream;
    State m_state = kIdle;
    ZefObjectBase* m_pRoot = nullptr;
    std::unordered_map<ZefClass*, size_t> m_typeIndex;
    std::unordered_map<ZefObjectBase*, uint32_t> m_objectIndex; // discovery order, then index
    std::vector<ZefObjectBase*> m_discovered;
    // While collecting: the references (Object) and strings (Text, a copy: a record may write
    // a text it makes on the spot) of the record being walked.
    struct CollectEvent
    {
        std::string Text;
        ZefObjectBase* Object;
    };
    std::vector<CollectEvent>* m_recording = nullptr;
    std::unordered_map<std::string, uint32_t> m_stringIndex;
    std::vector<uint8_t> m_buffer;
    ZefResult m_result = S_OK;
};
