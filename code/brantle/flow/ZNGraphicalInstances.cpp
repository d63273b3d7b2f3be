/*
 * Makes graphical instances by name through the existing resource manager. Both overloads build
 * into a local holder and assign it to the caller's only after success; they differ in when the
 * old instance goes and in whether the kind is checked.
 */
#include "code/brantle/flow/ZNGraphicalInstances.h"

#include "engine/resources/manager/XGraphicalResourceManager.h"

ZefResult ZNSetGraphicalInstance(const char* name, GraphicalInstanceHolder* holder, SceneBinIndex bin, uint32_t kind)
{
    if (holder == nullptr)
        return E_POINTER;
    // Released before any lookup, so every later failure leaves the holder empty.
    holder->Reset();
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr && name != nullptr ? manager->FindResource(name) : nullptr;
    if (descriptor == nullptr || descriptor->GetKind() != kind)
        return E_FAIL;
    GraphicalInstanceHolder made;
    const ZefResult r = manager->CreateInstance(name, made.Put(), bin, false);
    // A creation that reports success but gives nothing, or another kind, still becomes E_FAIL.
    if (ZefFailed(r) || !made || made->GetKind() != kind)
        return ZefFailed(r) ? r : E_FAIL;
    *holder = made;
    return S_OK;
}

ZefResult ZNSetGraphicalInstance(const char* name, GraphicalInstanceHolder* holder, SceneBinIndex bin)
{
    if (holder == nullptr)
        return E_POINTER;
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (manager == nullptr || name == nullptr || *name == '\0')
        return E_FAIL;
    GraphicalInstanceHolder made;
    const ZefResult r = manager->CreateInstance(name, made.Put(), bin, false);
    if (ZefFailed(r) || !made)
        return ZefFailed(r) ? r : E_FAIL;
    *holder = made;
    // Hands back the manager's own success status.
    return r;
}
