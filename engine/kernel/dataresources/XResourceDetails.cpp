#include "engine/kernel/dataresources/XResourceDetails.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefPtr.h"

ZEF_IMPLEMENT_CONTAINER(XResourceDetails, "XResourceDetails", "{E77556F2-A495-491A-8563-006CE2577244}", XContainer, 0)
ZEF_IMPLEMENT_CONTAINER(XIntResourceDetails, "XIntResourceDetails", "{7D889B8D-2C14-445E-961F-5E0E5520416A}",
                        XResourceDetails, 0)
ZEF_IMPLEMENT_CONTAINER(XUintResourceDetails, "XUintResourceDetails", "{93E5117C-8ADA-4AFB-B17A-668D0BDD15E6}",
                        XResourceDetails, 0)
ZEF_IMPLEMENT_CONTAINER(XStringResourceDetails, "XStringResourceDetails", "{7CDC5872-2CA3-4FCC-AE66-431071E5CE67}",
                        XResourceDetails, 0)
ZEF_IMPLEMENT_CONTAINER(XFloatResourceDetails, "XFloatResourceDetails", "{08889D5F-8039-4CEA-BA5B-9C059AC0570E}",
                        XResourceDetails, 0)
ZEF_IMPLEMENT_CONTAINER(XVectorResourceDetails, "XVectorResourceDetails", "{071F4563-8CB3-4996-B79F-B0F5CAEC9D99}",
                        XResourceDetails, 0)
ZEF_IMPLEMENT_CONTAINER(XContainerResourceDetails, "XContainerResourceDetails",
                        "{E0B6BF20-F80B-4329-B6EB-1998ED8AEC1F}", XResourceDetails, 0)
ZEF_IMPLEMENT_CONTAINER(XColorResourceDetails, "XColorResourceDetails", "{7804BA7B-C6FD-4E8E-AFFF-8E266B6A5544}",
                        XResourceDetails, 0)

ZefResult XResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddStringField(ZEF_FIELD(XResourceDetails, m_Name, "Name", XVT_String));
    cls->AddUint32Field(ZEF_FIELD(XResourceDetails, m_Flags, "Flags", XVT_Uint32), 0);
    return cls->FinishSchema();
}

ZefResult XIntResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(XIntResourceDetails, m_Value, "Value", XVT_Int32), 0);
    return cls->FinishSchema();
}

ZefResult XUintResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(XUintResourceDetails, m_Value, "Value", XVT_Uint32), 0);
    return cls->FinishSchema();
}

ZefResult XStringResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddStringField(ZEF_FIELD(XStringResourceDetails, m_Value, "Value", XVT_String));
    return cls->FinishSchema();
}

ZefResult XFloatResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddFloat32Field(ZEF_FIELD(XFloatResourceDetails, m_Value, "Value", XVT_Float32), 0.0f);
    return cls->FinishSchema();
}

ZefResult XVectorResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddVector3fField(ZEF_FIELD(XVectorResourceDetails, m_Value, "Value", XVT_Vector3f));
    return cls->FinishSchema();
}

ZefResult XContainerResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddContainerField(ZEF_FIELD(XContainerResourceDetails, m_Value, "Value", XVT_Container));
    return cls->FinishSchema();
}

ZefResult XColorResourceDetails::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddColor4ubField(ZEF_FIELD(XColorResourceDetails, m_Value, "Value", XVT_Color4ub));
    return cls->FinishSchema();
}

XContainerResourceDetails::~XContainerResourceDetails()
{
    ZefReplaceRef(m_Value, nullptr);
}

void XContainerResourceDetails::SetValue(XContainer* object)
{
    ZefReplaceRef(m_Value, object);
}
