/*
 * Turns a request path into a debug page, a CSV instance list, a DOT graph or the menu script.
 * Publish puts a head and foot round HTML pages and picks the source of the body: the home page, a
 * publisher known to the browse manager, a class's registered own page, or PublishClass, which
 * reads the live class and instance tables. A failed result ends the request without a foot.
 * Requests run one at a time under sPageLock; registrations use a lock or atomics of their own.
 * ZefSetUpDebugPages makes the root object and installs it as page provider, and
 * ZefTearDownDebugPages undoes this.
 */
#include "engine/kernel/debug/XRootPublisher.h"

#include "engine/kernel/debug/XBrowseManager.h"
#include "engine/kernel/debug/ZefContainerPages.h"
#include "engine/kernel/debug/ZefPageWriting.h"
#include "engine/kernel/debug/ZefStackTrace.h"
#include "engine/kernel/debug/ZefTaskTreeSnapshot.h"
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/kernel/tasks/XEntityClass.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefInstanceTracking.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

ZEF_IMPLEMENT_CLASS(XRootPublisher, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XRootPublisher)
ZEF_INTERFACE_ENTRY(XRootPublisher, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XRootPublisher, XHttpPageProvider)
ZEF_END_INTERFACE_MAP()

namespace {

// One page at a time reads the live tables.
std::mutex sPageLock;
// Static storage starts these at null, and PublishClass skips a kind whose writer is null. Being
// atomic, an entry can be set while a page is being served, without a lock.
std::atomic<ZefClassPageWriter> sClassPageWriters[kZefClassKindCount];

// Classes with a page of their own (a handful; set by static registrations before main).
struct OwnClassPage
{
    const ZefClass* Class;
    ZefOwnClassPage Page;
};
std::mutex sOwnPageLock;
// The vector is a function-local static, so it is built on first use even when a registration in
// another source file runs before this file's statics. Callers hold sOwnPageLock, whose
// constructor is constexpr, so it is ready that early too.
std::vector<OwnClassPage>& OwnClassPages()
{
    static std::vector<OwnClassPage> pages;
    return pages;
}

// Copies the function pointer out under the lock, so the lock is free again before the page runs.
// Null sends Publish on to PublishClass.
ZefOwnClassPage FindOwnClassPage(const ZefClass* cls)
{
    std::lock_guard<std::mutex> guard(sOwnPageLock);
    for (const OwnClassPage& own : OwnClassPages())
        if (own.Class == cls)
            return own.Page;
    return nullptr;
}

const char kThinRule[] = "<TABLE width='100%' CELLPADDING=0 CELLSPACING=0 BORDER=0><tr><td bgcolor='#000099' "
                         "height=3></td></tr></TABLE>";

// The text after the last dot, provided that dot lies in the last path piece: "/Foo/index.html"
// gives "html", while "/a.b/c" gives an empty string because its dot comes before the last slash.
std::string Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot != nullptr && (slash == nullptr || dot > slash) ? std::string(dot + 1) : std::string();
}

// The kinds whose classes answer the pages of WriteTaskClassPage.
bool IsTaskKind(int kind)
{
    return kind == kZefKindService || kind == kZefKindLogicEntity || kind == kZefKindEntity;
}

// Leaves BODY and HTML open; WriteFoot closes them. A null manager only means that the bar has no
// publisher links.
void WriteHead(XTextStream& text, XBrowseManager* manager)
{
    ZefPageRaw(text,
               "<HTML>\n<HEAD>\n<TITLE>ZEF2 document!</TITLE>"
               "<SCRIPT LANGUAGE='JavaScript'>\nfunction doit(header, header2, body) {\n"
               "  var shown = body.style.display != 'none';\n  body.style.display = shown ? 'none' : '';\n"
               "  header.style.display = shown ? '' : 'none';\n  header2.style.display = shown ? 'none' : '';\n}\n"
               "</SCRIPT>\n</HEAD>\n<BODY>\n");
    ZefPageRaw(text, "<TABLE class=bar width='100%' CELLPADDING=0 CELLSPACING=0 BORDER=0><tr>"
                     "<TD><FONT FACE='Verdana, Arial' SIZE=1><B>");
    ZefPageRaw(text, "<A href='/ZefClass/index.html'>Classes</A> | ");
    for (int i = 0; manager != nullptr && i < manager->GetPublisherCount(); ++i) {
        XString path, title;
        // The reference held on the publisher is given back at the end of the pass, so a new early
        // exit after the null test must release it too.
        XPublisher* publisher = manager->GetPublisher(i, &path, &title);
        if (publisher == nullptr)
            continue;
        const char* entry = publisher->GetMenuEntry();
        // The menu entry only decides whether a link appears; the text shown is the title from the
        // manager, and the address is built from the registered path, so path "Foo" links to
        // "/Foo/index.html".
        if (entry != nullptr && entry[0] != '\0') {
            const std::string address = std::string("/") + path.GetText() + "/index.html";
            ZefWriteHtmlLink(text, ZefHtmlLink{title.GetText(), address.c_str(), nullptr});
            ZefPageRaw(text, " | ");
        }
        publisher->Release();
    }
    ZefPageRaw(text, "<td><p align=right><A href='/index.html'>ZEF Home</A></b></font></table>");
    ZefPageRaw(text, kThinRule);
}

void WriteFoot(XTextStream& text, const char* path)
{
    ZefPageRaw(text, "\r\n");
    ZefPageRaw(text, kThinRule);
    ZefPageRaw(text, "<TABLE class=bottombar width='100%' CELLPADDING=0 CELLSPACING=0 BORDER=0><tr><TD><B>");
    // The path is the request's own text, so it goes through ZefPageText and not through
    // ZefPageRaw as the fixed markup does.
    ZefPageText(text, path);
    ZefPageRaw(text, "</b></table>\n\n\n</BODY>\n\n</HTML>\n");
}

void WriteHome(XTextStream& text)
{
    ZefPageRaw(text, "<H1>Zef debug pages</H1>\r\n<UL><LI>");
    ZefWriteHtmlLink(text, ZefHtmlLink{"Classes by category", "/ZefClass/index.html", nullptr});
    ZefPageRaw(text, "<LI>");
    ZefWriteHtmlLink(text, ZefHtmlLink{"Class details by category", "/ZefClass/all.html", nullptr});
    ZefPageRaw(text, "<LI>");
    ZefWriteHtmlLink(text, ZefHtmlLink{"Container classes", "/XContainerClass/index.html", nullptr});
    ZefPageRaw(text, "</UL>\r\n");
}

// Writes the menu as JavaScript arrays: HM_Array1 is the top bar, HM_Array1_1 its list of
// singleton classes and HM_Array2 the objects published with the manager. HTML mode is switched
// off first because the output is script, and Publish adds no head or foot to it.
void WriteMenuData(XTextStream& text, XBrowseManager* manager)
{
    text.SetHtml(false);
    static const char kMenuHead[] = "[120,\n00,\n18,\n'#000066',\n'#000066',\n'#99ccff',\n'#ffcc00',\n'black',\n"
                                    "'gray',\n0,\n0,\n0,\n1,\n1,\n1,\n'null',\n'null',\n],\n";
    ZefPageRaw(text, std::string("HM_Array1 = [\n") + kMenuHead +
                         "['Singletons','',1,0,1],\n['Home','/index.html',1,0,0]\n]\n");
    ZefPageRaw(text, "HM_Array1_1 = [\n[140],\n");
    // The comma goes before an entry instead of after it, so skipped classes leave neither a
    // doubled nor a trailing comma in the array.
    bool first = true;
    for (ZefClass* cls : ZefSnapshotClasses()) {
        if (cls->GetKind() != kZefKindSingleton)
            continue;
        // Class names are identifiers: nothing in them needs escaping in a script string.
        ZefPageRaw(text, std::string(first ? "" : ",\n") + "['" + cls->GetName() + "','/" + cls->GetName() +
                             "/index.html',1,0,0]");
        first = false;
    }
    ZefPageRaw(text, "]\n");
    std::string head = kMenuHead;
    // Swaps the three leading numbers of the head: "[120,", "00," and "18," with the two line
    // breaks between them are 13 characters. The colours and flags after them stay, so this count
    // must change whenever the start of kMenuHead does.
    head.replace(0, 13, "[180,\n40,\n18,\n");
    ZefPageRaw(text, "HM_Array2 = [\n" + head);
    const int count = manager != nullptr ? manager->GetObjectCount() : 0;
    int written = 0;
    if (manager != nullptr) {
        // Held for the whole walk because the object pointers are used without a reference of
        // their own. The mutex is recursive, so manager calls made inside the loop may take it
        // again on this thread.
        std::lock_guard<std::recursive_mutex> lock(manager->ObjectLock());
        for (int i = 0; i < manager->GetObjectCount(); ++i) {
            XString name;
            ZefObjectBase* object = manager->GetObject(i, &name);
            ZefClass* cls = object != nullptr ? object->GetClass() : nullptr;
            if (cls == nullptr)
                continue;
            // Published names come from the program: only letters, digits and a few marks go
            // into the script; anything else becomes '_'.
            std::string safe = name.GetText();
            // For example, "my obj'1" becomes "my_obj_1", so a quote in a name cannot end the
            // script string early. The cast keeps negative char values away from isalnum, which is
            // undefined for them.
            for (char& c : safe)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
                    c = '_';
            // Counts the entries written and not the index i, since objects without a class are
            // skipped and must not produce a comma.
            ZefPageRaw(text, std::string(written++ > 0 ? ",\n" : "") + "['" + safe + "','/" + cls->GetName() + "/" +
                                 ZefObjectToText(object).GetText() + ".html',1,0,0]");
        }
    }
    if (count == 0)
        ZefPageRaw(text, "['None','index.html',1,0,0]\n");
    ZefPageRaw(text, "]\n");
}

// Takes its argument by value, so the caller's snapshot keeps its order. Case is ignored; classes
// whose names differ only in case come out in no fixed order.
std::vector<ZefClass*> SortedByName(std::vector<ZefClass*> classes)
{
    std::sort(classes.begin(), classes.end(),
              [](ZefClass* a, ZefClass* b) { return strcasecmp(a->GetName(), b->GetName()) < 0; });
    return classes;
}

// Finds derived classes by scanning the snapshot for classes whose parent is this one, so only
// direct children are listed. The caller passes the snapshot in, which lets the head and the rest
// of the page work from the same set of classes.
void WriteClassHead(XTextStream& text, ZefClass* cls, const std::vector<ZefClass*>& classes)
{
    ZefPageRaw(text, "<H1>");
    ZefPageText(text, cls->GetName());
    ZefPageRaw(text, "</H1><PRE>\nSuperclass:  ");
    ZefClass* parent = cls->GetParent();
    // A class that is its own parent counts as having no superclass; the loop below leaves it out
    // of its own derived list for the same reason.
    ZefPageClassLink(text, parent != cls ? parent : nullptr);
    ZefPageRaw(text, "\nDerived:     ");
    bool any = false;
    for (ZefClass* other : classes) {
        if (other != cls && other->GetParent() == cls) {
            ZefPageClassLink(text, other);
            ZefPageRaw(text, " ");
            any = true;
        }
    }
    if (!any)
        ZefPageRaw(text, "None");
    ZefPageRaw(text, std::string("\nCategory:    ") + ZefClassKindName(cls->GetKind()));
    XContainerClass* container = XContainerClass::From(cls);
    // Shows only the low ten bits of the container id or serial, a range of 0 to 1023: 0xC05 is
    // shown as 5.
    ZefPageRaw(text, "\nID:          " + std::to_string(container != nullptr ? container->GetContainerId() & 0x3FF
                                                                             : cls->GetSerial() & 0x3FF));
    ZefPageRaw(text, std::string("\nInitialised: ") + (cls->IsInitialised() ? "true" : "false"));
    ZefPageRaw(text, "\nInstances:   " + std::to_string(cls->GetLiveCount()) + "  ");
    const std::string all = std::string("/") + cls->GetName() + "/all.html";
    const std::string csv = std::string("/") + cls->GetName() + "/all.csv";
    ZefWriteHtmlLink(text, ZefHtmlLink{"(List of instances)", all.c_str(), nullptr});
    ZefPageRaw(text, "  ");
    ZefWriteHtmlLink(text, ZefHtmlLink{"(in CSV format)", csv.c_str(), nullptr});
    ZefPageRaw(text, "\n</PRE>\n\r\n");
}

// The instance list of a class that is not a container: one link per live instance.
void WritePlainInstanceList(XTextStream& text, ZefClass* cls, bool csv)
{
    // Held until the last entry is written, because the walk follows links stored in the instances
    // themselves, and one removed midway would break the chain.
    std::lock_guard<ZefLock> lock(cls->InstanceLock());
    if (csv) {
        text.SetHtml(false);
        ZefPageRaw(text, std::string("List of instances for class '") + cls->GetName() + "'\r\n\r\n\r\n");
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance())
            ZefPageRaw(text, std::string(ZefObjectToText(o).GetText()) + ",\r\n");
        return;
    }
    ZefPageRaw(text, "Complete list of instances:\r\n");
    for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance()) {
        ZefWriteObjectLink(o, text);
        ZefPageRaw(text, "\r\n");
    }
}

// With details set, writes one table per kind with live instance counts and leaves out kinds that
// have no class. Otherwise writes a single table with a row for each kind, empty or not, and its
// classes split into initialised and uninitialised.
void WriteCategoryTables(XTextStream& text, const std::vector<ZefClass*>& classes, bool details)
{
    const std::vector<ZefClass*> sorted = SortedByName(classes);
    if (details) {
        ZefPageRaw(text, "<H1>Class details by category</H1>");
        for (int kind = 0; kind < kZefClassKindCount; ++kind) {
            bool any = false;
            for (ZefClass* cls : sorted)
                any = any || cls->GetKind() == kind;
            if (!any)
                continue;
            ZefPageRaw(text, std::string("<H2>") + ZefClassKindName(kind) + "</H2>");
            ZefPageRaw(text, "<p></p><table border=1 frame=box rules=all cellspacing=0><th><tr><td><b>Class</b></td>"
                             "<td><b>Instance count</b></td></tr></th><tb>");
            for (ZefClass* cls : sorted) {
                if (cls->GetKind() != kind)
                    continue;
                ZefPageRaw(text, "<tr><td>");
                ZefPageClassLink(text, cls);
                ZefPageRaw(text, "</td><td>" + std::to_string(cls->GetLiveCount()) + "</td></tr>");
            }
            ZefPageRaw(text, "</tb></table>");
        }
        return;
    }
    ZefPageRaw(text, "<H2>Initialised classes by category</H2>");
    ZefPageRaw(text, "<table border=1 frame=box rules=all cellspacing=0><th><tr><td><b>Category<td><b>Initialised "
                     "Classes<td><b>Uninitialised Classes</tr></th><tb>");
    for (int kind = 0; kind < kZefClassKindCount; ++kind) {
        ZefPageRaw(text, std::string("<tr><td>") + ZefClassKindName(kind) + "<td>");
        // The order matters: initialised classes fill the first column, then the TD written after
        // that pass opens the second one.
        for (bool initialised : {true, false}) {
            for (ZefClass* cls : sorted) {
                if (cls->GetKind() == kind && cls->IsInitialised() == initialised) {
                    ZefPageClassLink(text, cls);
                    ZefPageRaw(text, " ");
                }
            }
            if (initialised)
                ZefPageRaw(text, " <TD> ");
        }
    }
    ZefPageRaw(text, "</table>");
}

// The name is an object's text form with an extension, so "0x12.html" looks up "0x12". The text is
// matched against live instances and not turned into a pointer here, so the name of a destroyed
// object ends in "No such object". Both failures return E_FAIL, which Publish passes on.
ZefResult WriteStackTracePage(XTextStream& text, const char* name)
{
    ZefPageRaw(text, "<H1>Object creation stack trace</H1>");
    std::string object = name;
    const size_t dot = object.rfind('.');
    if (dot != std::string::npos)
        object.resize(dot);
    bool traced = false;
    // The trace is fetched and written inside the callback, while the lookup still vouches for the
    // object; only the flag leaves it. The flag separates a missing object from one without a
    // recorded trace.
    const bool found = ZefWithLiveInstance(object.c_str(), [&](ZefClass*, ZefObjectBase* o) {
        ZefStackTrace trace;
        if (ZefGetInstanceTrace(o, trace.Frames, ZefStackTrace::kMaxFrames, &trace.Count) && trace.Count > 0) {
            (void)ZefWriteStackTrace(trace, text); // a page: a trace that does not fit is cut
            traced = true;
        }
    });
    if (!found) {
        ZefPageRaw(text, "No such object");
        return E_FAIL;
    }
    if (!traced) {
        ZefPageRaw(text, "No stack snapshot available for specified object");
        return E_FAIL;
    }
    return S_OK;
}

// Writes one node and one edge from its parent for each entry of the task snapshot. Nodes are
// named by id as eight hex digits, so id 0x12 is "Task_00000012"; nodes and edges must use the
// same form or the graph falls apart into unlabelled nodes.
void WriteTaskGraph(XTextStream& text)
{
    text.SetHtml(false);
    ZefPageRaw(text, "digraph G {\n    rankdir=LR;\n");
    char line[160];
    snprintf(line, sizeof line, "    \"Task_%08x\" [label=\"TaskManager\"];\n", unsigned(kRootTaskId));
    ZefPageRaw(text, line);
    for (const ZefTaskTreeEntry& entry : ZefGetTaskTreeSnapshot()) {
        std::string label;
        // Quotes and backslashes are dropped because either would upset the quoted DOT label.
        for (char c : entry.ClassName)
            if (c != '"' && c != '\\')
                label += c;
        ZefPageRaw(
            text, "    \"Task_" +
                      [&] {
                          // The buffer is shared with the edge below, so the digits are copied
                          // into a string before it is reused.
                          snprintf(line, sizeof line, "%08x", entry.Id);
                          return std::string(line);
                      }() +
                      "\" [label=\"" + label + "\"];\n");
        snprintf(line, sizeof line, "    \"Task_%08x\" -> \"Task_%08x\";\n", entry.Parent, entry.Id);
        ZefPageRaw(text, line);
    }
    ZefPageRaw(text, "}\n");
}

// The pages every service, logic entity and entity class answers.
ZefResult WriteTaskClassPage(XTextStream& text, const char* path)
{
    if (std::strcmp(path, "/index.html") == 0 || std::strcmp(path, "/GraphHierarchy.html") == 0) {
        ZefWriteHtmlLink(text, ZefHtmlLink{"Task tree (DOT)", "/XEntityClass/TaskHierarchy.dot", nullptr});
        ZefPageRaw(text, "\r\n");
        ZefWriteHtmlLink(text, ZefHtmlLink{"Task classes (DOT)", "/XEntityClass/GraphHierarchy.dot", nullptr});
        ZefPageRaw(text, "\r\n");
        return S_OK;
    }
    if (std::strcmp(path, "/TaskHierarchy.dot") == 0) {
        WriteTaskGraph(text);
        return S_OK;
    }
    if (std::strcmp(path, "/GraphHierarchy.dot") == 0) {
        text.SetHtml(false);
        ZefPageRaw(text, "digraph G {\n    rankdir=LR;\n");
        ZefWriteClassGraph(text, &BaseTask::sClass);
        ZefPageRaw(text, "}\n");
        return S_OK;
    }
    return E_FAIL;
}

// Looks the object up among live instances of any class, then checks that its class is the one in
// the path. An object found under another class therefore gets a message of its own instead of "No
// such object".
ZefResult WriteInstancePage(XTextStream& text, ZefClass* cls, const char* name, const std::vector<ZefClass*>& classes)
{
    std::string object = name;
    const size_t dot = object.rfind('.');
    if (dot != std::string::npos)
        object.resize(dot);
    bool ofThisClass = false;
    const bool found = ZefWithLiveInstance(object.c_str(), [&](ZefClass* owner, ZefObjectBase* o) {
        if (owner != cls)
            return;
        ofThisClass = true;
        if (XContainerClass* container = XContainerClass::From(cls);
            container != nullptr && cls->GetKind() == kZefKindContainer) {
            // The cast relies on the two tests above: the object belongs to cls, and cls is of the
            // container kind.
            ZefWriteContainerInstancePage(text, container, static_cast<XContainer*>(o), classes);
            return;
        }
        ZefPageRaw(text, "No further instance detail available.\r\n\r\n Next: ");
        ZefWriteObjectLink(o->NextInstance(), text);
        ZefPageRaw(text, "\r\n");
        const std::string trace = "/ZefClass/StackTrace/" + std::string(ZefObjectToText(o).GetText()) + ".html";
        ZefWriteHtmlLink(text, ZefHtmlLink{"Stack trace", trace.c_str(), "Stack trace for object creation"});
    });
    if (!found) {
        ZefPageRaw(text, "No such object\r\n");
        return E_FAIL;
    }
    if (!ofThisClass) {
        ZefPageRaw(text, "Unknown container!?? (not an instance of this type)\r\n");
        return E_FAIL;
    }
    return S_OK;
}

// Accepts "/0x12.html" and "/{...}", the two beginnings of an object's text form, but not
// "/all.html". Each test runs only after the one before it matched, so an empty or short path is
// not read past its terminator.
bool NamesInstance(const char* rest)
{
    return rest[0] == '/' && ((rest[1] == '0' && (rest[2] == 'x' || rest[2] == 'X')) || rest[1] == '{');
}

// The pages of one class; rest begins with "/" (or is empty).
ZefResult PublishClass(XTextStream& text, ZefClass* cls, const char* rest)
{
    // Taken before any instance lookup and handed down, so the callback in WriteInstancePage has
    // no need to walk the class table while an instance is held.
    const std::vector<ZefClass*> classes = ZefSnapshotClasses();
    const std::string extension = Extension(rest);
    XContainerClass* container = cls->GetKind() == kZefKindContainer ? XContainerClass::From(cls) : nullptr;
    if (strcasecmp(extension.c_str(), "csv") == 0) {
        // Another .csv name succeeds with nothing written.
        if (std::strcmp(rest, "/all.csv") != 0)
            return S_OK;
        if (container != nullptr)
            ZefWriteContainerInstanceList(text, container, true);
        else
            WritePlainInstanceList(text, cls, true);
        return S_OK;
    }
    // An empty rest, as from "/Foo", also lands here, since it has no extension. For a class that
    // is neither XContainer, the entity metaclass nor of a task kind, that means failure.
    if (strcasecmp(extension.c_str(), "html") != 0) {
        if (cls == XContainer::sClass.GetClass())
            return ZefWriteContainerClassPage(text, rest);
        // The task classes' pages link their graphs under the entity metaclass's name.
        if (IsTaskKind(cls->GetKind()) || cls == &XEntityClass::sMeta)
            return WriteTaskClassPage(text, rest);
        return E_FAIL;
    }
    // The prefix is 12 characters long, so rest + 12 is the object name with its extension. This
    // stands before WriteClassHead because the trace page carries its own heading.
    if (std::strncmp(rest, "/StackTrace/", 12) == 0 && cls == &ZefClass::sMetaClass)
        return WriteStackTracePage(text, rest + 12);
    if (NamesInstance(rest)) {
        // Action classes have no instance pages.
        if (cls->GetKind() == kZefKindAction)
            return S_OK;
        return WriteInstancePage(text, cls, rest + 1, classes);
    }
    WriteClassHead(text, cls, classes);
    // Must come before the general "/all.html" case: for this class that name asks for the class
    // details by category, not for a list of its instances.
    if (cls == &ZefClass::sMetaClass) {
        WriteCategoryTables(text, classes, std::strcmp(rest, "/all.html") == 0);
        return S_OK;
    }
    if (std::strcmp(rest, "/all.html") == 0) {
        if (container != nullptr)
            ZefWriteContainerInstanceList(text, container, false);
        else
            WritePlainInstanceList(text, cls, false);
        return S_OK;
    }
    if (IsTaskKind(cls->GetKind())) {
        ZefPageRaw(text, std::string(cls->GetKind() == kZefKindService ? "Service Id = " : "Entity Id = ") +
                             std::to_string(cls->GetSerial() & 0x3FF) + "\r\n");
        return WriteTaskClassPage(text, rest);
    }
    if (cls == XContainer::sClass.GetClass())
        return ZefWriteContainerClassPage(text, rest);
    // The range test protects the array index. The writer is loaded once into a local, so the
    // pointer tested is the one called.
    if (std::strcmp(rest, "/index.html") == 0 && cls->GetKind() >= 0 && cls->GetKind() < kZefClassKindCount)
        if (ZefClassPageWriter writer = sClassPageWriters[cls->GetKind()].load())
            writer(text, cls);
    if (container != nullptr && std::strcmp(rest, "/index.html") == 0) {
        ZefWriteFieldTable(text, container, nullptr);
        if (!cls->IsInitialised())
            ZefPageRaw(text, "\r\n<b>Note: Class not initialised - field list incomplete</b>\r\n");
    }
    // Classes not handled above answer any other .html name with the class head alone.
    return S_OK;
}

} // namespace

ZefResult XRootPublisher::Publish(const char* path, XStream* output)
{
    if (path == nullptr || output == nullptr || path[0] != '/')
        return E_INVALIDARG;
    // Held until the page is finished, including the time spent in publishers and own-page
    // functions. The mutex is not recursive, so none of them may call Publish again on the same
    // thread.
    std::lock_guard<std::mutex> pageLock(sPageLock);
    XBrowseManager* manager = XBrowseManager::Get();
    XTextStream text(output);
    text.SetLinks(true);
    const bool html = strcasecmp(Extension(path).c_str(), "html") == 0;
    if (html)
        WriteHead(text, manager);
    if (std::strcmp(path, "/index.html") == 0) {
        WriteHome(text);
    } else if (std::strcmp(path, "/HM_Arrays.js") == 0) {
        WriteMenuData(text, manager);
        // Returning here keeps the page foot out of the script.
        return S_OK;
    } else {
        // Publishers are asked before the class table, so one registered under a class's name
        // hides that class's pages.
        const char* rest = path + 1;
        XPublisher* publisher = manager != nullptr ? manager->FindPublisher(path + 1, &rest) : nullptr;
        ZefResult result = E_FAIL;
        if (publisher != nullptr) {
            result = publisher->Publish(rest, output);
            publisher->Release();
        } else {
            // The first piece of the path may name a class of the live class table.
            const char* slash = std::strchr(path + 1, '/');
            // For "/Foo/index.html" the name is "Foo" and classRest is "/index.html"; without a
            // second slash the name runs to the end of the path and classRest is empty.
            const std::string name(path + 1, slash != nullptr ? size_t(slash - path - 1) : std::strlen(path + 1));
            ZefClass* cls = name.size() < 256 ? ZefFindClassByName(name.c_str()) : nullptr;
            if (cls != nullptr) {
                const char* classRest = slash != nullptr ? slash : "";
                const ZefOwnClassPage own = FindOwnClassPage(cls);
                result = own != nullptr ? own(classRest, output) : PublishClass(text, cls, classRest);
            }
        }
        // Unknown pages and objects that are not alive are not found: the server answers 404.
        if (ZefFailed(result))
            return result;
    }
    if (html)
        WriteFoot(text, path);
    return S_OK;
}

namespace {
// The root of the debug pages, from the first set-up to the shut-down.
std::mutex sRootLock;
// Owns one reference, taken in ZefSetUpDebugPages and given back in ZefTearDownDebugPages.
XRootPublisher* sRoot = nullptr;
} // namespace

// May be called again: an existing root is kept and installed anew as the provider. Without a
// browse manager it fails before making anything.
ZefResult ZefSetUpDebugPages()
{
    XBrowseManager* manager = XBrowseManager::Get();
    if (manager == nullptr)
        return E_FAIL;
    // Pages make memory streams while they hold an instance lock; setting up a class then would
    // take the class-list lock the wrong way round.
    (void)XMemoryStream::sClass.Initialise(); // a class without set-up of its own
    std::lock_guard<std::mutex> guard(sRootLock);
    if (sRoot == nullptr) {
        sRoot = static_cast<XRootPublisher*>(XRootPublisher::sClass.CreateInstance());
        if (sRoot == nullptr)
            return E_FAIL;
        // Taken before the root is handed to the provider slot, so the root lives on when another
        // provider replaces it there.
        sRoot->AddRef();
    }
    ZefSetHttpPageProvider(sRoot);
    return S_OK;
}

// Takes the pointer out under the lock and does the rest after unlocking, so no release runs while
// sRootLock is held. A second call finds null and returns.
void ZefTearDownDebugPages()
{
    XRootPublisher* root;
    {
        std::lock_guard<std::mutex> guard(sRootLock);
        root = sRoot;
        sRoot = nullptr;
    }
    if (root == nullptr)
        return;
    // The provider is answered with a reference of its own.
    if (XHttpPageProvider* provider = ZefGetHttpPageProvider()) {
        // Clears the slot only if it still holds this root; a provider installed by someone else
        // stays. The root's own reference is released last, so the pointer compared here still
        // names a live object.
        if (provider == root)
            ZefSetHttpPageProvider(nullptr);
        provider->Release();
    }
    root->Release();
}

// Each class has at most one entry: a second call replaces the function. Passing a null page gives
// the class back the standard pages, because FindOwnClassPage then returns null.
void ZefSetOwnClassPage(const ZefClass* cls, ZefOwnClassPage page)
{
    if (cls == nullptr)
        return;
    std::lock_guard<std::mutex> guard(sOwnPageLock);
    std::vector<OwnClassPage>& pages = OwnClassPages();
    for (OwnClassPage& own : pages) {
        if (own.Class == cls) {
            own.Page = page;
            return;
        }
    }
    pages.push_back({cls, page});
}

// A kind outside the table is ignored, and a null writer removes the extra section for that kind.
// Pages already past the load in PublishClass finish with the earlier writer, so its code must
// stay callable.
void ZefSetClassPageWriter(int kind, ZefClassPageWriter writer)
{
    if (kind >= 0 && kind < kZefClassKindCount)
        sClassPageWriters[kind].store(writer);
}
