#include "tests/engine/runtime/described/TestContainers.h"
#include "tests/engine/runtime/object/ReleaseServicesAtExit.h"

#include "engine/runtime/described/XValueType.h"

int TestProbe::sDestroyed = 0;

ZEF_IMPLEMENT_CLASS(TestProbe, ZefNoParent)
ZEF_IMPLEMENT_CLASS(TestRecord, XContainer, .Initialise = &TestRecord::Schema, .Version = 2)
ZEF_IMPLEMENT_CLASS(TestDerivedRecord, TestRecord, .Initialise = &TestDerivedRecord::Schema)
ZEF_IMPLEMENT_CLASS(TestEmptyRecord, XContainer)

const char* const kTestModeNames[] = {"kModeStatic", "kModeDynamic", "kModeIgnore", nullptr};

namespace {
const XEnumInfo kModeEnum = {"Mode", 0, kTestModeNames};
const XFieldVersionEntry kFromVersion2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldMetadata kAddedMeta[] = {
    {"Description", "appeared in layout 2"}, {"Schema", kFromVersion2}, {nullptr, nullptr}};
const XFieldMetadata kDroppedMeta[] = {{"Obsolete", kFromVersion2}, {nullptr, nullptr}};
const XContainerRefInfo kLinkClass = {"TestRecord", {nullptr, nullptr}};
} // namespace

ZefResult TestRecord::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(TestRecord, m_Count, "Count", XVT_Uint32), 7);
    cls->AddStringField(ZEF_FIELD(TestRecord, m_Name, "Name", XVT_String))->SetDefaultText("none");
    cls->AddEnumField(ZEF_FIELD_EX(TestRecord, m_Mode, "Mode", XVT_Enum, 0, &kModeEnum, nullptr), 0);
    cls->AddFloat32Field(ZEF_FIELD(TestRecord, m_Scale, "Scale", XVT_Float32), 1.0f);
    cls->AddBooleanField(ZEF_FIELD(TestRecord, m_Visible, "Visible", XVT_Boolean), true);
    cls->AddVector3fField(ZEF_FIELD(TestRecord, m_Pos, "Pos", XVT_Vector3f));
    cls->AddContainerField(ZEF_FIELD_EX(TestRecord, m_Link, "Link", XVT_Container, 0, &kLinkClass, nullptr));
    cls->AddUint32Field(ZEF_TRANSIENT_FIELD(TestRecord, m_Temp, "Temp", XVT_Uint32));
    cls->AddUint16Field(ZEF_OBSOLETE_FIELD("Dropped", XVT_Uint16, nullptr, kDroppedMeta));
    cls->AddUint32Field(ZEF_FIELD_EX(TestRecord, m_Added, "Added", XVT_Uint32, 0, nullptr, kAddedMeta), 5);
    cls->AddColor4ubField(ZEF_FIELD(TestRecord, m_Colour, "Colour", XVT_Color4ub));
    return cls->FinishSchema();
}

ZefResult TestDerivedRecord::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint8Field(ZEF_FIELD(TestDerivedRecord, m_Extra, "Extra", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Values, "Values", XVT_Float32));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Bytes, "Bytes", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Children, "Children", XVT_Container));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Names, "Names", XVT_String));
    return cls->FinishSchema();
}
