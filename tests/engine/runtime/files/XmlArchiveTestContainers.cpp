/*
 * Two container classes for the XML archive tests. One describes its state through a schema, field
 * by field; the other has a schema without fields and moves its state through the stream by hand,
 * so its reading steps must follow its writing steps in order and name. The first can hold
 * references to other containers, and so can form cycles, which the function at the end cuts
 * before the objects are let go.
 */
#include "tests/engine/runtime/files/XmlArchiveTestContainers.h"

#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XmlAllTypes, XContainer, .Schema = true, .Version = 1)
ZEF_IMPLEMENT_CLASS(XmlBlob, XContainer, .Schema = true)

const char* const kXmlModeNames[] = {"kModeStatic", "kModeDynamic", "kModeIgnore", nullptr};

namespace {
const XEnumInfo kModeEnum = {"Mode", 0, kXmlModeNames};
const XContainerRefInfo kAnyContainer = {"XContainer", {nullptr, nullptr}};
} // namespace

// Each of the two raw pointers owns one reference, so code that sets one must hand it a reference
// of its own. XmlUnlinkAll nulls them after releasing, which keeps the release from happening
// twice.
XmlAllTypes::~XmlAllTypes()
{
    if (m_Link != nullptr)
        m_Link->Release();
    if (m_Other != nullptr)
        m_Other->Release();
}

ZefResult XmlAllTypes::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XmlAllTypes, m_Flag, "Flag", XVT_Boolean));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_I8, "I8", XVT_Int8));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_U8, "U8", XVT_Uint8));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_I16, "I16", XVT_Int16));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_U16, "U16", XVT_Uint16));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_I32, "I32", XVT_Int32));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_U32, "U32", XVT_Uint32));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_I64, "I64", XVT_Int64));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_U64, "U64", XVT_Uint64));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_F32, "F32", XVT_Float32));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_F64, "F64", XVT_Float64));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_Text, "Text", XVT_String));
    cls->Add(ZEF_FIELD_EX(XmlAllTypes, m_Mode, "Mode", XVT_Enum, 0, &kModeEnum, nullptr), 0);
    cls->Add(ZEF_FIELD(XmlAllTypes, m_Bits, "Bits", XVT_Bitfield32));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_Pos, "Pos", XVT_Vector3f));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_Colour, "Colour", XVT_Color4ub));
    cls->Add(ZEF_FIELD(XmlAllTypes, m_Matrix, "Matrix", XVT_Matrix4f));
    cls->Add(ZEF_FIELD_EX(XmlAllTypes, m_Link, "Link", XVT_Container, 0, &kAnyContainer, nullptr));
    cls->Add(ZEF_FIELD_EX(XmlAllTypes, m_Other, "Other", XVT_Container, 0, &kAnyContainer, nullptr));
    cls->AddMField(ZEF_MFIELD(XmlAllTypes, m_Values, "Values", XVT_Float32));
    cls->AddMField(ZEF_MFIELD(XmlAllTypes, m_Bytes, "Bytes", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(XmlAllTypes, m_Names, "Names", XVT_String));
    cls->AddMField(ZEF_MFIELD(XmlAllTypes, m_Wide, "Wide", XVT_Int64));
    // The elements are structs of three floats, so they go in as compounds and not through
    // AddMField like the single values around them.
    cls->AddCompoundMField(ZEF_MFIELD(XmlAllTypes, m_Points, "Points", XVT_Vector3f));
    cls->AddMField(ZEF_MFIELD(XmlAllTypes, m_Children, "Children", XVT_Container));
    return cls->FinishSchema();
}

ZefResult XmlBlob::Schema(XContainerClass* cls)
{
    return XContainerClass::SchemaWithoutFields(cls);
}

ZefResult XmlBlob::Write(XObjectOutputStream* stream)
{
    ZefResult r = XContainer::Write(stream);
    if (ZefFailed(r))
        return r;
    ZefKeepFirstFailure(r, stream->WriteGuid(&m_Guid, "Guid", false));
    ZefKeepFirstFailure(r, stream->WriteEnum(m_Mode, kXmlModeNames, "Mode", m_Mode == 0));
    // The count goes ahead of the bytes because Read needs it to size m_Data before it can take
    // the block.
    ZefKeepFirstFailure(r, stream->WriteCount(uint32_t(m_Data.size()), "Block"));
    const ZefResult written = stream->WriteBinary(m_Data.data(), uint32_t(m_Data.size()), "Block");
    return ZefFailed(r) ? r : written;
}

ZefResult XmlBlob::Read(XObjectInputStream* stream)
{
    ZefResult r = XContainer::Read(stream);
    if (ZefFailed(r))
        return r;
    ZefKeepFirstFailure(r, stream->ReadGuid(&m_Guid, "Guid"));
    ZefKeepFirstFailure(r, stream->ReadEnum(&m_Mode, kXmlModeNames, "Mode"));
    uint32_t n = 0;
    // Without a count there is no size for the buffer, so the read ends here, whatever r holds by
    // now.
    if (ZefFailed(stream->ReadCount(&n, "Block")))
        return E_FAIL;
    m_Data.assign(n, 0);
    const ZefResult block = stream->ReadBinary(m_Data.data(), n, "Block");
    // Only S_OK itself marks the block as present. Another success code leaves m_HasBlock false
    // and m_Data as n bytes, and is still passed on to the caller.
    m_HasBlock = block == S_OK;
    return ZefFailed(r) ? r : block;
}

void XmlUnlinkAll(XContainer* const* objects, uint32_t count)
{
    // Held meanwhile: cutting one object's links may free another one of the list.
    for (uint32_t i = 0; i < count; ++i)
        objects[i]->AddRef();
    for (uint32_t i = 0; i < count; ++i) {
        // Objects of other classes, such as XmlBlob, have no links to cut and are skipped.
        auto* o = dynamic_cast<XmlAllTypes*>(objects[i]);
        if (o == nullptr)
            continue;
        if (o->m_Link != nullptr)
            o->m_Link->Release();
        if (o->m_Other != nullptr)
            o->m_Other->Release();
        // Nulled because the destructor would otherwise release the same references again.
        o->m_Link = nullptr;
        o->m_Other = nullptr;
        (void)o->m_Children.Remove(0, o->m_Children.GetCount()); // emptying an array cannot fail
    }
    for (uint32_t i = 0; i < count; ++i)
        objects[i]->Release();
}
