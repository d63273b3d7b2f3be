#pragma once
// XXmlObjectOut: writes an object graph as an XML archive.
//
//   <?xml version='1.0' ?>
//   <zefArchive>
//     <zefObjects>
//       <XFoo id='id-0'>
//         <Count>7</Count>
//         <Pos x='1' y='2' z='3' />
//         <Link href='id-1'/>
//       </XFoo>
//       ...
//
// One element per object, named after its class, in the order the objects were first reached
// from the root (the root first); one line per field value; references as "href" links to ids;
// byte blocks as base64 text in CDATA. The first WriteReference (the root) writes the whole
// archive in two passes: collect the objects, then write them. One writer writes one archive.
//
// Floats are written with enough digits to read back to the same bits. Texts are escaped; a
// string XML cannot carry (control characters, broken UTF-8) fails the write instead of
// producing an archive nobody can read back.
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class XStream;

// Supplies the id of an object (the data banks give resource names). Failure or an empty text
// lets the writer make one up.
class XXmlIdProvider
{
public:
    virtual ZefResult GetId(XString* id, ZefObjectBase* object) = 0;

protected:
    ~XXmlIdProvider() = default;
};

// Supplies a tag per collected object while the "XXml.TaggingEnabled" setting is on; a tag
// becomes the object's id unless another object already has it.
class XXmlTagProvider
{
public:
    virtual ZefResult GetTag(XString* tag, ZefObjectBase* object) = 0;

protected:
    ~XXmlTagProvider() = default;
};

class XXmlObjectOut : public ZefObjectBase, public XObjectOutputStream
{
    ZEF_DECLARE_CLASS(XXmlObjectOut, ZefNoParent, "{40A0EB04-ED00-49B3-B998-7242BE6DD65A}")
    ZEF_DECLARE_INTERFACES()

public:
    // A new writer (count 0) with skip-defaults on.
    static XXmlObjectOut* Create();

    XXmlObjectOut();
    ~XXmlObjectOut() override;

    ZefResult SetStream(XStream* stream) override;
    ZefResult BeginAttributes(const char* name) override;
    ZefResult EndAttributes(const char* name) override;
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

    // Values flagged as defaults are left out (S_FALSE) while on; on when made.
    virtual ZefResult SetSkipDefaults(bool on);

    // Not held: the provider must outlive the write.
    void SetIdProvider(XXmlIdProvider* provider) { m_idProvider = provider; }
    void SetTagProvider(XXmlTagProvider* provider) { m_tagProvider = provider; }
    bool GetSkipDefaults() const { return m_skipDefaults; }
    // Objects of a class collected for the archive.
    uint32_t GetClassCount(ZefClass* cls) const;

private:
    enum class State : uint8_t
    {
        Idle,
        Collecting,
        Writing,
        Finished,
    };
    struct Record
    {
        ZefObjectBase* Object; // held
        std::string Name;      // field under which it was first reached
        std::string Id;
    };
    struct Reached
    {
        ZefObjectBase* Object;
        std::string Name;
    };

    ZefResult WriteArchive(ZefObjectBase* root, const char* name);
    ZefResult Collect(ZefObjectBase* root, const char* name);
    ZefResult AddRecord(ZefObjectBase* object, const char* name);
    ZefResult GatherReferences(ZefObjectBase* object, std::vector<Reached>* out);
    void AssignIds();
    std::string NextGeneratedId();

    // Whether a value write goes ahead; otherwise *result holds the answer.
    bool Admit(const char* name, bool isDefault, ZefResult* result);
    ZefResult WriteValueText(const char* name, const char* text, size_t length, bool isDefault);
    template <class T, class F> ZefResult WriteEach(const T* values, uint32_t count, const char* name, F write);
    ZefResult Fail(ZefResult status, const char* what, const char* name);

    void Put(const char* text, size_t length);
    void Put(const char* text);
    void PutEscaped(const char* text, size_t length, bool attribute);
    void Flush();

    ZefPtr<XStream> m_stream;
    State m_state = State::Idle;
    bool m_attributeMode = false;
    bool m_skipDefaults = true;
    XXmlIdProvider* m_idProvider = nullptr;
    XXmlTagProvider* m_tagProvider = nullptr;
    int32_t m_idCounter = 0;
    ZefResult m_status = S_OK; // first failure of the archive
    std::vector<Record> m_records;
    std::unordered_map<ZefObjectBase*, uint32_t> m_table;
    std::unordered_map<ZefClass*, uint32_t> m_classCounts;
    std::unordered_set<std::string> m_idsInUse;
    std::vector<Reached>* m_gather = nullptr; // references met while collecting one object
    std::string m_out;
};

// Tagging switch of the XML unit (the "XXml.TaggingEnabled" setting, read at start-up).
bool ZefXmlTaggingEnabled();
void ZefSetXmlTaggingEnabled(bool on);
