#pragma once
// XRootPublisher: the one entry point of the debug pages. The HTTP server hands it every GET
// path; HTML pages get the frame (head, menu bar, foot) around what the publisher of the path
// writes: a publisher of the browse manager, or the pages of the class the path's first piece
// names ("/XImage/index.html", "/XImage/0x....html", "/XImage/all.csv").
//
// Objects named in a path ("0x" and an address, or "{" an instance id "}") are looked up in
// the live instance lists; a text that names no live instance is answered "No such object"
// with a failure, so the server answers 404. Pages hold the instance list lock of the object's
// class while they read the object, so it cannot be destroyed meanwhile; one page reads
// instances at a time. Every text from the program's data is HTML-escaped.
#include "engine/kernel/debug/XHttpPageProvider.h"
#include "engine/kernel/debug/XPublisher.h"
#include "engine/runtime/object/ZefClass.h"

class XStream;
class XTextStream;

class XRootPublisher : public ZefObjectBase, public XHttpPageProvider
{
    ZEF_DECLARE_CLASS(XRootPublisher, ZefNoParent, "{E37D96DE-04B5-434E-852C-B0FE65295AD9}")
    ZEF_DECLARE_INTERFACES()
public:
    // Writes the page of path; E_FAIL when nothing publishes it (the frame head may have been
    // written: the server discards the output then).
    virtual ZefResult Publish(const char* path, XStream* output);
    virtual const char* GetMenuEntry() { return nullptr; }
    ZefResult PublishPage(const char* path, XStream* output) override { return Publish(path, output); }
};

// Makes the browse manager and the root publisher and installs the root publisher as the HTTP
// server's page provider. Idempotent.
ZefResult ZefSetUpDebugPages();
// Takes the root publisher out of the HTTP server's hands and lets it go (at shut-down); the next
// set-up makes a new one.
void ZefTearDownDebugPages();

// What a higher layer adds to the pages of the classes of one kind (the action classes' dispatch
// tables come from the scene side this way): called for "/index.html" after the generic class
// page, with the class's instance lists unlocked.
using ZefClassPageWriter = void (*)(XTextStream& text, ZefClass* cls);
void ZefSetClassPageWriter(int kind, ZefClassPageWriter writer);

// A class's own page in place of the generic class page (the HTTP server's statistics): called
// with the path after the class name ("/index.html") and the page's output, inside the frame.
// E_FAIL when the class has no such page (the server answers 404).
using ZefOwnClassPage = ZefResult (*)(const char* rest, XStream* output);
void ZefSetOwnClassPage(const ZefClass* cls, ZefOwnClassPage page);
