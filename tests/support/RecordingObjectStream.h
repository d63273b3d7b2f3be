/*
 * Test doubles for the object streams that keep everything in memory. A writer runs against
 * RecordingOutputStream, then its Tape is given to PlaybackInputStream and a reader runs against
 * that. Each write appends one entry through Add; each read goes through Next, which moves on only
 * when operation and name agree. The playback's text flag decides how strict it is: in text mode
 * group markers must be read like any other entry, in binary mode value reads pass over them and
 * an array may be joined from several entries. References are kept as plain pointers, so the
 * objects must outlive both tape and playback.
 */
#pragma once
// A pair of object streams for tests: the output stream records every call on a tape (the
// operation, the field name and the payload) and the input stream plays a tape back, checking
// that each read asks for the operation and name that were written. Calls() lists
// "Operation:Name" in order, so a test can state the exact sequence a writer produced.
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/text/XString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// One recorded write. The operation decides which payload member is filled: Bytes for plain
// values, Strings for texts, Refs for objects; the others stay empty.
struct TapeEntry
{
    std::string Op;
    std::string Name;
    // The number of elements: 1 for a single value, the length in bytes for Binary and Tag, and
    // for Count the written number itself.
    uint32_t Count = 0;
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Strings;
    // Recording takes no reference on these objects, and an entry may be null.
    std::vector<ZefObjectBase*> Refs;
};

class RecordingOutputStream final : public XObjectOutputStream
{
public:
    std::vector<TapeEntry> Tape;

    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const TapeEntry& e : Tape)
            calls.push_back(e.Op + ":" + e.Name);
        return calls;
    }

    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is constant and Release deletes nothing, so whoever declares the stream owns it,
    // and it can live on the stack.
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    ZefResult SetStream(XStream*) override { return S_OK; }
    ZefResult BeginAttributes(const char* name) override { return Add("Begin", name, 0, nullptr, 0); }
    ZefResult EndAttributes(const char* name) override { return Add("End", name, 0, nullptr, 0); }
    ZefResult WriteReference(ZefObjectBase* object, const char* name) override
    {
        // Add has to run first, because it appends the entry that Tape.back() names on the next
        // line.
        EXPECT_EQ(Add("Reference", name, 1, nullptr, 0), S_OK);
        Tape.back().Refs.push_back(object);
        return S_OK;
    }
    ZefResult WriteReferenceArray(ZefObjectBase* const* objects, uint32_t count, const char* name) override
    {
        EXPECT_EQ(Add("ReferenceArray", name, count, nullptr, 0), S_OK);
        Tape.back().Refs.assign(objects, objects + count);
        return S_OK;
    }
    ZefResult WriteGuidArray(const ZefGuid* g, uint32_t count, const char* name) override
    {
        // A GUID takes 16 bytes, so three of them give an entry with Count 3 and 48 bytes.
        return Add("GuidArray", name, count, g, count * 16);
    }
    // The trailing flag is left off the tape here and in the other single writes, so two writes
    // that differ only in it give equal entries.
    ZefResult WriteGuid(const ZefGuid* g, const char* name, bool) override { return Add("Guid", name, 1, g, 16); }
    ZefResult WriteStringArray(const XString* strings, uint32_t count, const char* name) override
    {
        EXPECT_EQ(Add("StringArray", name, count, nullptr, 0), S_OK);
        for (uint32_t i = 0; i < count; ++i)
            Tape.back().Strings.push_back(strings[i].GetText());
        return S_OK;
    }
    ZefResult WriteString(const XString* s, const char* name, bool) override
    {
        EXPECT_EQ(Add("String", name, 1, nullptr, 0), S_OK);
        // The tape keeps its own copy of the text, so the XString may change or go away
        // afterwards.
        Tape.back().Strings.push_back(s->GetText());
        return S_OK;
    }
// Op becomes part of both the method name and the recorded operation: three doubles written
// through WriteFloat64Array give "Float64Array" with Count 3 and 24 bytes, in the machine's own
// byte order.
#define REC_ARRAY(Op, T)                                                                                               \
    ZefResult Write##Op##Array(const T* v, uint32_t count, const char* name) override                                  \
    {                                                                                                                  \
        return Add(#Op "Array", name, count, v, count * sizeof(T));                                                    \
    }
// v is a parameter and gone after the call, which is fine because Add copies its bytes before it
// returns.
#define REC_SINGLE(Op, T)                                                                                              \
    ZefResult Write##Op(T v, const char* name, bool) override                                                          \
    {                                                                                                                  \
        return Add(#Op, name, 1, &v, sizeof(T));                                                                       \
    }
    // These names must stay the same as in the PLAY_SINGLE and PLAY_ARRAY lists below, since
    // playback compares the operation strings. Boolean has only its array form here, because the
    // single form takes a bool and is written out by hand.
    REC_ARRAY(Float64, double)
    REC_SINGLE(Float64, double)
    REC_ARRAY(Float32, float)
    REC_SINGLE(Float32, float)
    REC_ARRAY(Uint64, uint64_t)
    REC_ARRAY(Int64, int64_t)
    REC_SINGLE(Uint64, uint64_t)
    REC_SINGLE(Int64, int64_t)
    REC_ARRAY(Uint32, uint32_t)
    REC_ARRAY(Int32, int32_t)
    REC_SINGLE(Uint32, uint32_t)
    REC_SINGLE(Int32, int32_t)
    REC_ARRAY(Uint16, uint16_t)
    REC_ARRAY(Int16, int16_t)
    REC_SINGLE(Uint16, uint16_t)
    REC_SINGLE(Int16, int16_t)
    REC_ARRAY(Uint8, uint8_t)
    REC_ARRAY(Int8, int8_t)
    REC_SINGLE(Uint8, uint8_t)
    REC_SINGLE(Int8, int8_t)
    REC_ARRAY(Boolean, uint8_t)
#undef REC_ARRAY
#undef REC_SINGLE
    ZefResult WriteBoolean(bool v, const char* name, bool) override
    {
        // Stored as one byte holding 0 or 1, the size ReadBoolean asks for, whatever the size of
        // bool.
        uint8_t b = v ? 1 : 0;
        return Add("Boolean", name, 1, &b, 1);
    }
    ZefResult WriteEnum(uint32_t v, const char* const*, const char* name, bool) override
    {
        // Only the number is recorded; the table of value names is ignored on both sides.
        return Add("Enum", name, 1, &v, 4);
    }
    ZefResult WriteEnumArray(const uint32_t* v, uint32_t count, const char* const*, const char* name) override
    {
        return Add("EnumArray", name, count, v, count * 4);
    }
    ZefResult WriteBinary(const void* data, uint32_t n, const char* name) override
    {
        return Add("Binary", name, n, data, n);
    }
    ZefResult WriteTag(const void* data, uint32_t n, const char* name) override
    {
        return Add("Tag", name, n, data, n);
    }
    ZefResult WriteCount(uint32_t count, const char* name) override
    {
        // The number travels in the entry's Count with no bytes, and ReadCount takes it from
        // there.
        return Add("Count", name, count, nullptr, 0);
    }

private:
    // Every write ends up here. A null name is stored as an empty one, as Next does with the name
    // it is asked for, so unnamed writes and unnamed reads agree.
    ZefResult Add(const char* op, const char* name, uint32_t count, const void* data, size_t bytes)
    {
        TapeEntry e;
        e.Op = op;
        e.Name = name != nullptr ? name : "";
        e.Count = count;
        // With a null source the entry keeps its Count but has no bytes.
        if (data != nullptr && bytes != 0)
            e.Bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        Tape.push_back(std::move(e));
        return S_OK;
    }
};

class PlaybackInputStream final : public XObjectInputStream
{
public:
    // The tape is taken by value, so playing it leaves the recorder's own Tape usable for another
    // playback or for Calls().
    explicit PlaybackInputStream(std::vector<TapeEntry> tape, uint8_t layoutVersion = 0, bool text = false)
        : m_tape(std::move(tape)), m_version(layoutVersion), m_text(text)
    {
    }

    // Every read that asked for something other than what came next on the tape.
    std::vector<std::string> Mismatches;
    // Each request as "Operation:Name", noted before it is compared, so reads that failed are
    // listed too.
    std::vector<std::string> Reads;
    size_t Position() const { return m_pos; }
    bool AtEnd()
    {
        // In binary mode closing markers that no one read must not count as leftovers, so they are
        // passed first, which moves the position. In text mode they stay, and the answer is false.
        SkipGroups();
        return m_pos == m_tape.size();
    }

    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    ZefResult SetStream(XStream*) override { return S_OK; }
    ZefResult BeginAttributes(const char* name) override { return Next("Begin", name) ? S_OK : E_FAIL; }
    ZefResult EndAttributes(const char* name) override { return Next("End", name) ? S_OK : E_FAIL; }
    ZefResult ReadReferenceAs(void** out, const ZefGuid& iid, const char* name) override
    {
        const TapeEntry* e = Next("Reference", name);
        *out = nullptr;
        if (e == nullptr)
            return E_FAIL;
        // A recorded null is a successful read that leaves *out null. Otherwise the object's own
        // QueryInterface decides the result.
        if (e->Refs[0] == nullptr)
            return S_OK;
        return e->Refs[0]->QueryInterface(iid, out);
    }
    // Replaces the reference in the slot by way of Assign, so the slot must hold null or a valid
    // object beforehand. A failed read leaves it alone.
    ZefResult ReadReference(ZefObjectBase** slot, const char* name) override
    {
        const TapeEntry* e = Next("Reference", name);
        if (e == nullptr)
            return E_FAIL;
        Assign(slot, e->Refs[0]);
        return S_OK;
    }
    ZefResult ReadReferenceArray(ZefObjectBase** slots, uint32_t count, const char* name) override
    {
        const TapeEntry* e = Next("ReferenceArray", name);
        if (e == nullptr || e->Count != count)
            return E_FAIL;
        // With null slots the entry is still used up, which lets a reader skip an array.
        for (uint32_t i = 0; slots != nullptr && i < count; ++i)
            Assign(&slots[i], e->Refs[i]);
        return S_OK;
    }
    ZefResult RegisterFixup(void*, XObjectFixupFunction, int32_t) override { return E_NOTIMPL; }
    ZefResult ReadGuid(ZefGuid* out, const char* name) override { return Bytes("Guid", name, out, 16, 1); }
    ZefResult ReadString(XString* out, const char* name) override { return Strings("String", name, out, 1); }
#define PLAY_SINGLE(Op, T)                                                                                             \
    ZefResult Read##Op(T* out, const char* name) override                                                              \
    {                                                                                                                  \
        return Bytes(#Op, name, out, sizeof(T), 1);                                                                    \
    }
// Passes the byte size and the element count on separately: four uint16_t ask for 8 bytes and a
// Count of 4.
#define PLAY_ARRAY(Op, T)                                                                                              \
    ZefResult Read##Op##Array(T* out, uint32_t count, const char* name) override                                       \
    {                                                                                                                  \
        return Bytes(#Op "Array", name, out, sizeof(T) * count, count);                                                \
    }
    PLAY_SINGLE(Float64, double)
    PLAY_SINGLE(Float32, float)
    PLAY_SINGLE(Uint64, uint64_t)
    PLAY_SINGLE(Int64, int64_t)
    PLAY_SINGLE(Uint32, uint32_t)
    PLAY_SINGLE(Int32, int32_t)
    PLAY_SINGLE(Uint16, uint16_t)
    PLAY_SINGLE(Int16, int16_t)
    PLAY_SINGLE(Uint8, uint8_t)
    PLAY_SINGLE(Int8, int8_t)
    ZefResult ReadGuidArray(ZefGuid* out, uint32_t count, const char* name) override
    {
        return Bytes("GuidArray", name, out, 16 * count, count);
    }
    ZefResult ReadStringArray(XString* out, uint32_t count, const char* name) override
    {
        return Strings("StringArray", name, out, count);
    }
    PLAY_ARRAY(Float64, double)
    PLAY_ARRAY(Float32, float)
    PLAY_ARRAY(Uint64, uint64_t)
    PLAY_ARRAY(Int64, int64_t)
    PLAY_ARRAY(Uint32, uint32_t)
    PLAY_ARRAY(Int32, int32_t)
    PLAY_ARRAY(Uint16, uint16_t)
    PLAY_ARRAY(Int16, int16_t)
    PLAY_ARRAY(Uint8, uint8_t)
    PLAY_ARRAY(Int8, int8_t)
    PLAY_ARRAY(Boolean, uint8_t)
#undef PLAY_SINGLE
#undef PLAY_ARRAY
    ZefResult ReadBoolean(bool* out, const char* name) override
    {
        uint8_t b = 0;
        // When the read fails b is still 0, so the caller gets false together with the error.
        ZefResult r = Bytes("Boolean", name, &b, 1, 1);
        *out = b != 0;
        return r;
    }
    ZefResult ReadEnum(uint32_t* out, const char* const*, const char* name) override
    {
        return Bytes("Enum", name, out, 4, 1);
    }
    ZefResult ReadEnumArray(uint32_t* out, uint32_t count, const char* const*, const char* name) override
    {
        return Bytes("EnumArray", name, out, 4 * count, count);
    }
    ZefResult ReadBinary(void* out, uint32_t n, const char* name) override
    {
        return Bytes("Binary", name, out, n, n);
    }
    ZefResult ExpectTag(const void* data, uint32_t n, const char* name) override
    {
        const TapeEntry* e = Next("Tag", name);
        // The sizes are compared first, so memcmp never runs past the recorded bytes.
        if (e == nullptr || e->Bytes.size() != n || std::memcmp(e->Bytes.data(), data, n) != 0)
            return E_FAIL;
        return S_OK;
    }
    ZefResult ReadCount(uint32_t* out, const char* name) override
    {
        const TapeEntry* e = Next("Count", name);
        if (e == nullptr)
            return E_FAIL;
        *out = e->Count;
        return S_OK;
    }
    ZefResult SetReadListener(XObjectReadListener*) override
    {
        // The listener is dropped, so it hears of no read.
        return S_OK;
    }
    ZefResult SetClassResolver(ZefClassRegistry*) override
    {
        return S_OK;
    }
    bool IsTextArchive() override
    {
        return m_text;
    }
    uint8_t GetStoredLayoutVersion(ZefClass*) override
    {
        // Every class gets the one version given to the constructor, which lets a test lead a
        // reader down its path for an older layout.
        return m_version;
    }

private:
    // Finds the entry for one request and steps past it. On a mismatch the position stays on the
    // entry that did not fit, so one wrong read does not use up the entry a later read wants. The
    // returned pointer stays valid because m_tape does not change after construction.
    const TapeEntry* Next(const char* op, const char* name)
    {
        std::string n = name != nullptr ? name : "";
        Reads.push_back(std::string(op) + ":" + n);
        // A reader that asks for a marker itself must find it, so only the other operations pass
        // over markers.
        if (std::string(op) != "Begin" && std::string(op) != "End")
            SkipGroups();
        if (m_pos >= m_tape.size()) {
            Mismatches.push_back(std::string("past end: ") + op + ":" + n);
            return nullptr;
        }
        const TapeEntry& e = m_tape[m_pos];
        if (e.Op != op || e.Name != n) {
            Mismatches.push_back("wanted " + std::string(op) + ":" + n + ", tape has " + e.Op + ":" + e.Name);
            return nullptr;
        }
        ++m_pos;
        return &e;
    }
    // Shared by the reads of plain values. Mismatches hears only of a wrong operation or name; a
    // wrong size or count shows in the result code alone, after the entry has been used up.
    ZefResult Bytes(const char* op, const char* name, void* out, size_t bytes, uint32_t count)
    {
        const TapeEntry* e = Next(op, name);
        if (e == nullptr)
            return E_FAIL;
        // Joining is for arrays that come up short in binary mode; single values and text archives
        // need one entry of the exact size.
        if (!m_text && e->Bytes.size() < bytes && std::strstr(op, "Array") != nullptr) {
            // The binary file holds values only: one array read may span the components that
            // were written one by one (a compound's x, y, z, ...).
            std::vector<uint8_t> joined = e->Bytes;
            // A read of three floats wants 12 bytes, so three Float32Array entries of 4 bytes are
            // joined as 4, 8, 12. Only the first entry's name was compared; those after it need
            // just the same operation.
            while (joined.size() < bytes && m_pos < m_tape.size() && m_tape[m_pos].Op == op) {
                joined.insert(joined.end(), m_tape[m_pos].Bytes.begin(), m_tape[m_pos].Bytes.end());
                ++m_pos;
                SkipGroups();
            }
            // Entries are joined whole: two of 8 bytes for a read of 12 make 16, which fails, as
            // does a tape that runs out early.
            if (joined.size() != bytes)
                return E_FAIL;
            if (out != nullptr)
                std::memcpy(out, joined.data(), bytes);
            return S_OK;
        }
        if (e->Bytes.size() != bytes || e->Count != count)
            return E_FAIL;
        // A null out skips the value but still counts as a good read.
        if (out != nullptr && bytes != 0)
            std::memcpy(out, e->Bytes.data(), bytes);
        return S_OK;
    }
    // Group markers leave nothing in a binary file.
    void SkipGroups()
    {
        while (!m_text && m_pos < m_tape.size() && (m_tape[m_pos].Op == "Begin" || m_tape[m_pos].Op == "End"))
            ++m_pos;
    }
    ZefResult Strings(const char* op, const char* name, XString* out, uint32_t count)
    {
        const TapeEntry* e = Next(op, name);
        if (e == nullptr || e->Strings.size() != count)
            return E_FAIL;
        // The count was checked against the recorded strings above, so the index stays in range; a
        // null out skips them.
        for (uint32_t i = 0; out != nullptr && i < count; ++i)
            out[i] = e->Strings[i].c_str();
        return S_OK;
    }
    static void Assign(ZefObjectBase** slot, ZefObjectBase* object)
    {
        // The new reference is taken before the old one is released. If the slot already holds
        // this object by its last reference, the other order would destroy it before it is stored.
        if (object != nullptr)
            object->AddRef();
        ZefObjectBase* old = *slot;
        *slot = object;
        if (old != nullptr)
            old->Release();
    }

    std::vector<TapeEntry> m_tape;
    // Index of the next unread entry; it equals the tape's size once everything is read.
    size_t m_pos = 0;
    uint8_t m_version;
    bool m_text;
};
