/*
 * Registers the four template list records and, for the two that hold references, checks after the
 * base read that the loaded objects have the expected class.
 */
#include "code/brantle/land/LandTemplateLists.h"

#include "engine/scene/base/ZefSceneClass.h"

ZN_IMPLEMENT_RECORD(LandTemplateList, XNode, ZN_LAND_TEMPLATE_LIST_FIELDS)
ZN_IMPLEMENT_RECORD(TemplateConfig, XContainer, ZN_TEMPLATE_CONFIG_FIELDS)
ZN_IMPLEMENT_RECORD(LandTemplate, XContainer, ZN_LAND_TEMPLATE_FIELDS)
ZN_IMPLEMENT_RECORD(MultiConfigLandTemplateList, XNode, ZN_MULTI_CONFIG_LAND_TEMPLATE_LIST_FIELDS)

ZefResult LandTemplateList::Read(XObjectInputStream* stream)
{
    ZefResult result = XNode::Read(stream);
    // The check runs only on a successful read, so an earlier failure code reaches the caller
    // unchanged.
    if (ZefSucceeded(result) && ZefFailed(ZefCheckReferenceArray(m_PreviewGeometry, XNode::sClass, "PreviewGeometry")))
        result = E_NOINTERFACE;
    return result;
}

ZefResult MultiConfigLandTemplateList::Read(XObjectInputStream* stream)
{
    ZefResult result = XNode::Read(stream);
    if (ZefSucceeded(result) && ZefFailed(ZefCheckReferenceArray(m_Lumps, LandTemplate::sClass, "Lumps")))
        result = E_NOINTERFACE;
    return result;
}
