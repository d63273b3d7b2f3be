/*
 * Builds the schemas of the record classes that the container tests share. Each Schema adds its
 * fields in turn, and that order fixes both their indices and their place in a stored record, so
 * reordering lines here changes the lists the tests expect. The defaults passed to Add repeat the
 * member initialisers of the classes, and the two must agree for a newly made object to count as
 * holding its defaults.
 */
#include "tests/engine/runtime/described/TestContainers.h"
#include "tests/engine/runtime/object/ReleaseServicesAtExit.h"

#include "engine/runtime/described/XValueType.h"

int TestProbe::sDestroyed = 0;

ZEF_IMPLEMENT_CLASS(TestProbe, ZefNoParent)
ZEF_IMPLEMENT_CLASS(TestRecord, XContainer, .Schema = true, .Version = 2)
ZEF_IMPLEMENT_CLASS(TestDerivedRecord, TestRecord, .Schema = true)
ZEF_IMPLEMENT_CLASS(TestShadowRecord, TestRecord, .Schema = true)
ZEF_IMPLEMENT_CLASS(TestEmptyRecord, XContainer)

const char* const kTestModeNames[] = {"kModeStatic", "kModeDynamic", "kModeIgnore", nullptr};

namespace {
const XEnumInfo kModeEnum = {"Mode", 0, kTestModeNames};
const XFieldVersionEntry kFromVersion2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldMetadata kAddedMeta[] = {
    {"Description", "appeared in layout 2"}, {"Schema", kFromVersion2}, {nullptr, nullptr}};
// The same version entry as for "Added", filed under "Obsolete": layout 1 still stores the field,
// layout 2 no longer does.
const XFieldMetadata kDroppedMeta[] = {{"Obsolete", kFromVersion2}, {nullptr, nullptr}};
const XContainerRefInfo kLinkClass = {"TestRecord", {nullptr, nullptr}};
} // namespace

ZefResult TestRecord::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(TestRecord, m_Count, "Count", XVT_Uint32), 7);
    cls->Add(ZEF_FIELD(TestRecord, m_Name, "Name", XVT_String))->SetDefaultText("none");
    cls->Add(ZEF_FIELD_EX(TestRecord, m_Mode, "Mode", XVT_Enum, 0, &kModeEnum, nullptr), 0);
    cls->Add(ZEF_FIELD(TestRecord, m_Scale, "Scale", XVT_Float32), 1.0f);
    cls->Add(ZEF_FIELD(TestRecord, m_Visible, "Visible", XVT_Boolean), true);
    cls->Add(ZEF_FIELD(TestRecord, m_Pos, "Pos", XVT_Vector3f));
    cls->Add(ZEF_FIELD_EX(TestRecord, m_Link, "Link", XVT_Container, 0, &kLinkClass, nullptr));
    cls->Add(ZEF_TRANSIENT_FIELD(TestRecord, m_Temp, "Temp", XVT_Uint32));
    // No member stands behind this field. It still takes index 8, and it lets a layout-1 record's
    // 16-bit value be read past.
    cls->Add(ZEF_OBSOLETE_FIELD("Dropped", XVT_Uint16, nullptr, kDroppedMeta));
    cls->Add(ZEF_FIELD_EX(TestRecord, m_Added, "Added", XVT_Uint32, 0, nullptr, kAddedMeta), 5);
    cls->Add(ZEF_FIELD(TestRecord, m_Colour, "Colour", XVT_Color4ub));
    return cls->FinishSchema();
}

ZefResult TestShadowRecord::Schema(XContainerClass* cls)
{
    // The name repeats an inherited one, so FindField("Count") gives TestRecord's field, while
    // this one sits at index 11.
    cls->Add(ZEF_FIELD(TestShadowRecord, m_ShadowCount, "Count", XVT_Uint32));
    return cls->FinishSchema();
}

ZefResult TestDerivedRecord::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(TestDerivedRecord, m_Extra, "Extra", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Values, "Values", XVT_Float32));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Bytes, "Bytes", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Children, "Children", XVT_Container));
    cls->AddMField(ZEF_MFIELD(TestDerivedRecord, m_Names, "Names", XVT_String));
    return cls->FinishSchema();
}
