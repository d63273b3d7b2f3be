/*
 * Keeps one process-wide, uncounted provider pointer and shares attributes through it, handing
 * back the same attribute when no provider is installed or Share returns null.
 */
#include "engine/scene/actions/XResourceProvider.h"

namespace {
XResourceProvider* gProvider = nullptr;
} // namespace

XResourceProvider* ZefGetResourceProvider()
{
    return gProvider;
}

void ZefSetResourceProvider(XResourceProvider* provider)
{
    gProvider = provider;
}

XAttribute* ZefShareAttribute(XAttribute* attribute)
{
    if (attribute == nullptr || gProvider == nullptr)
        return attribute;
    XAttribute* shared = gProvider->Share(attribute);
    return shared != nullptr ? shared : attribute;
}
