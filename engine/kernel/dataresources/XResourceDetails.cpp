/*
 * Registers the resource record classes and describes the fields of each one to the container
 * system. Every Schema adds just the fields its own class declares, then returns the result of
 * FinishSchema; Name and Flags are added once, by the base class. The container record is the only
 * one here with code beyond its schema, because its value is a counted reference that has to be
 * exchanged and finally released.
 */
#include "engine/kernel/dataresources/XResourceDetails.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefPtr.h"

ZEF_IMPLEMENT_CLASS(XResourceDetails, XContainer, .Schema = true)
ZEF_IMPLEMENT_CLASS(XIntResourceDetails, XResourceDetails, .Schema = true)
ZEF_IMPLEMENT_CLASS(XUintResourceDetails, XResourceDetails, .Schema = true)
ZEF_IMPLEMENT_CLASS(XStringResourceDetails, XResourceDetails, .Schema = true)
ZEF_IMPLEMENT_CLASS(XFloatResourceDetails, XResourceDetails, .Schema = true)
ZEF_IMPLEMENT_CLASS(XVectorResourceDetails, XResourceDetails, .Schema = true)
ZEF_IMPLEMENT_CLASS(XContainerResourceDetails, XResourceDetails, .Schema = true)
ZEF_IMPLEMENT_CLASS(XColorResourceDetails, XResourceDetails, .Schema = true)

ZefResult XResourceDetails::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XResourceDetails, m_Name, "Name", XVT_String));
    // The trailing 0 equals the member's initial value in the header, as in the other scalar
    // records; change both together.
    cls->Add(ZEF_FIELD(XResourceDetails, m_Flags, "Flags", XVT_Uint32), 0);
    return cls->FinishSchema();
}

ZefResult XIntResourceDetails::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XIntResourceDetails, m_Value, "Value", XVT_Int32), 0);
    return cls->FinishSchema();
}

ZefResult XUintResourceDetails::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XUintResourceDetails, m_Value, "Value", XVT_Uint32), 0);
    return cls->FinishSchema();
}

ZefResult XStringResourceDetails::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XStringResourceDetails, m_Value, "Value", XVT_String));
    return cls->FinishSchema();
}

ZefResult XFloatResourceDetails::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XFloatResourceDetails, m_Value, "Value", XVT_Float32), 0.0f);
    return cls->FinishSchema();
}

ZefResult XVectorResourceDetails::Schema(XContainerClass* cls)
{
    // The type has to match the storage: XVT_Vector3f covers the three floats of m_Value.
    cls->Add(ZEF_FIELD(XVectorResourceDetails, m_Value, "Value", XVT_Vector3f));
    return cls->FinishSchema();
}

ZefResult XContainerResourceDetails::Schema(XContainerClass* cls)
{
    // m_Value is a raw pointer, so assigning it directly bypasses the reference count that
    // SetValue keeps.
    cls->Add(ZEF_FIELD(XContainerResourceDetails, m_Value, "Value", XVT_Container));
    return cls->FinishSchema();
}

ZefResult XColorResourceDetails::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XColorResourceDetails, m_Value, "Value", XVT_Color4ub));
    return cls->FinishSchema();
}

XContainerResourceDetails::~XContainerResourceDetails()
{
    // Exchanging the held object for null gives up this record's reference, which would otherwise
    // outlive the record.
    ZefReplaceRef(m_Value, nullptr);
}

void XContainerResourceDetails::SetValue(XContainer* object)
{
    ZefReplaceRef(m_Value, object);
}
