/*
 * Serialises a graph of containers into one binary file by having the objects write their records
 * twice. WriteReference on an idle writer starts WriteObject, which gathers objects, classes and
 * strings in a first pass, numbers the objects by class, then sends chunks and records through a
 * shared buffer to the stream. The value methods act by m_state: apart from WriteReference they
 * are refused when idle, and they note or ignore values while collecting and emit bytes while
 * writing. A stream must be set first, and an object must name the same references and texts in
 * both passes, because the tables are fixed before the second begins.
 */
#include "engine/runtime/files/XBinaryObjectOut.h"

#include "engine/runtime/base/ZefLeb128.h"
#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XBinaryObjectOut, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XBinaryObjectOut)
ZEF_INTERFACE_ENTRY(XBinaryObjectOut, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XBinaryObjectOut, XObjectOutputStream)
ZEF_END_INTERFACE_MAP()

namespace {
// Output is gathered and handed to the byte stream in pieces of about this size.
constexpr size_t kFlushSize = 64 * 1024;
constexpr char kEmptyText[] = "";
} // namespace

XBinaryObjectOut* XBinaryObjectOut::Create()
{
    return static_cast<XBinaryObjectOut*>(ZefCreateObject<XBinaryObjectOut>(sClass));
}

XBinaryObjectOut::XBinaryObjectOut()
{
    // String 0 is always the empty string.
    StringIndex(kEmptyText);
}

XBinaryObjectOut::~XBinaryObjectOut() = default;

// The stream can change only between graphs; a switch halfway would split one file over two
// streams.
ZefResult XBinaryObjectOut::SetStream(XStream* stream)
{
    if (m_state != kIdle)
        return E_FAIL;
    m_pStream = stream;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Output buffer

void XBinaryObjectOut::Emit(const void* data, size_t size)
{
    // An empty array may come with a null pointer (WriteNumbers allows it when count is 0), so
    // data must not be touched in that case.
    if (size == 0)
        return;
    // Large blocks bypass the buffer. What is already buffered has to go out first, or the block
    // would land in the file ahead of bytes emitted before it.
    if (size >= kFlushSize) {
        (void)Flush(); // a refused write is the writer's failure (Fail)
        uint32_t written = 0;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            // Lengths passed to Write are 32 bits, so a longer block is cut up: 0x90000000 bytes
            // become two pieces of 0x40000000 and one of 0x10000000.
            uint32_t piece = size > 0x40000000u ? 0x40000000u : uint32_t(size);
            ZefResult r = m_pStream->Write(p, piece, &written);
            // A short write is a failure even when the stream reports success, since everything
            // after the gap would sit at the wrong position.
            if (ZefFailed(r) || written != piece) {
                Fail(ZefFailed(r) ? r : E_FAIL, "the byte stream refused a write");
                return;
            }
            p += piece;
            size -= piece;
        }
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The buffer and this block are both below kFlushSize here, so the sum is at most 131070 bytes
    // and fits the 32-bit length Flush passes on.
    m_buffer.insert(m_buffer.end(), p, p + size);
    if (m_buffer.size() >= kFlushSize)
        (void)Flush();
}

void XBinaryObjectOut::EmitLe16(uint16_t v)
{
    uint8_t b[2];
    ZefStoreLe16(b, v);
    Emit(b, 2);
}

void XBinaryObjectOut::EmitLe32(uint32_t v)
{
    uint8_t b[4];
    ZefStoreLe32(b, v);
    Emit(b, 4);
}

// Seven bits go into each byte, low bits first, with the top bit set when more follow: 300 becomes
// AC 02, and values below 128 take one byte.
void XBinaryObjectOut::EmitLeb128(uint32_t v)
{
    uint8_t b[kZefLeb128MaxBytes];
    Emit(b, ZefEncodeLeb128(v, b));
}

ZefResult XBinaryObjectOut::Flush()
{
    if (m_buffer.empty())
        return S_OK;
    uint32_t written = 0;
    ZefResult r = m_pStream->Write(m_buffer.data(), uint32_t(m_buffer.size()), &written);
    if (ZefSucceeded(r) && written != m_buffer.size())
        r = E_FAIL;
    // Emptied after a failure as well: output continues after an error, and kept bytes would pile
    // up and be offered to the stream again.
    m_buffer.clear();
    if (ZefFailed(r))
        Fail(r, "the byte stream refused a write");
    return r;
}

// Later failures are neither kept nor logged, as they may just follow from the first. m_result
// stays failed until WriteObject resets it.
void XBinaryObjectOut::Fail(ZefResult r, const char* what)
{
    if (ZefSucceeded(m_result)) {
        m_result = r;
        ZefReportErrorF("XBinaryObjectOut: %s (%08x)\n", what, uint32_t(r));
    }
}

uint32_t XBinaryObjectOut::StringIndex(const char* text)
{
    auto it = m_stringIndex.find(text);
    if (it != m_stringIndex.end())
        return it->second;
    // Keeps UINT32_MAX from becoming a real index, since callers read it as failure.
    if (m_strings.size() >= 0xFFFFFFFEu)
        return UINT32_MAX;
    uint32_t index = uint32_t(m_strings.size());
    m_strings.emplace_back(text);
    m_stringIndex.emplace(m_strings.back(), index);
    return index;
}

// The object must not be null; Enter tests that first. The class check is what makes the
// static_cast valid.
XContainer* XBinaryObjectOut::AsContainer(ZefObjectBase* object)
{
    // No QueryInterface here: a fresh object has count 0 and would not survive AddRef/Release.
    ZefClass* cls = object->GetClass();
    if (cls == nullptr || !cls->IsDerivedFrom(&XContainer::sClass))
        return nullptr;
    return static_cast<XContainer*>(object);
}

// ---------------------------------------------------------------------------------------------
// The whole graph

ZefResult XBinaryObjectOut::Enter(ZefObjectBase* object, XContainer** out)
{
    *out = nullptr;
    // Success without a container tells CollectGraph there is no record to walk. This also ends
    // cycles: in A -> B -> A the second A is already in m_objectIndex.
    if (object == nullptr || m_objectIndex.count(object) != 0)
        return S_OK;
    XContainer* container = AsContainer(object);
    if (container == nullptr) {
        Fail(E_NOINTERFACE, "only containers can be stored");
        return E_NOINTERFACE;
    }
    ZefClass* cls = object->GetClass();
    auto found = m_typeIndex.find(cls);
    if (found == m_typeIndex.end()) {
        // The class, then every ancestor up to the root class, each once.
        for (ZefClass* c = cls; c != nullptr; c = c->GetParent()) {
            // A related class may have entered shared ancestors already. New entries start at
            // count 0, and only an object's exact class is counted further down, so a purely
            // ancestral class keeps 0.
            if (m_typeIndex.count(c) == 0) {
                m_typeIndex.emplace(c, m_types.size());
                m_types.push_back({c, 0, 0, 0});
            }
            // A root class that names itself as its parent would otherwise keep the loop running
            // forever.
            if (c->GetParent() == c)
                break;
        }
        found = m_typeIndex.find(cls);
    }
    // Index 0 stands for null, so 0xFFFFFFFE objects use 1 to 0xFFFFFFFE, and the running counter
    // in WriteObject ends at 0xFFFFFFFF without wrapping.
    if (m_discovered.size() >= 0xFFFFFFFEu) {
        Fail(E_OUTOFMEMORY, "too many objects for one file");
        return E_OUTOFMEMORY;
    }
    ++m_types[found->second].Count;
    // For now this is the position in m_discovered, counted from 0, and serves as a mark that the
    // object is known; WriteObject replaces it with the final index.
    m_objectIndex.emplace(object, uint32_t(m_discovered.size()));
    m_discovered.push_back(object);
    *out = container;
    return S_OK;
}

// Runs each new object's Write once to note its events, then works through the notes, innermost
// record first. If A writes B, the text x and C, and B writes the text y, the objects are met as
// A, B, C, and y is looked up before x.
void XBinaryObjectOut::CollectGraph(ZefObjectBase* root)
{
    // The walk keeps its own stack of records rather than recursing, so long chains of
    // references cannot exhaust the program's stack.
    struct Frame
    {
        std::vector<CollectEvent> Events;
        // Position of the next event to handle; the record is finished when it equals the size of
        // Events.
        size_t Next = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](ZefObjectBase* object) {
        XContainer* container = nullptr;
        if (ZefFailed(Enter(object, &container)) || container == nullptr)
            return;
        stack.emplace_back();
        // This pointer into the top frame stays valid during Write because references are merely
        // noted: no frame is pushed until Write has returned.
        m_recording = &stack.back().Events;
        const ZefResult written = container->Write(this);
        // A failed record does not stop the walk; events it noted before failing are still
        // followed.
        if (ZefFailed(written))
            Fail(written, "an object could not write its record");
        m_recording = nullptr;
    };
    enter(root);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.Next == frame.Events.size()) {
            stack.pop_back();
            continue;
        }
        // The event is moved out and Next advanced before enter runs, because enter can push a
        // frame, reallocate the stack and leave the frame reference dangling.
        CollectEvent event = std::move(frame.Events[frame.Next++]);
        if (event.Object != nullptr)
            enter(event.Object);
        else if (StringIndex(event.Text.c_str()) == UINT32_MAX)
            Fail(E_OUTOFMEMORY, "too many strings for one file");
    }
}

// An override may reorder m_types. Classes that have objects must stay in the list with their
// counts intact, because WriteObject derives the index ranges from it.
ZefResult XBinaryObjectOut::ArrangeTypes()
{
    return S_OK;
}

// A null root is accepted and gives a file with no objects and root index 0. A nested call from an
// object's Write is refused, since the state is no longer idle.
ZefResult XBinaryObjectOut::WriteObject(ZefObjectBase* root)
{
    if (m_state != kIdle)
        return E_FAIL;
    if (m_pStream == nullptr) {
        ZefReportError("XBinaryObjectOut: no stream to write to\n");
        return E_POINTER;
    }
    m_pRoot = root;
    m_types.clear();
    m_typeIndex.clear();
    m_objectIndex.clear();
    m_discovered.clear();
    m_byIndex.clear();
    m_buffer.clear();
    // Without this reset, an earlier graph's failure would be returned for this one and new
    // failures would go unlogged.
    m_result = S_OK;
    m_rootIndex = 0;

    // Collect: every object, class and string of the graph.
    m_state = kCollecting;
    CollectGraph(root);

    m_state = kWriting;
    ZefResult arranged = ArrangeTypes();
    if (ZefFailed(arranged)) {
        m_state = kIdle;
        Fail(arranged, "the graph's classes cannot be stored in this form");
        return m_result;
    }

    // Number the types, then the objects within each type's range.
    m_typeIndex.clear();
    // Rebuilt because ArrangeTypes may have moved entries, which makes the positions noted by
    // Enter stale.
    for (size_t i = 0; i < m_types.size(); ++i)
        m_typeIndex.emplace(m_types[i].Class, i);
    uint32_t running = 1;
    // Each class takes a block of Count indexes: counts 2, 0 and 3 give blocks starting at 1, 3
    // and 3, and running ends at 6, one past the last object.
    for (TypeEntry& t : m_types) {
        t.FirstIndex = t.NextIndex = running;
        running += t.Count;
    }
    // One slot more than there are objects, so an index can be used directly and slot 0 stays
    // null.
    m_byIndex.assign(m_discovered.size() + 1, nullptr);
    for (ZefObjectBase* object : m_discovered) {
        auto type = m_typeIndex.find(object->GetClass());
        if (type == m_typeIndex.end()) {
            m_state = kIdle;
            Fail(E_FAIL, "an object's class has no place in the file");
            return m_result;
        }
        TypeEntry& t = m_types[type->second];
        // Within a class, discovery order is kept. With the blocks above, meeting the first class,
        // the third, then the first again gives 1, 3, 2.
        uint32_t index = t.NextIndex++;
        m_objectIndex[object] = index;
        m_byIndex[index] = object;
    }
    // A root refused by Enter has no entry; operator[] then creates one with value 0, so the
    // header names a null root.
    if (root != nullptr)
        m_rootIndex = m_objectIndex[root];

    // Each step records its first failure (Fail): the answer is m_result.
    (void)WriteHeader();
    (void)WriteTypes();
    (void)WriteGuids();
    (void)WriteSchema();
    (void)WriteStrings();
    // Records carry no index of their own, so their order in this loop is what identifies them.
    // The objects passed AsContainer in Enter, hence no null test.
    for (size_t i = 1; i < m_byIndex.size(); ++i) {
        const ZefResult written = AsContainer(m_byIndex[i])->Write(this);
        if (ZefFailed(written))
            Fail(written, "an object could not write its record");
    }
    (void)Flush();

    m_state = kIdle;
    m_pRoot = nullptr;
    m_discovered.clear();
    m_objectIndex.clear();
    return m_result;
}

// ---------------------------------------------------------------------------------------------
// Chunks

ZefResult XBinaryObjectOut::WriteHeader()
{
    // Bytes not stored below stay zero: 8 to 23 and 36 to 63.
    uint8_t header[kZefObjectFileHeaderSize] = {};
    std::memcpy(header, "MOIK", 4);
    ZefStoreLe32(header + 4, kZefObjectFileVersion);
    ZefStoreLe32(header + 24, uint32_t(m_types.size()));
    // Slot 0 of m_byIndex is no object and is left out of the count.
    ZefStoreLe32(header + 28, uint32_t(m_byIndex.size() - 1));
    ZefStoreLe32(header + 32, m_rootIndex);
    Emit(header, sizeof header);
    return S_OK;
}

// Index ranges are not stored: adding up the counts in record order, starting from 1, gives them
// back.
ZefResult XBinaryObjectOut::WriteTypes()
{
    for (const TypeEntry& t : m_types) {
        uint8_t record[kZefObjectFileTypeRecordSize] = {};
        std::memcpy(record, "TYPE", 4);
        const ZefClassInfo* info = t.Class->GetClassInfo();
        record[4] = info != nullptr ? info->LayoutVersion : 0;
        ZefStoreLe32(record + 8, t.Count);
        // A class without a GUID leaves bytes 16 to 31 zero.
        if (const ZefGuid* guid = t.Class->GetGuid())
            ZefStoreGuid(record + 16, *guid);
        const char* name = t.Class->GetName();
        // At most 31 bytes are copied, so the zeroed 32-byte field keeps a terminating zero; a
        // longer name is cut.
        std::memcpy(record + 32, name, strnlen(name, kZefObjectFileTypeNameSize - 1));
        Emit(record, sizeof record);
    }
    return S_OK;
}

ZefResult XBinaryObjectOut::WriteGuids()
{
    // Nothing but the tag is set. GUID values go directly into the records, through
    // WriteGuidArray.
    uint8_t header[kZefObjectFileGuidHeaderSize] = {};
    std::memcpy(header, "GUID", 4);
    Emit(header, sizeof header);
    return S_OK;
}

ZefResult XBinaryObjectOut::WriteSchema()
{
    uint8_t header[kZefObjectFileSchemaHeaderSize] = {};
    std::memcpy(header, "SCHM", 4);
    ZefStoreLe16(header + 4, 1);
    Emit(header, sizeof header);
    return S_OK;
}

// If index 1 holds "pear" and index 2 "fig", sorted lists 2 before 1; with no text between them,
// the offset of "pear" is that of "fig" plus 4.
uint64_t XBinaryObjectOut::LayOutStrings(std::vector<uint32_t>* sorted, std::vector<uint32_t>* offsets) const
{
    sorted->resize(m_strings.size());
    for (uint32_t i = 0; i < sorted->size(); ++i)
        (*sorted)[i] = i;
    // The texts are unique, so no two compare equal and the order cannot depend on how std::sort
    // treats ties.
    std::sort(sorted->begin(), sorted->end(),
              [this](uint32_t a, uint32_t b) { return std::strcmp(m_strings[a].c_str(), m_strings[b].c_str()) < 0; });
    offsets->assign(m_strings.size(), 0);
    // Summed in 64 bits because the offsets are cut to 32: WriteStrings rejects a total above
    // 0xFFFFFFFF, so no wrapped offset is stored.
    uint64_t size = 0;
    for (uint32_t index : *sorted) {
        (*offsets)[index] = uint32_t(size);
        size += m_strings[index].size() + 1;
    }
    return size;
}

// Needs the very order that produced the offsets, or they would point into the wrong texts.
void XBinaryObjectOut::EmitStrings(const std::vector<uint32_t>& sorted)
{
    for (uint32_t index : sorted)
        Emit(m_strings[index].c_str(), m_strings[index].size() + 1);
}

ZefResult XBinaryObjectOut::WriteStrings()
{
    std::vector<uint32_t> sorted;
    std::vector<uint32_t> offsets;
    uint64_t size = LayOutStrings(&sorted, &offsets);
    if (size > 0xFFFFFFFFu) {
        Fail(E_OUTOFMEMORY, "the string table is larger than a file can hold");
        return E_OUTOFMEMORY;
    }
    uint8_t header[kZefObjectFileStringHeaderSize];
    std::memcpy(header, "STRS", 4);
    ZefStoreLe32(header + 4, uint32_t(m_strings.size()));
    ZefStoreLe32(header + 8, uint32_t(size));
    Emit(header, sizeof header);
    // Offsets go out by string index but texts in sorted order, so an index in a record leads to
    // its offset and from there to the text.
    for (uint32_t offset : offsets)
        EmitLe32(offset);
    EmitStrings(sorted);
    return S_OK;
}

ZefResult XBinaryObjectOut::WriteExtraChunk()
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// Values

ZefResult XBinaryObjectOut::BeginAttributes(const char*)
{
    // Attribute brackets leave no bytes, and names never reach the file, so values are identified
    // by their order in the record.
    return m_state == kIdle ? E_FAIL : S_OK;
}

ZefResult XBinaryObjectOut::EndAttributes(const char*)
{
    return m_state == kIdle ? E_FAIL : S_OK;
}

ZefResult XBinaryObjectOut::WriteReference(ZefObjectBase* object, const char*)
{
    switch (m_state) {
    case kIdle:
        return WriteObject(object);
    case kCollecting:
        // Null needs no walk. A repeated reference is noted again and dropped later by Enter.
        if (object != nullptr && m_recording != nullptr)
            m_recording->push_back({std::string(), object});
        return S_OK;
    case kWriting: {
        if (object == nullptr) {
            EmitByte(0);
            return m_result;
        }
        auto it = m_objectIndex.find(object);
        if (it == m_objectIndex.end()) {
            // The object's record named a different object in the second pass.
            Fail(E_FAIL, "a record referenced an object that was not collected");
            EmitByte(0);
            return E_FAIL;
        }
        EmitLeb128(it->second);
        return m_result;
    }
    }
    return E_FAIL;
}

ZefResult XBinaryObjectOut::WriteReferenceArray(ZefObjectBase* const* objects, uint32_t count, const char* name)
{
    // Without this check, each element would reach WriteReference on an idle writer and start a
    // file of its own.
    if (m_state == kIdle)
        return E_FAIL;
    if (objects == nullptr && count != 0)
        return E_POINTER;
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        // Continues after a failure, so the remaining elements still get their place in the
        // record. The element count is not written; a record of varying length can supply it with
        // WriteCount.
        ZefResult r = WriteReference(objects[i], name);
        if (ZefFailed(r) && ZefSucceeded(result))
            result = r;
    }
    return result;
}

ZefResult XBinaryObjectOut::WriteGuidArray(const ZefGuid* guids, uint32_t count, const char*)
{
    if (m_state == kIdle)
        return E_FAIL;
    if (guids == nullptr && count != 0)
        return E_POINTER;
    // GUIDs add nothing to the tables, so collecting only checks the arguments.
    if (m_state == kCollecting)
        return S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b[16];
        ZefStoreGuid(b, guids[i]);
        Emit(b, 16);
    }
    return m_result;
}

// The default flag is ignored, here and in the other single-value methods: a default value is
// written like any other.
ZefResult XBinaryObjectOut::WriteGuid(const ZefGuid* guid, const char* name, bool)
{
    if (guid == nullptr)
        return E_POINTER;
    return WriteGuidArray(guid, 1, name);
}

ZefResult XBinaryObjectOut::WriteStringArray(const XString* strings, uint32_t count, const char* name)
{
    if (m_state == kIdle)
        return E_FAIL;
    if (strings == nullptr && count != 0)
        return E_POINTER;
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = WriteString(&strings[i], name, false);
        if (ZefFailed(r) && ZefSucceeded(result))
            result = r;
    }
    return result;
}

ZefResult XBinaryObjectOut::WriteString(const XString* string, const char*, bool)
{
    if (m_state == kIdle)
        return E_FAIL;
    if (string == nullptr)
        return E_POINTER;
    const char* text = string->GetText();
    if (m_state == kCollecting) {
        if (m_recording != nullptr)
            m_recording->push_back({std::string(text), nullptr});
        return S_OK;
    }
    auto it = m_stringIndex.find(text);
    if (it == m_stringIndex.end()) {
        // The string table has been written already; a new text cannot be added any more.
        Fail(E_FAIL, "a record wrote a string that was not collected");
        EmitByte(0);
        return E_FAIL;
    }
    EmitLeb128(it->second);
    return m_result;
}

// Common path of the fixed-size values. size is the bytes per element and may be at most 8, the
// length of the swap buffer; no count or padding is written.
ZefResult XBinaryObjectOut::WriteNumbers(const void* values, uint32_t count, uint32_t size)
{
    if (m_state == kIdle)
        return E_FAIL;
    if (values == nullptr && count != 0)
        return E_POINTER;
    if (m_state == kCollecting)
        return S_OK;
    if (kZefHostIsLittleEndian || size == 1) {
        // Widened before multiplying: 0x20000000 elements of 8 bytes would wrap to 0 in 32 bits.
        Emit(values, size_t(count) * size);
        return m_result;
    }
    // Other hosts: element by element in file order.
    const uint8_t* p = static_cast<const uint8_t*>(values);
    for (uint32_t i = 0; i < count; ++i, p += size) {
        uint8_t b[8];
        // The swap works on a copy because the caller's values must stay unchanged.
        std::memcpy(b, p, size);
        ZefSwapToLittleEndian(b, 1, size);
        Emit(b, size);
    }
    return m_result;
}

ZefResult XBinaryObjectOut::WriteFloat64Array(const double* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 8);
}
ZefResult XBinaryObjectOut::WriteFloat64(double value, const char*, bool)
{
    // Passing the parameter's address is fine, since Emit copies a block this small into the
    // buffer before returning.
    return WriteNumbers(&value, 1, 8);
}
ZefResult XBinaryObjectOut::WriteFloat32Array(const float* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 4);
}
ZefResult XBinaryObjectOut::WriteFloat32(float value, const char*, bool)
{
    return WriteNumbers(&value, 1, 4);
}
ZefResult XBinaryObjectOut::WriteUint64Array(const uint64_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 8);
}
ZefResult XBinaryObjectOut::WriteInt64Array(const int64_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 8);
}
ZefResult XBinaryObjectOut::WriteUint64(uint64_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 8);
}
ZefResult XBinaryObjectOut::WriteInt64(int64_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 8);
}
ZefResult XBinaryObjectOut::WriteUint32Array(const uint32_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 4);
}
ZefResult XBinaryObjectOut::WriteInt32Array(const int32_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 4);
}
ZefResult XBinaryObjectOut::WriteUint32(uint32_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 4);
}
ZefResult XBinaryObjectOut::WriteInt32(int32_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 4);
}
ZefResult XBinaryObjectOut::WriteUint16Array(const uint16_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 2);
}
ZefResult XBinaryObjectOut::WriteInt16Array(const int16_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 2);
}
ZefResult XBinaryObjectOut::WriteUint16(uint16_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 2);
}
ZefResult XBinaryObjectOut::WriteInt16(int16_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 2);
}
ZefResult XBinaryObjectOut::WriteUint8Array(const uint8_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 1);
}
ZefResult XBinaryObjectOut::WriteInt8Array(const int8_t* values, uint32_t count, const char*)
{
    return WriteNumbers(values, count, 1);
}
ZefResult XBinaryObjectOut::WriteUint8(uint8_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 1);
}
ZefResult XBinaryObjectOut::WriteInt8(int8_t value, const char*, bool)
{
    return WriteNumbers(&value, 1, 1);
}
ZefResult XBinaryObjectOut::WriteBooleanArray(const uint8_t* values, uint32_t count, const char*)
{
    // As stored in memory: a 2 stays 2 (the reader normalises).
    return WriteNumbers(values, count, 1);
}
ZefResult XBinaryObjectOut::WriteBoolean(bool value, const char*, bool)
{
    // Fixes the stored form at one byte, 1 or 0, whatever size the compiler gives bool.
    uint8_t b = value ? 1 : 0;
    return WriteNumbers(&b, 1, 1);
}
ZefResult XBinaryObjectOut::WriteEnum(uint32_t value, const char* const*, const char*, bool)
{
    // Only the number is stored and the name table is ignored, so renumbering an enum changes what
    // existing files mean.
    return WriteNumbers(&value, 1, 4);
}
ZefResult XBinaryObjectOut::WriteEnumArray(const uint32_t* values, uint32_t count, const char* const*, const char*)
{
    return WriteNumbers(values, count, 4);
}
ZefResult XBinaryObjectOut::WriteBinary(const void* data, uint32_t byteCount, const char*)
{
    // With size 1 the bytes pass unchanged on any host. The byte count is not stored.
    return WriteNumbers(data, byteCount, 1);
}
ZefResult XBinaryObjectOut::WriteTag(const void* data, uint32_t byteCount, const char*)
{
    return WriteNumbers(data, byteCount, 1);
}
// Takes one byte for counts below 128, where WriteUint32 takes four. Nothing is emitted while
// collecting, but an earlier failure is already returned then.
ZefResult XBinaryObjectOut::WriteCount(uint32_t count, const char*)
{
    if (m_state == kIdle)
        return E_FAIL;
    if (m_state == kWriting)
        EmitLeb128(count);
    return m_result;
}
