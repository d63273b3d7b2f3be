#pragma once
// XPublisher: a source of debug pages. The browse manager finds the publisher for a request
// path by the longest path prefix and hands it the rest of the path; the publisher writes the
// page into the output stream. Pages are written on the HTTP server's client threads.
#include "engine/runtime/base/XUnknown.h"

class XStream;

// A page function: the rest of the path (beginning with "/") and the output.
using ZefPageCallback = ZefResult (*)(const char* path, XStream* output);

class XPublisher : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{5BA15352-ABAB-43A9-A932-61678E2CA4A9}");

    virtual ZefResult Publish(const char* path, XStream* output) = 0;
    // Null, or a pointer at a zero byte, when the publisher has no entry in the menu bar.
    virtual const char* GetMenuEntry() = 0;
    virtual ZefResult SetPageCallback(ZefPageCallback callback) = 0;

protected:
    ~XPublisher() = default;
};
