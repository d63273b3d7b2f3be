/*
 * Describes XDataBank to the container class system as a section byte followed by eight lists of
 * value records. The macro turns a member, its field name and a record info row into an array
 * field descriptor, and Schema adds these one by one before FinishSchema closes the class.
 */
#include "engine/kernel/dataresources/XDataBank.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDataBank, XContainer, .Schema = true)

namespace {
const XContainerRefInfo kIntRecords = {"XIntResourceDetails", {nullptr, nullptr}};
const XContainerRefInfo kUintRecords = {"XUintResourceDetails", {nullptr, nullptr}};
const XContainerRefInfo kStringRecords = {"XStringResourceDetails", {nullptr, nullptr}};
const XContainerRefInfo kFloatRecords = {"XFloatResourceDetails", {nullptr, nullptr}};
const XContainerRefInfo kVectorRecords = {"XVectorResourceDetails", {nullptr, nullptr}};
const XContainerRefInfo kContainerRecords = {"XContainerResourceDetails", {nullptr, nullptr}};
const XContainerRefInfo kColorRecords = {"XColorResourceDetails", {nullptr, nullptr}};
} // namespace

// The info argument must be a named object, because the descriptor stores its address. The
// member's offset and the array flag go together into one field word.
#define ZEF_BANK_LIST(member, name, info)                                                                              \
    XFieldDescriptor                                                                                                   \
    {                                                                                                                  \
        name, ZefFieldWord(ZEF_FIELD_OFFSET(XDataBank, member), kFieldArray), &XVT_Container, &info, nullptr           \
    }

ZefResult XDataBank::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XDataBank, m_Section, "Section", XVT_Uint8), 0);
    cls->AddMField(ZEF_BANK_LIST(m_IntResources, "IntResources", kIntRecords));
    cls->AddMField(ZEF_BANK_LIST(m_UintResources, "UintResources", kUintRecords));
    cls->AddMField(ZEF_BANK_LIST(m_StringResources, "StringResources", kStringRecords));
    cls->AddMField(ZEF_BANK_LIST(m_FloatResources, "FloatResources", kFloatRecords));
    cls->AddMField(ZEF_BANK_LIST(m_VectorResources, "VectorResources", kVectorRecords));
    cls->AddMField(ZEF_BANK_LIST(m_ContainerResources, "ContainerResources", kContainerRecords));
    // String tables travel in container records, so this list shares its info row and element type
    // with ContainerResources; the member and the field name alone tell the two apart.
    cls->AddMField(ZEF_BANK_LIST(m_StringTableResources, "StringTableResources", kContainerRecords));
    cls->AddMField(ZEF_BANK_LIST(m_ColorResources, "ColorResources", kColorRecords));
    return cls->FinishSchema();
}
