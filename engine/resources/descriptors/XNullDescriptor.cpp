/*
 * Serves a resource without content, so loading is just a flag: Load and Adopt set it, Unload
 * clears it, and PostLoad reports a failure if it is still clear.
 */
#include "engine/resources/descriptors/XNullDescriptor.h"

#include "engine/resources/instances/XNullInstance.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(XNullDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZefInstancePool& XNullDescriptor::Pool()
{
    // Built on the first call and shared by the descriptors of this class, so their instances come
    // out of one stock.
    static ZefInstancePoolOf<XNullInstance> pool;
    return pool;
}

ZefInstancePool* XNullDescriptor::GetPool()
{
    return &Pool();
}

ZefResult XNullDescriptor::Adopt(XResourceDescriptor* registered)
{
    if (registered == nullptr)
        return E_POINTER;
    // The bin is the one setting taken over.
    m_DefaultBin = registered->GetDefaultSceneBin();
    m_Loaded = true;
    return S_OK;
}

ZefResult XNullDescriptor::Load()
{
    m_Loaded = true;
    return S_OK;
}

ZefResult XNullDescriptor::PostLoad()
{
    if (m_Loaded)
        return S_OK;
    ZefReportError("Failed to load null resource\n");
    return E_FAIL;
}

ZefResult XNullDescriptor::Unload()
{
    m_Loaded = false;
    return S_OK;
}

ZefResult XNullDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    return CreatePooled(nullptr, out, bin, realTime);
}
