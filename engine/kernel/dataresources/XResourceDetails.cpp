#include "engine/kernel/dataresources/XResourceDetails.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefPtr.h"

ZEF_IMPLEMENT_CLASS(XResourceDetails, XContainer, .Initialise = &XResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XIntResourceDetails, XResourceDetails, .Initialise = &XIntResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XUintResourceDetails, XResourceDetails, .Initialise = &XUintResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XStringResourceDetails, XResourceDetails, .Initialise = &XStringResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XFloatResourceDetails, XResourceDetails, .Initialise = &XFloatResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XVectorResourceDetails, XResourceDetails, .Initialise = &XVectorResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XContainerResourceDetails, XResourceDetails, .Initialise = &XContainerResourceDetails::Schema)
ZEF_IMPLEMENT_CLASS(XColorResourceDetails, XResourceDetails, .Initialise = &XColorResourceDetails::Schema)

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
