#pragma once
// XCallbackPublisher: a page function as a publisher (the unit pages, "RodUvozo", "XImage_View").
#include "engine/kernel/debug/XPublisher.h"
#include "engine/runtime/object/ZefClass.h"

class XCallbackPublisher : public ZefObjectBase, public XPublisher
{
    ZEF_DECLARE_CLASS(XCallbackPublisher, ZefNoParent, "{557ABA73-27A7-44A3-9EC5-83AF890755EA}")
    ZEF_DECLARE_INTERFACES()
public:
    static XCallbackPublisher* Create(ZefPageCallback callback);

    // E_FAIL when no function is set.
    ZefResult Publish(const char* path, XStream* output) override;
    // Always an entry.
    const char* GetMenuEntry() override { return "1"; }
    ZefResult SetPageCallback(ZefPageCallback callback) override;
    virtual ZefResult SetCallback(ZefPageCallback callback) { return SetPageCallback(callback); }

private:
    ZefPageCallback m_callback = nullptr;
};
