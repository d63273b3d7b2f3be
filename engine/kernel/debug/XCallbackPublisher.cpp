/*
 * Wraps a plain page function as a publisher, so the browse manager can treat it like the others.
 * Create makes the object and then sets its function; Publish hands path and output straight to
 * it.
 */
#include "engine/kernel/debug/XCallbackPublisher.h"

ZEF_IMPLEMENT_CLASS(XCallbackPublisher, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XCallbackPublisher)
ZEF_INTERFACE_ENTRY(XCallbackPublisher, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XCallbackPublisher, XPublisher)
ZEF_END_INTERFACE_MAP()

XCallbackPublisher* XCallbackPublisher::Create(ZefPageCallback callback)
{
    auto* publisher = static_cast<XCallbackPublisher*>(sClass.CreateInstance());
    // Creation can fail; the null is passed on to the caller.
    if (publisher != nullptr)
        publisher->m_callback = callback;
    return publisher;
}

ZefResult XCallbackPublisher::Publish(const char* path, XStream* output)
{
    return m_callback != nullptr ? m_callback(path, output) : E_FAIL;
}

ZefResult XCallbackPublisher::SetPageCallback(ZefPageCallback callback)
{
    m_callback = callback;
    return S_OK;
}
