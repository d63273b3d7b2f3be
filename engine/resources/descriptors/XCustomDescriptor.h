#pragma once
// XCustomDescriptor: a node graph that the game builds in code. The registration row names a
// load function that builds the graph and hands it over with SetRootNode, and an instance
// function that finishes each new instance. Only "Flags" is stored: a custom resource read from
// a bundle is rebuilt by its registered load function.
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/instances/XCustomResource.h"
#include "engine/runtime/object/ZefPtr.h"

class XCustomDescriptor;
class XCustomInstance;
class XNode;

using ZefCustomLoadFunction = ZefResult (*)(XCustomDescriptor* descriptor);
using ZefCustomInstanceFunction = ZefResult (*)(XCustomInstance* instance);

// A row of the game's custom-resource table.
struct ZefCustomResourceRow
{
    const char* Name;
    SectionId Section;
    SceneBinIndex DefaultBin;
    ZefCustomLoadFunction LoadFunction;
    ZefCustomInstanceFunction InstanceFunction; // or null
    const void* UserData;                       // or null
    uint16_t Flags;
};

class XCustomDescriptor : public XBaseResourceDescriptor, public XCustomResource
{
    ZEF_DECLARE_CLASS(XCustomDescriptor, XBaseResourceDescriptor, "{754BA91E-A04B-4AE7-8677-E53055DBE1D9}")
    ZEF_DECLARE_INTERFACES()
public:
    ~XCustomDescriptor() override;

    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    // Takes the registered functions, user data and default bin, then loads.
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindCustom; }
    const char* GetKindName() override { return "Custom"; }
    ZefResult Load() override;
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    // From the pool; then the instance function, whose result is returned.
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefInstancePool* GetPool() override;

    XNode* GetRootNode() override { return m_RootNode.Get(); }
    uint16_t GetFlags() override { return m_Flags; }

    // The node the instances show (held; replaces the previous one).
    virtual ZefResult SetRootNode(XNode* node);

    void SetFunctions(ZefCustomLoadFunction load, ZefCustomInstanceFunction instance, const void* userData,
                      uint16_t flags);
    const void* GetUserData() const { return m_UserData; }

    static ZefInstancePool& Pool();

private:
    ZefCustomLoadFunction m_LoadFunction = nullptr;
    ZefCustomInstanceFunction m_InstanceFunction = nullptr;
    ZefPtr<XNode> m_RootNode;
    uint16_t m_Flags = 0;
    const void* m_UserData = nullptr;
};
