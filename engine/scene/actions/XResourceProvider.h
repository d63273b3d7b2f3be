#pragma once
// What the graph actions need of the resource manager, which sits above the scene layer:
// the shared instance of a render attribute, and loading a resource by name. The resource
// manager installs itself as the provider when it starts and takes itself out when it goes;
// without a provider attributes stay unshared and nothing can be loaded.
#include "engine/runtime/base/ZefTypes.h"

class XAttribute;
class XContainer;

class XResourceProvider
{
public:
    // The cached attribute equal to this one, or this one, now cached (held by the provider).
    virtual XAttribute* Share(XAttribute* attribute) = 0;
    // The resource of that name, with a reference for the caller in *out.
    virtual ZefResult Load(const char* name, XContainer** out) = 0;

protected:
    ~XResourceProvider() = default;
};

// The installed provider, or null.
XResourceProvider* ZefGetResourceProvider();
void ZefSetResourceProvider(XResourceProvider* provider);
// The provider's shared instance, or the attribute itself without a provider.
XAttribute* ZefShareAttribute(XAttribute* attribute);
