/*
 * Writes the HTML, CSV and DOT text that shows container classes and their instances. Tables and
 * lists walk a class's fields by index and turn each value into plain text through a memory
 * stream, which is then escaped for HTML or quoted for CSV. The instance list takes the class's
 * instance lock itself, while the instance page relies on its caller holding it and locks only the
 * other classes during the search for references. The graph page starts one walk at each root of
 * the container family.
 */
#include "engine/kernel/debug/ZefContainerPages.h"

#include "engine/kernel/debug/ZefPageWriting.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// A field's value as plain text (escaped by whoever writes it into a page).
std::string ValueText(const XField* field, XContainer* instance)
{
    // The value is first printed into a stream of its own, so the caller can choose between HTML
    // escaping and CSV quoting. Arrays of an instance go through PrintElements. Without an
    // instance the field's default text is used, and if that is empty, ToText is asked with a null
    // instance.
    ZefPtr<XMemoryStream> buffer(XMemoryStream::Create());
    if (buffer.Get() == nullptr)
        return std::string();
    XTextStream text(buffer.Get());
    // A page for people: a value that cannot be shown is left blank.
    if (field->IsArray() && instance != nullptr)
        (void)MField::PrintElements(instance, static_cast<const MField*>(field), &text, 256, nullptr);
    else if (instance != nullptr)
        (void)field->ToText(&text, instance);
    else if (!field->GetDefaultText().IsEmpty())
        text << field->GetDefaultText().GetText();
    else
        (void)field->ToText(&text, nullptr);
    void* data = nullptr;
    uint32_t capacity = 0;
    (void)buffer->GetBuffer(&data, &capacity); // a memory stream always has its buffer
    // The length comes from GetSize() and not from capacity, so the text needs no terminating zero
    // and unused room in the buffer is left out.
    return data != nullptr ? std::string(static_cast<const char*>(data), buffer->GetSize()) : std::string();
}

// Only the count is wanted here, so the returned pointer is dropped. The count stays 0 if
// GetConstPointer does not set it.
uint32_t ElementCount(const XField* field, XContainer* instance)
{
    uint32_t count = 0;
    field->GetConstPointer(instance, &count);
    return count;
}

// Short form of the flag words in ZefWriteFieldTable, taken from the same bits and in the same
// order: flags of 0x03000000 have bits 24 and 25 set and give "CD". With none of the three bits
// set the text is empty.
std::string FlagLetters(uint32_t flags)
{
    std::string letters;
    if (flags & (1u << 24))
        letters += 'C';
    if (flags & (1u << 27))
        letters += 'P';
    if (flags & (1u << 25))
        letters += 'D';
    return letters;
}

// Doubles each quote inside the value, so a"b becomes "a""b". Commas and line breaks inside the
// outer quotes then stay part of the one cell.
std::string CsvQuoted(const std::string& value)
{
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// True when a container-reference field (single or array) of holder points at target.
bool Refers(XContainerClass* cls, XContainer* holder, const ZefObjectBase* target)
{
    // The loop covers the index range of GetAllFieldCount() and stops at the first match, so a
    // holder with several references to the target still counts once. Only pointers are compared;
    // the objects they point at are not read.
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (field == nullptr)
            continue;
        if (field->GetKind() == XFieldKind::ContainerRef) {
            // The field's storage holds a pointer to a container, so the address of the field is
            // read as a pointer to that pointer.
            auto* const* slot = static_cast<XContainer* const*>(field->GetConstPointer(holder));
            if (slot != nullptr && *slot == target)
                return true;
        } else if (field->IsArray() &&
                   static_cast<const MField*>(field)->GetElementKind() == MFieldElementKind::ContainerRef) {
            uint32_t count = 0;
            auto* const* elements = static_cast<XContainer* const*>(field->GetConstPointer(holder, &count));
            // A null element pointer ends the loop at once, whatever the count says.
            for (uint32_t e = 0; elements != nullptr && e < count; ++e)
                if (elements[e] == target)
                    return true;
        }
    }
    return false;
}

} // namespace

void ZefWriteFieldTable(XTextStream& text, XContainerClass* cls, XContainer* instance)
{
    (void)cls->Initialise(); // a class whose set-up fails shows what it has
    ZefPageRaw(text, "<TABLE class='container' CELLPADDING=3 CELLSPACING=1>\n<CAPTION>");
    ZefPageRaw(text, instance != nullptr ? "Field values" : "Default field values");
    ZefPageRaw(text, "</CAPTION>\n<COLGROUP align=center>\n<COLGROUP align=left>\n<COLGROUP align=left>\n"
                     "<COLGROUP align=right>\n<THEAD valign=top>\n<TR class='container'><TH>#<TH>Type<TH>Name"
                     "<TH>Value<TBODY>");
    // The flags belong to an instance, so the table of defaults has no such row. It carries no
    // field number and uses shade container_a, which makes it alternate with field 0 in
    // container_b.
    if (instance != nullptr) {
        ZefPageRaw(text, "<TR class='container_a'><TD>N/A</TD><TD>uint8</TD><TD>Flags</TD><TD>");
        const uint32_t flags = instance->GetFlags();
        if (flags & (1u << 24))
            ZefPageRaw(text, "Const ");
        if (flags & (1u << 27))
            ZefPageRaw(text, "Precious ");
        if (flags & (1u << 25))
            ZefPageRaw(text, "Dirty ");
    }
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        // A missing field gets no row, but the number shown is still the field's index: if field 2
        // is null, the rows run 0, 1, 3.
        if (field == nullptr)
            continue;
        ZefPageRaw(text, (i % 2) != 0 ? "<TR class='container_a'><TD>" : "<TR class='container_b'><TD>");
        text << i;
        ZefPageRaw(text, "</TD><TD><em>");
        ZefPageText(text, field->GetValueType() != nullptr ? field->GetValueType()->GetName() : "?");
        ZefPageRaw(text, "</em></TD><TD>");
        ZefPageText(text, field->GetName());
        ZefPageRaw(text, "</TD><TD>");
        // The type name, field name and value go through ZefPageText because they are data. The
        // markup around them goes out raw.
        ZefPageText(text, ValueText(field, instance));
        ZefPageRaw(text, "</TD></TR>\n");
    }
    ZefPageRaw(text, "</TABLE>\n");
}

void ZefWriteContainerInstancePage(XTextStream& text, XContainerClass* cls, XContainer* instance,
                                   const std::vector<ZefClass*>& classes)
{
    ZefPageRaw(text, "<H1>");
    ZefPageText(text, cls->GetName());
    ZefPageRaw(text, "</H1>");
    ZefWriteFieldTable(text, cls, instance);
    // The instance list is newest first: the previous instance is the one linked before this one.
    ZefObjectBase* previous = nullptr;
    // The search starts at the head and follows NextInstance until it meets the object linked
    // before this one. For the newest instance there is none, so previous stays null and the link
    // is written for a null object.
    for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr && previous == nullptr; o = o->NextInstance())
        if (o->NextInstance() == instance)
            previous = o;
    ZefPageRaw(text, "\r\n Prev: ");
    ZefWriteObjectLink(previous, text);
    ZefPageRaw(text, " Next: ");
    ZefWriteObjectLink(instance->NextInstance(), text);
    ZefPageRaw(text, "\r\n");
    const std::string name = ZefObjectToText(instance).GetText();
    // ZefHtmlLink is given bare pointers to the text, so both addresses are kept in named strings
    // that outlive the calls using them.
    const std::string trace = "/ZefClass/StackTrace/" + name + ".html";
    ZefWriteHtmlLink(text, ZefHtmlLink{"Stack trace", trace.c_str(), "Stack trace for object creation"});
    ZefPageRaw(text, "\r\n");
    const std::string graph = "/RodUvozo/" + name + ".html";
    ZefWriteHtmlLink(text, ZefHtmlLink{"RodUvozo", graph.c_str(), nullptr});
    ZefPageRaw(text, "\r\nKnown references: \r\n");
    // The caller already holds the instance lock of cls, so cls is passed as the held class to
    // keep it from being locked a second time.
    ZefForEachLiveInstance(classes, cls, [&](ZefClass* holderClass, ZefObjectBase* holder) {
        XContainerClass* containerClass = XContainerClass::From(holderClass);
        // The cast to XContainer below is valid only for container classes, so the others are left
        // out here. The instance itself is skipped too: a reference to itself is not listed.
        if (containerClass == nullptr || holderClass->GetKind() != kZefKindContainer || holder == instance)
            return;
        if (Refers(containerClass, static_cast<XContainer*>(holder), instance)) {
            ZefWriteObjectLink(holder, text);
            ZefPageRaw(text, " ");
        }
    });
}

void ZefWriteContainerInstanceList(XTextStream& text, XContainerClass* cls, bool csv)
{
    (void)cls->Initialise(); // a class whose set-up fails shows what it has
    // Heading and rows run over this same count, which keeps their columns in step.
    const uint32_t fields = cls->GetAllFieldCount();
    // Held until the function returns, so the list cannot change between rows and each instance
    // stays alive while its values are read.
    std::lock_guard<ZefLock> lock(cls->InstanceLock());
    if (csv) {
        // CSV is not markup, so HTML mode is switched off, and it is still off when the function
        // returns.
        text.SetHtml(false);
        ZefPageRaw(text, std::string("List of instances for class '") + cls->GetName() + "'\r\n\r\n");
        // Null fields are left out both here and in the rows, so names and values line up. Each
        // name is followed by a comma, the last one too: fields A and B give "A,B,".
        for (uint32_t i = 0; i < fields; ++i)
            if (const XField* field = cls->GetField(i))
                ZefPageRaw(text, std::string(field->GetName()) + ",");
        ZefPageRaw(text, "\r\n");
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance()) {
            auto* instance = static_cast<XContainer*>(o);
            for (uint32_t i = 0; i < fields; ++i) {
                const XField* field = cls->GetField(i);
                if (field == nullptr)
                    continue;
                // An array shows just its number of elements, unquoted. An array of three elements
                // and a text abc give 3,"abc",
                ZefPageRaw(text, field->IsArray() ? std::to_string(ElementCount(field, instance))
                                                  : CsvQuoted(ValueText(field, instance)));
                ZefPageRaw(text, ",");
            }
            ZefPageRaw(text, "\r\n");
        }
        return;
    }
    ZefPageRaw(text, "<TABLE CLASS='instancelist' CELLPADDING=3 CELLSPACING=1>\n<CAPTION>List of instances</CAPTION>\n"
                     "<COLGROUP align=left>\n");
    for (uint32_t i = 0; i < fields; ++i)
        ZefPageRaw(text, "<COLGROUP align=right>\n");
    ZefPageRaw(text, "<THEAD valign=top>\n<TR CLASS='instancelist'><TH>Address</TH><TH>Flags</TH>\n");
    for (uint32_t i = 0; i < fields; ++i) {
        ZefPageRaw(text, "<TH>");
        // Unlike in the CSV form, a null field keeps an empty cell in the heading and in each row,
        // so later columns do not shift.
        if (const XField* field = cls->GetField(i))
            ZefPageText(text, field->GetName());
        ZefPageRaw(text, "</TH>");
    }
    ZefPageRaw(text, "<TBODY>");
    // Flips after each instance, so the first row has shade b, the second a.
    bool odd = false;
    for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance(), odd = !odd) {
        auto* instance = static_cast<XContainer*>(o);
        const char* shade = odd ? "a" : "b";
        ZefPageRaw(text, std::string("<TR class=instancelist_") + shade + "><TD class=instancelist_" + shade + ">");
        ZefWriteObjectLink(o, text);
        ZefPageRaw(text, "</TD><TD>" + FlagLetters(o->GetFlags()) + "</TD>");
        for (uint32_t i = 0; i < fields; ++i) {
            const XField* field = cls->GetField(i);
            ZefPageRaw(text, "<TD>");
            if (field != nullptr) {
                if (field->IsArray())
                    text << ElementCount(field, instance);
                else
                    ZefPageText(text, ValueText(field, instance));
            }
            ZefPageRaw(text, "</TD>");
        }
    }
    ZefPageRaw(text, "</TABLE>\n");
}

void ZefWriteClassGraph(XTextStream& text, const ZefClass* root)
{
    // Class names are code identifiers; quotes and backslashes are escaped all the same.
    auto quoted = [](const char* name) {
        // A name such as a"b becomes "a\"b", which DOT reads as one quoted identifier.
        std::string out = "\"";
        for (const char* p = name; *p != '\0'; ++p) {
            if (*p == '"' || *p == '\\')
                out += '\\';
            out += *p;
        }
        return out + "\"";
    };
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack. A
    // class is marked as written when it is taken off, not when it is pushed, so a class pushed
    // twice still gets its node and edge lines once.
    std::vector<const ZefClass*> pending{root};
    std::vector<const ZefClass*> written;
    while (!pending.empty()) {
        const ZefClass* cls = pending.back();
        pending.pop_back();
        bool seen = false;
        for (const ZefClass* w : written)
            seen = seen || w == cls;
        if (seen)
            continue;
        written.push_back(cls);
        ZefPageRaw(text, "    " + quoted(cls->GetName()) +
                             " [URL=" + quoted((std::string("/") + cls->GetName() + "/index.html").c_str()) + "];\n");
        ZefSubclassIterator children;
        for (ZefClass* child = children.First(cls, true); child != nullptr; child = children.Next()) {
            // Without this test a class handed back as its own child would get an edge to itself.
            if (child == cls)
                continue;
            ZefPageRaw(text, "    " + quoted(cls->GetName()) + " -> " + quoted(child->GetName()) + ";\n");
            // For a root A with the child B, the lines are the node A, the edge A to B, and then
            // the node B once it is taken off the stack.
            pending.push_back(child);
        }
    }
}

ZefResult ZefWriteContainerClassPage(XTextStream& text, const char* path)
{
    if (std::strcmp(path, "/index.html") == 0) {
        ZefWriteHtmlLink(text, ZefHtmlLink{"Graphical Hierarchy", "/XContainerClass/GraphHierarchy.html", nullptr});
        ZefPageRaw(text, "\r\n\r\n<TABLE border=1 width='100%'>\n<CAPTION>Active Container Classes</CAPTION>\n"
                         "<COLGROUP align=center>\n<COLGROUP align=left>\n<THEAD valign=top>\n<TR><TH>#<TH>Container"
                         "<TBODY>");
        for (uint32_t id = 0; id < XContainerClass::GetClassTableSize(); ++id) {
            ZefPageRaw(text, "<TR><TD>");
            text << id;
            // An id without a class still gets its row: ZefPageClassLink shows a null class as
            // <NULL>.
            ZefPageRaw(text, "<TD>");
            ZefPageClassLink(text, XContainerClass::GetClassById(id));
        }
        ZefPageRaw(text, "</TABLE>\n");
        return S_OK;
    }
    if (std::strcmp(path, "/GraphHierarchy.html") == 0) {
        ZefWriteHtmlLink(text, ZefHtmlLink{"GraphHierarchy.dot", "/XContainerClass/GraphHierarchy.dot",
                                           "The class graph in Graphviz's DOT language"});
        ZefPageRaw(text, "\r\n");
        return S_OK;
    }
    if (std::strcmp(path, "/GraphHierarchy.dot") == 0) {
        // DOT is plain text, so HTML mode goes off before anything is written.
        text.SetHtml(false);
        ZefPageRaw(text, "digraph G {\n    rankdir=LR;\n");
        for (ZefClass* cls : ZefSnapshotClasses()) {
            // Roots of the container family: registered as containers, parent outside the family.
            if (cls->GetKind() != kZefKindContainer)
                continue;
            const ZefClass* parent = cls->GetParent();
            // A class whose parent is another container class is skipped, because the walk from
            // its root reaches it. A class that is its own parent counts as a root; otherwise no
            // walk would start there.
            if (parent == nullptr || parent == cls || parent->GetKind() != kZefKindContainer)
                ZefWriteClassGraph(text, cls);
        }
        ZefPageRaw(text, "}\n");
        return S_OK;
    }
    return E_FAIL;
}
