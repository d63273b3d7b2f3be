#pragma once
// XXmlObjectIn: reads an XML archive written by XXmlObjectOut back into live objects.
//
// The text is parsed once with expat: the parse creates one object per object element (the
// element name is the class), learns its id and records the object's elements (see
// ZefXmlObjectRecord); once the whole document has parsed, every object made, each object reads
// its fields from the record in document order, so a link may name an object further on. Fields
// are found by name, so archives survive reordered, added and removed fields;
// scalar values may also be attributes of the object element. The read listener hears of
// fields an object did not read and of reads the archive could not answer. Fix-ups that
// objects register while reading run after the whole graph is read, as with the binary file.
//
// Field texts are read as written: numbers whose whole text (blanks around it aside) is a number
// the field holds, booleans and enumerators by their exact names. A text that is no such value,
// a link to an id no object has (read as a null reference) and an object that refuses what it
// read are reported (one log line each, and to the read listener): the field keeps the value it
// had, reading goes on, and the read answers S_FALSE instead of S_OK, so a partial archive never
// passes for a whole one.
//
// The archive is outside data: a document that is not well-formed or has a document type,
// names a class that is not a registered container class, repeats an id, or holds a GUID or
// base64 block that does not parse is refused with E_FAIL and one error report; the objects
// made for it are let go again. So is an archive with more object elements than one file may
// make (ZefObjectFileLimits.h).
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/files/XObjectFixupList.h"
#include "engine/runtime/files/ZefObjectFileLimits.h"
#include "engine/runtime/files/ZefXmlObjectRecord.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class XContainer;
class XStream;

class XXmlObjectIn : public ZefObjectBase, public XObjectInputStream
{
    ZEF_DECLARE_CLASS(XXmlObjectIn, ZefNoParent, "{01DEF8F6-037B-4028-8DCD-1525D8E6ABFD}")
    ZEF_DECLARE_INTERFACES()

public:
    // A new reader (count 0); the class resolver is the core's class registry.
    static XXmlObjectIn* Create();

    XXmlObjectIn();
    ~XXmlObjectIn() override;

    ZefResult SetStream(XStream* stream) override;
    ZefResult BeginAttributes(const char* name) override;
    ZefResult EndAttributes(const char* name) override;
    // E_NOTIMPL.
    ZefResult ReadReferenceAs(void** out, const ZefGuid& iid, const char* name) override;
    // While idle: reads the whole archive and answers its first object; S_FALSE when some value
    // of it could not be read as written.
    ZefResult ReadReference(ZefObjectBase** slot, const char* name) override;
    ZefResult ReadReferenceArray(ZefObjectBase** slots, uint32_t count, const char* name) override;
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
    // Always S_OK: the archive stores no tags.
    ZefResult ExpectTag(const void* data, uint32_t byteCount, const char* name) override;
    // Child elements of the name still unread; a byte block counts its bytes.
    ZefResult ReadCount(uint32_t* out, const char* name) override;
    ZefResult SetReadListener(XObjectReadListener* listener) override;
    ZefResult SetClassResolver(ZefClassRegistry* resolver) override;
    bool IsTextArchive() override { return true; }
    // The class's current layout version (the archive stores none).
    uint8_t GetStoredLayoutVersion(ZefClass* cls) override;

    // What the optional archive header named; recorded, not used.
    struct HeaderClass
    {
        std::string Unit;
        std::string Name;
        std::string InstanceCount;
        std::string BaseId;
    };
    const std::vector<HeaderClass>& GetHeaderClasses() const { return m_headerClasses; }
    // Objects of the last archive read, in document order (none after a refused one).
    uint32_t GetObjectCount() const { return uint32_t(m_objects.size() - 1); }
    XContainer* GetObject(uint32_t index) const;

    // Parser callbacks (expat's C interface); not for other callers.
    void OnStartElement(const char* name, const char** attributes);
    void OnEndElement(const char* name);
    void OnCharacterData(const char* text, int length);
    void OnDoctype();

private:
    enum ParseState : uint8_t
    {
        kExpectArchive = 3,
        kInArchive = 4,
        kInHeader = 5,
        kInUnit = 6,
        kInObjects = 7,
        kInObject = 8,
        kInField = 9,
        kDone = 10,
        kError = 11,
    };
    // A list emptied for each object element whose entries keep their buffers, so the values of
    // the next object reuse them instead of allocating again.
    template <class T> class ReusedList
    {
    public:
        T& Add()
        {
            if (m_count == m_items.size())
                m_items.emplace_back();
            return m_items[m_count++];
        }
        void clear() { m_count = 0; }
        size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        T* data() { return m_items.data(); }
        T* begin() { return m_items.data(); }
        T* end() { return m_items.data() + m_count; }
        const T* begin() const { return m_items.data(); }
        const T* end() const { return m_items.data() + m_count; }
        T& operator[](size_t i) { return m_items[i]; }
        T& back() { return m_items[m_count - 1]; }

    private:
        std::vector<T> m_items;
        size_t m_count = 0;
    };
    struct Attribute
    {
        std::string Name;
        std::string Value;
        bool Used = false;
    };
    // The children of one name in document order.
    struct NameQueue
    {
        std::vector<uint32_t> Children;
        size_t Next = 0;     // children before it are used
        uint32_t Object = 0; // the object element the entries belong to (older ones are stale)
    };
    struct Child
    {
        std::string Name;
        ReusedList<Attribute> Attributes;
        std::string Text; // all character data, in CDATA sections or not
        std::vector<uint8_t> Bytes;
        NameQueue* Queue = nullptr;
        uint32_t NextAttribute = 0; // where the next look-up among the attributes starts
        bool Decoded = false;       // Bytes hold the decoded block
        bool BadBlock = false;
        bool Used = false;
    };
    // Names looked up by text without making a string of them.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    using NameMap = std::unordered_map<std::string, NameQueue, NameHash, std::equal_to<>>;

    ZefResult ReadArchive(ZefObjectBase** slot);
    // True when the named value of the object is a byte block (see the .cpp for the rule).
    bool IsByteBlock(const char* name, Child& first);
    // Decodes the child's text as a length-prefixed base64 block (once); false when it is none.
    bool DecodeBlock(Child& child);
    // Parses the document, making its objects and recording their elements.
    ZefResult ParseDocument();
    // Lets each object read its fields from the record.
    ZefResult ReadRecordedObjects();
    // The line of the element being handled, while parsing or reading the record.
    unsigned long CurrentLine() const;
    // Stops the parser, if one is running.
    void StopParser();
    void Reset();
    void StartObject(const char* name, const char** attributes);
    void EndObject(const char* name);
    // Files a field element of the object being read, reusing the buffers of an earlier one.
    void AddChild(const char* name, const char** attributes);
    static void SetAttribute(Attribute& attribute, const char* const* nameAndValue);
    // Sets the error state; the first error of a read is reported.
    ZefResult Refuse(const char* what, const char* detail);

    bool Reading() const;
    // The value text of a field, consumed; null when the archive lacks it.
    const std::string* FindValue(const char* name);
    // The object's queue of children of that name; null when it has none.
    NameQueue* FindQueue(const char* name);
    // The first unused attribute of the name, looked for from the hint on (values are mostly read
    // in the order they were written); null when there is none.
    static Attribute* TakeAttribute(ReusedList<Attribute>& attributes, uint32_t* hint, const char* name);
    Child* PeekChild(const char* name);
    Child* TakeChild(const char* name);
    void ReportMissing(const char* name);
    void WarnDanglingLink(const char* field, const std::string& id);
    // A value text the field cannot take as written: logged, told to the listener, and the
    // archive marked as read partly.
    void ReportValueNotRead(const char* field, const std::string& text);
    template <class T, class Parse> ZefResult ReadEach(T* out, uint32_t count, const char* name, Parse parse);
    template <class T> ZefResult ReadIntegers(T* out, uint32_t count, const char* name);

    ZefPtr<XStream> m_stream;
    ZefPtr<ZefClassRegistry> m_resolver;
    // The container classes the resolver named during this read: a bank's many records of one
    // class ask it once.
    std::unordered_map<std::string, ZefClass*, NameHash, std::equal_to<>> m_classes;
    XObjectReadListener* m_listener = nullptr;
    std::vector<XContainer*> m_objects; // held; entry 0 is null
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> m_ids;
    std::vector<HeaderClass> m_headerClasses;
    std::string m_currentUnit;
    XObjectFixupList m_fixups;

    ZefXmlObjectRecord m_record;
    uint64_t m_recordLine = 0; // of the recorded element being handled

    // The object element whose fields are being read.
    XContainer* m_current = nullptr;
    std::string m_currentName;
    ReusedList<Attribute> m_currentAttributes;
    uint32_t m_nextAttribute = 0; // where the next look-up among the object's attributes starts
    ReusedList<Child> m_children;
    // Queues of the children by name. Entries stay from object to object so that their buffers
    // are reused; those of earlier objects are stale (see NameQueue::Object).
    NameMap m_childIndex;
    NameQueue* m_lastQueue = nullptr; // of the last child, which the next one often shares
    size_t m_nextChild = 0;           // the child after the last one taken: usually the next asked for
    int32_t m_group = -1;             // child index of the open group element
    bool m_inGroup = false;           // between BeginAttributes and EndAttributes
    // A group without its element: its components are looked for among the object's own
    // values, and the group counts as missing only when none of them is found.
    std::string m_looseGroup;
    bool m_looseFound = false;
    uint32_t m_objectOrdinal = 0;
    ZefObjectFileBudget m_budget; // what the archive's elements have made so far

    void* m_parser = nullptr;
    int m_pass = 0; // 0 idle, 1 the parse, 2 reading the record, 3 running fix-ups
    uint8_t m_parseState = kExpectArchive;
    bool m_reported = false;
    bool m_partial = false; // some value was not read as written
};
