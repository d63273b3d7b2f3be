#include "code/brantle/land/LandTemplateRecords.h"

#include "engine/scene/base/ZefSceneClass.h"

ZN_IMPLEMENT_RECORD_ENUM(LumpTypeEnum, ZN_LUMP_TYPES)
ZN_IMPLEMENT_RECORD(ZNLumpConnector, XContainer, ZN_LUMP_CONNECTOR_FIELDS)
ZN_IMPLEMENT_RECORD(ZNLumpBoundBox, XContainer, ZN_LUMP_BOUND_BOX_FIELDS)
ZN_IMPLEMENT_RECORD(ZNTemplate, XContainer, ZN_TEMPLATE_FIELDS)
ZN_IMPLEMENT_RECORD(ZNTemplateSet, XNode, ZN_TEMPLATE_SET_FIELDS)

ZefResult ZNTemplate::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // Reference arrays from a file may name any object of it: keep only their own classes.
    if (ZefFailed(ZefCheckReferenceArray(m_Connectors, ZNLumpConnector::sClass, "Connectors")) ||
        ZefFailed(ZefCheckReferenceArray(m_Bounds, ZNLumpBoundBox::sClass, "Bounds")))
        result = E_NOINTERFACE;
    // A lump type past the list is read as "no type".
    if (ZnCheckEnumFields(this) != nullptr)
        m_LumpType = kLT_NumTypes;
    return result;
}

ZefResult ZNTemplateSet::Read(XObjectInputStream* stream)
{
    ZefResult result = XNode::Read(stream);
    if (ZefFailed(result))
        return result;
    if (ZefFailed(ZefCheckReferenceArray(m_Templates, ZNTemplate::sClass, "Templates")))
        result = E_NOINTERFACE;
    return result;
}
