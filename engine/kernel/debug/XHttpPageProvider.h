#pragma once
// The page side of the debug HTTP server. The server asks its page provider for the page of
// every GET path before it looks for a file; whoever builds the debug pages implements this and
// installs it with ZefSetHttpPageProvider (a server made later takes it at construction) or
// hands it to XHttpServer::SetPageProvider.
//
// Pages are asked for on the server's client threads, several at once: a provider must answer
// from any thread, reading shared tables under a lock or from a snapshot. Every text it puts
// into a page is HTML-escaped (ZefHtmlEscape), and it never turns a number from a path into an
// address: objects are found by lookup in live tables.
#include "engine/runtime/base/XUnknown.h"

class XStream;

class XHttpPageProvider : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{8C1D3B7E-52A4-4F0B-9E61-2D7A4C5B1F93}");

    // Writes the page of path (which begins with "/") to output and answers S_OK; a failure
    // (no such page) lets the server serve a file of that path instead, discarding what was
    // written.
    virtual ZefResult PublishPage(const char* path, XStream* output) = 0;

protected:
    ~XHttpPageProvider() = default;
};

// The provider servers take at construction (held by one reference); null removes it.
void ZefSetHttpPageProvider(XHttpPageProvider* provider);
// Held by a new reference (the caller releases it), or null.
XHttpPageProvider* ZefGetHttpPageProvider();
