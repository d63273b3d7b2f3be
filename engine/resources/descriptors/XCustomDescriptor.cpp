/*
 * Runs resources whose node graph is built by a load callback instead of being read from a file.
 * SetFunctions stores the callbacks on a registered descriptor, while one read from a stream gets
 * them through Adopt, which then loads at once. Load calls the callback, which hands its graph
 * over through SetRootNode, and m_Loaded carries the outcome on to PostLoad. CreateInstance ends
 * with the instance callback, when there is one.
 */
#include "engine/resources/descriptors/XCustomDescriptor.h"

#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/scene/graph/XNode.h"

ZEF_IMPLEMENT_CLASS(XCustomDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XCustomDescriptor)
ZEF_INTERFACE_ENTRY(XCustomDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XCustomDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XCustomDescriptor, XResourceDescriptor)
ZEF_INTERFACE_ENTRY(XCustomDescriptor, XCustomResource)
ZEF_END_INTERFACE_MAP()

XCustomDescriptor::~XCustomDescriptor() = default;

ZefInstancePool& XCustomDescriptor::Pool()
{
    static ZefInstancePoolOf<XCustomInstance> pool;
    return pool;
}

ZefInstancePool* XCustomDescriptor::GetPool()
{
    return &Pool();
}

void XCustomDescriptor::SetFunctions(ZefCustomLoadFunction load, ZefCustomInstanceFunction instance,
                                     const void* userData, uint16_t flags)
{
    m_LoadFunction = load;
    m_InstanceFunction = instance;
    m_UserData = userData;
    m_Flags = flags;
}

ZefResult XCustomDescriptor::Write(XObjectOutputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Write(stream);
    if (ZefSucceeded(r))
        r = stream->WriteUint16(m_Flags, "Flags", false);
    return r;
}

ZefResult XCustomDescriptor::Read(XObjectInputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Read(stream);
    if (ZefSucceeded(r))
        r = stream->ReadUint16(&m_Flags, "Flags");
    return r;
}

ZefResult XCustomDescriptor::Adopt(XResourceDescriptor* registered)
{
    XCustomResource* answer = nullptr;
    if (registered == nullptr ||
        ZefFailed(registered->QueryInterface(XCustomResource::kIid, reinterpret_cast<void**>(&answer))))
        return E_INVALIDARG;
    // Points at the same object as answer, so everything needed is copied before answer is
    // released.
    const auto* source = static_cast<XCustomDescriptor*>(answer);
    // m_Flags is not copied: Read has taken it from the stream, and that stored value stands.
    m_LoadFunction = source->m_LoadFunction;
    m_InstanceFunction = source->m_InstanceFunction;
    m_UserData = source->m_UserData;
    m_DefaultBin = source->m_DefaultBin;
    answer->Release();
    return Load();
}

ZefResult XCustomDescriptor::Load()
{
    if (m_LoadFunction == nullptr)
        return E_FAIL;
    const ZefResult r = m_LoadFunction(this);
    if (ZefSucceeded(r))
        m_Loaded = true;
    return r;
}

ZefResult XCustomDescriptor::PostLoad()
{
    // Load itself reports nothing when it fails, so the message for a missing or failed load
    // function comes from here.
    if (m_Loaded)
        return S_OK;
    ZefReportErrorF("Failed to load custom resource of type '%s'\n", GetKindName());
    return E_FAIL;
}

ZefResult XCustomDescriptor::Unload()
{
    // The callbacks, user data and flags stay, so a later Load can build the graph again.
    m_RootNode.Reset();
    m_Loaded = false;
    return S_OK;
}

ZefResult XCustomDescriptor::SetRootNode(XNode* node)
{
    m_RootNode = node;
    return S_OK;
}

ZefResult XCustomDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    ZefResult r = CreatePooled("custom", out, bin, realTime);
    // A row without an instance function is valid: the pooled instance is then returned as it is.
    if (ZefFailed(r) || m_InstanceFunction == nullptr)
        return r;
    return m_InstanceFunction(static_cast<XCustomInstance*>(*out));
}
