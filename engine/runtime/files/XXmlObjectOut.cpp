/*
 * Walks an object graph twice through each object's own Write, first to find the reachable objects
 * and then to emit their fields as XML. The first WriteReference call starts both passes, and
 * m_state decides what the same Write methods do meanwhile: gather references, produce text or
 * refuse the call. Ids are settled between the passes, so a link can name an object whose element
 * comes later. Values become text, are checked and escaped, then gather in m_out and go to the
 * stream in chunks. The first failure sticks in m_status, which stops further output to the stream
 * and becomes the archive's result.
 */
#include "engine/runtime/files/XXmlObjectOut.h"

#include "engine/runtime/base/ZefBase64.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefUnit.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XXmlObjectOut, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XXmlObjectOut)
ZEF_INTERFACE_ENTRY(XXmlObjectOut, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XXmlObjectOut, XObjectOutputStream)
ZEF_END_INTERFACE_MAP()

// The XML unit: its one initialiser reads the tagging switch.
namespace {
// Read by AddRecord for each object, so a change affects objects collected afterwards; tags
// already stored stay.
bool gTaggingEnabled = false;

ZefResult XmlTaggingInit()
{
    uint32_t on = 0;
    (void)ZefGetSetting("XXml.TaggingEnabled", &on); // absent: off
    gTaggingEnabled = on != 0;
    // A missing setting is no error, so the initialiser succeeds either way.
    return S_OK;
}
} // namespace

ZEF_DEFINE_UNIT(XXml, "XXml", "{7D83E996-0376-45D6-A3F4-657D98EC0D4D}", true)
ZEF_UNIT_INITIALIZER(XXml, Tagging, "XXml_tagging", 0, &XmlTaggingInit, nullptr)

bool ZefXmlTaggingEnabled()
{
    return gTaggingEnabled;
}

void ZefSetXmlTaggingEnabled(bool on)
{
    gTaggingEnabled = on;
}

namespace {
// A threshold, not a cap: a piece is appended whole before the size is tested. With 65,000 bytes
// buffered, a piece of 1,000 makes one stream write of 66,000.
constexpr size_t kXmlObjectOutFlushSize = 64 * 1024;
constexpr size_t kBase64LineLength = 80;

// Element and attribute names come from code; a name XML cannot carry would make the archive
// unreadable, so it is refused.
bool IsXmlName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    for (const char* p = name; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Digits, hyphen and dot may not come first: "x1" passes, "1x" does not. Colons and bytes
        // above 0x7F are refused anywhere, which is stricter than XML itself.
        if (!letter && !(other && p != name))
            return false;
    }
    return true;
}

// Text an XML 1.0 document can hold: valid UTF-8 without control characters other than tab,
// line feed and carriage return.
bool IsXmlText(const char* text, size_t length)
{
    // The step varies: one byte for ASCII, the length of the whole sequence otherwise. Empty text
    // passes.
    for (size_t i = 0; i < length;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. Stray continuation bytes (0x80 to 0xBF) and
        // 0xC0 and 0xC1, which could only start overlong forms, give 0.
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // The length test must come before the loop below, which reads n - 1 bytes past i; it
        // refuses a sequence cut off by the end of the text.
        if (n == 0 || c > 0xF4 || i + n > length)
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for n of 2, 3 or 4.
        // The bytes E2 82 AC give 0x02, then 0x82, then 0x20AC.
        uint32_t cp = c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates, beyond U+10FFFF and the two non-characters XML excludes.
        if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ||
            cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += n;
    }
    return true;
}
} // namespace

XXmlObjectOut* XXmlObjectOut::Create()
{
    return static_cast<XXmlObjectOut*>(ZefCreateObject<XXmlObjectOut>(sClass));
}

XXmlObjectOut::XXmlObjectOut()
{
    // Slot 0 stands for the null reference. WriteReference falls back to index 0 for a null
    // object, so such a link reads href='Null', and the loop that writes elements starts at 1 to
    // pass over it.
    m_records.push_back({nullptr, "NilObject", "Null"});
}

XXmlObjectOut::~XXmlObjectOut()
{
    // Gives back the reference AddRecord took for each record. Collected objects therefore live as
    // long as the writer, not just until the archive is written.
    for (Record& r : m_records)
        if (r.Object != nullptr)
            r.Object->Release();
}

uint32_t XXmlObjectOut::GetClassCount(ZefClass* cls) const
{
    // The key is the exact class that GetClass returned, so objects of derived classes are counted
    // under their own class. The counts remain after the archive is finished.
    auto it = m_classCounts.find(cls);
    return it == m_classCounts.end() ? 0 : it->second;
}

ZefResult XXmlObjectOut::SetSkipDefaults(bool on)
{
    // Admit reads this in the writing pass only; set it before the root is written to cover the
    // whole archive.
    m_skipDefaults = on;
    return S_OK;
}

ZefResult XXmlObjectOut::SetStream(XStream* stream)
{
    // Text already buffered belongs to the current stream, so the stream cannot be exchanged while
    // an archive is under way.
    if (m_state == State::Collecting || m_state == State::Writing)
        return E_FAIL;
    m_stream = stream;
    return S_OK;
}

ZefResult XXmlObjectOut::Fail(ZefResult status, const char* what, const char* name)
{
    // The first failure is the archive's result; later ones add no further report.
    if (ZefSucceeded(m_status)) {
        // Once this holds a failure, Flush discards text instead of writing it. An object's Write
        // may ignore the error returned to it and the archive still fails. Plain returns such as
        // the E_POINTER in WriteGuid do not pass here and count only if that Write hands them on.
        m_status = status;
        ZefReportErrorF("XXmlObjectOut: %s '%.64s'\n", what, name != nullptr ? name : "(null)");
    }
    // The caller gets its own status, which can differ from the first one kept in m_status.
    return status;
}

// Output

void XXmlObjectOut::Put(const char* text, size_t length)
{
    m_out.append(text, length);
    if (m_out.size() >= kXmlObjectOutFlushSize)
        Flush();
}

void XXmlObjectOut::Put(const char* text)
{
    Put(text, std::strlen(text));
}

void XXmlObjectOut::PutEscaped(const char* text, size_t length, bool attribute)
{
    // Start of the stretch not yet copied. Ordinary characters are appended in one go when an
    // entity or the end is met: for "a<b", first "a", then "&lt;", and "b" after the loop.
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            // Escaped in element text too, since XML forbids a literal "]]>" there.
            entity = "&gt;";
            break;
        // A parser turns a raw carriage return into a line feed, and white space in an
        // attribute into blanks: character references keep them.
        case '\r':
            entity = "&#13;";
            break;
        case '\'':
            // Attribute values are delimited by single quotes, so a raw one would end the value
            // early. Element text needs no such escape.
            entity = attribute ? "&apos;" : nullptr;
            break;
        case '"':
            entity = attribute ? "&quot;" : nullptr;
            break;
        case '\n':
            entity = attribute ? "&#10;" : nullptr;
            break;
        case '\t':
            entity = attribute ? "&#9;" : nullptr;
            break;
        default:
            break;
        }
        if (entity == nullptr)
            continue;
        m_out.append(text + run, i - run);
        m_out.append(entity);
        run = i + 1;
    }
    m_out.append(text + run, length - run);
    if (m_out.size() >= kXmlObjectOutFlushSize)
        Flush();
}

void XXmlObjectOut::Flush()
{
    if (m_out.empty())
        return;
    // After a failure the text is still cleared below, so the buffer cannot grow while the
    // remaining records run through.
    if (ZefSucceeded(m_status)) {
        uint32_t written = 0;
        ZefResult r = m_stream->Write(m_out.data(), uint32_t(m_out.size()), &written);
        // A short write counts as a failure even when the call reports success; the remainder is
        // not retried.
        if (ZefFailed(r) || written != m_out.size())
            (void)Fail(ZefFailed(r) ? r : E_FAIL, "could not write the archive to its stream", "");
    }
    m_out.clear();
}

// The archive

ZefResult XXmlObjectOut::WriteArchive(ZefObjectBase* root, const char* name)
{
    if (m_stream == nullptr) {
        // Finished is final: a writer that was started without a stream refuses later references,
        // even if a stream is set afterwards.
        m_state = State::Finished;
        return Fail(E_POINTER, "no stream to write", name);
    }
    // Must be set before Collect, because the objects' Write methods call back into this writer
    // and branch on the state.
    m_state = State::Collecting;
    ZefResult r = Collect(root, name);
    // No text is produced while collecting, so a failure here leaves the stream untouched.
    if (ZefFailed(r)) {
        m_state = State::Finished;
        return r;
    }
    // Needs the complete record list and must precede the first element, whose links may point
    // forward to later records.
    AssignIds();

    Put("<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n");
    m_state = State::Writing;
    // No records are added during this pass, so the indices in m_table stay valid. A null root
    // leaves only slot 0 and gives an archive without object elements.
    for (size_t i = 1; i < m_records.size(); ++i) {
        ZefObjectBase* object = m_records[i].Object;
        const char* className = object->GetClass()->GetName();
        Put("    <");
        Put(className);
        Put(" id='");
        PutEscaped(m_records[i].Id.data(), m_records[i].Id.size(), true);
        Put("'>\n");
        const ZefResult written = static_cast<XContainer*>(object)->Write(this);
        // The loop goes on after a failure, but later text no longer reaches the stream. Chunks
        // flushed earlier remain there, so a failed archive may be partly written.
        if (ZefFailed(written))
            (void)Fail(written, "a record could not be written, of class", className);
        if (m_attributeMode) {
            // A group left open would swallow the next lines.
            m_attributeMode = false;
            Put("/>\n");
            (void)Fail(E_FAIL, "group left open in the record of class", className);
        }
        Put("    </");
        Put(className);
        Put(">\n");
    }
    Put("  </zefObjects>\n</zefArchive>\n");
    // Sends what is left below the threshold. It has to run before the return, since it can still
    // set m_status.
    Flush();
    m_state = State::Finished;
    return m_status;
}

ZefResult XXmlObjectOut::AddRecord(ZefObjectBase* object, const char* name)
{
    ZefClass* cls = object->GetClass();
    void* asked = nullptr;
    // This test is what permits the plain casts to XContainer in GatherReferences and
    // WriteArchive. All checks come before the record is made, so a refused object leaves no
    // record and no count.
    if (cls == nullptr || ZefFailed(object->QueryInterface(XContainer::kIid, &asked)) || asked == nullptr)
        return Fail(E_INVALIDARG, "only containers can be stored; refused the object under", name);
    // The query was only a test; the reference that keeps the object alive is the AddRef below.
    static_cast<XContainer*>(asked)->Release();
    if (!IsXmlName(cls->GetName()))
        return Fail(E_INVALIDARG, "class name is no XML name", cls->GetName());

    XString tag;
    if (gTaggingEnabled && m_tagProvider != nullptr && ZefFailed(m_tagProvider->GetTag(&tag, object)))
        tag = XStringEmpty;
    object->AddRef();
    // The tag is stored as a provisional id. When it is empty, AssignIds asks the id provider or
    // generates one.
    m_records.push_back({object, name != nullptr ? name : "", tag.GetText()});
    m_table.emplace(object, uint32_t(m_records.size() - 1));
    ++m_classCounts[cls];
    return S_OK;
}

ZefResult XXmlObjectOut::GatherReferences(ZefObjectBase* object, std::vector<Reached>* out)
{
    out->clear();
    // While this is set, WriteReference appends to the list instead of writing. Only the object's
    // direct references arrive here; Collect does the descending.
    m_gather = out;
    // Every container record is written through XContainer::Write.
    ZefResult r = static_cast<XContainer*>(object)->Write(this);
    m_gather = nullptr;
    // The sticky status goes first, so an error that the object's Write swallowed still ends the
    // collecting pass.
    return ZefFailed(m_status) ? m_status : r;
}

// Depth first and in field order, like a recursive walk, but with a stack of its own so that a
// long chain of objects cannot run the call stack out.
ZefResult XXmlObjectOut::Collect(ZefObjectBase* root, const char* name)
{
    if (root == nullptr)
        return S_OK;
    ZefResult r = AddRecord(root, name);
    if (ZefFailed(r))
        return r;
    struct Frame
    {
        std::vector<Reached> References;
        // Index of the next reference to follow, so the walk resumes here once the subtree of the
        // previous one is done.
        size_t Next = 0;
    };
    std::vector<Frame> stack(1);
    r = GatherReferences(root, &stack.back().References);
    while (ZefSucceeded(r) && !stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.References.size()) {
            stack.pop_back();
            continue;
        }
        // Moved out by value, because the emplace_back below may reallocate the stack and leave
        // top dangling.
        Reached next = std::move(top.References[top.Next++]);
        // Skipping known objects ends cycles and gives each object one record. If the root refers
        // to A and B, and A to C and B, the order is root, A, C, B; the root's own link to B finds
        // it already recorded.
        if (next.Object == nullptr || m_table.count(next.Object) != 0)
            continue;
        r = AddRecord(next.Object, next.Name.c_str());
        if (ZefFailed(r))
            break;
        stack.emplace_back();
        r = GatherReferences(next.Object, &stack.back().References);
    }
    return r;
}

std::string XXmlObjectOut::NextGeneratedId()
{
    for (;;) {
        char id[32];
        // The counter advances even when the id is taken: if a tag already uses "id-0", the next
        // try is "id-1". The caller must add the result to m_idsInUse.
        std::snprintf(id, sizeof id, "%s-%d", "id", m_idCounter++);
        if (m_idsInUse.count(id) == 0)
            return id;
    }
}

void XXmlObjectOut::AssignIds()
{
    // "obj-0" names the null object to readers, like "Null": no object may carry it.
    m_idsInUse.insert("obj-0");
    // Records are served in order, so the earlier one wins a clash: of two objects tagged "door",
    // the first keeps it and the second gets a generated id. Slot 0 comes first and reserves
    // "Null".
    for (Record& record : m_records) {
        if (!record.Id.empty()) {
            if (m_idsInUse.count(record.Id) != 0)
                record.Id = NextGeneratedId();
        } else {
            XString provided;
            // A provided id that another object already has would make links ambiguous.
            if (m_idProvider != nullptr && ZefSucceeded(m_idProvider->GetId(&provided, record.Object)) &&
                !provided.IsEmpty() && m_idsInUse.count(provided.GetText()) == 0)
                record.Id = provided.GetText();
            else
                record.Id = NextGeneratedId();
        }
        m_idsInUse.insert(record.Id);
    }
}

// Values

bool XXmlObjectOut::Admit(const char* name, bool isDefault, ZefResult* result)
{
    switch (m_state) {
    case State::Collecting:
        *result = S_OK;
        return false; // only references matter now
    case State::Writing:
        break;
    // Idle or Finished: values are accepted only inside an archive. This refusal bypasses Fail, so
    // it neither reports nor marks the archive as failed.
    default:
        *result = E_FAIL;
        return false;
    }
    // S_FALSE is a success code, so an object's Write that tests for failure carries on. The name
    // of a skipped value is not checked.
    if (isDefault && m_skipDefaults) {
        *result = S_FALSE;
        return false;
    }
    if (!IsXmlName(name)) {
        *result = Fail(E_INVALIDARG, "field name is no XML name", name);
        return false;
    }
    return true;
}

ZefResult XXmlObjectOut::WriteValueText(const char* name, const char* text, size_t length, bool isDefault)
{
    ZefResult r;
    if (!Admit(name, isDefault, &r))
        return r;
    // Checked before the first Put, so a refused value leaves no half-written element behind.
    if (!IsXmlText(text, length))
        return Fail(E_INVALIDARG, "text XML cannot carry (control character or broken UTF-8) in field", name);
    // Inside a group the value becomes one attribute of the element that BeginAttributes left
    // open, with a blank after it to separate the next.
    if (m_attributeMode) {
        Put(name);
        Put("='");
        PutEscaped(text, length, true);
        Put("' ");
    } else {
        Put("      <");
        Put(name);
        Put(">");
        PutEscaped(text, length, false);
        Put("</");
        Put(name);
        Put(">\n");
    }
    return S_OK;
}

// Writes an array as repeated elements with the same name and stops at the first failure: 1, 2, 3
// under "Count" become three Count elements. No length is stored, and an empty array leaves no
// trace.
template <class T, class F>
ZefResult XXmlObjectOut::WriteEach(const T* values, uint32_t count, const char* name, F write)
{
    // Value arrays hold no references, so the collecting pass can skip them.
    if (m_state == State::Collecting)
        return S_OK;
    if (values == nullptr && count != 0)
        return E_POINTER;
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = write(values[i]);
        if (ZefFailed(r))
            return r;
    }
    (void)name;
    return S_OK;
}

ZefResult XXmlObjectOut::BeginAttributes(const char* name)
{
    ZefResult r;
    if (!Admit(name, false, &r))
        return r;
    if (m_attributeMode)
        return Fail(E_FAIL, "groups do not nest; refused the group", name);
    Put("      <");
    Put(name);
    Put(" ");
    // Until EndAttributes, value and reference writes emit attributes. The flag is set only once
    // the element has been opened, so a refused group does not switch the mode.
    m_attributeMode = true;
    return S_OK;
}

ZefResult XXmlObjectOut::EndAttributes(const char* name)
{
    if (m_state == State::Collecting)
        return S_OK;
    // Only the mode is tested; the name is used for the report and is not compared with the one
    // that opened the group.
    if (m_state != State::Writing || !m_attributeMode)
        return Fail(E_FAIL, "group ended that was not begun", name);
    Put("/>\n");
    m_attributeMode = false;
    return S_OK;
}

ZefResult XXmlObjectOut::WriteReference(ZefObjectBase* object, const char* name)
{
    switch (m_state) {
    case State::Idle:
        // This call runs the whole archive and returns its result; the references met inside it
        // arrive here again in the other states.
        return WriteArchive(object, name);
    case State::Collecting:
        // The bare pointer is queued without a reference of its own. AddRecord takes one when the
        // walk gets to it, so the object must stay alive until then.
        if (object != nullptr && m_gather != nullptr)
            m_gather->push_back({object, name != nullptr ? name : ""});
        return S_OK;
    case State::Writing:
        break;
    default:
        return E_FAIL;
    }
    ZefResult r;
    if (!Admit(name, false, &r))
        return r;
    uint32_t index = 0;
    if (object != nullptr) {
        // An object's Write must report the same references in both passes; one that appears only
        // in the second has no id and fails the archive.
        auto it = m_table.find(object);
        // Only objects the collecting pass met have ids.
        if (it == m_table.end())
            return Fail(E_FAIL, "reference to an object that was not collected, under", name);
        index = it->second;
    }
    const std::string& id = m_records[index].Id;
    if (m_attributeMode) {
        Put(name);
        Put("='");
        PutEscaped(id.data(), id.size(), true);
        Put("' ");
    } else {
        Put("      <");
        Put(name);
        Put(" href='");
        PutEscaped(id.data(), id.size(), true);
        Put("'/>\n");
    }
    return S_OK;
}

// Passes each element through WriteReference in both passes, unlike WriteEach, because the
// collecting pass has to see them. Null elements are written as links to "Null", so the others
// keep their positions.
ZefResult XXmlObjectOut::WriteReferenceArray(ZefObjectBase* const* objects, uint32_t count, const char* name)
{
    if (objects == nullptr && count != 0)
        return E_POINTER;
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = WriteReference(objects[i], name);
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

ZefResult XXmlObjectOut::WriteGuid(const ZefGuid* guid, const char* name, bool isDefault)
{
    if (guid == nullptr)
        return E_POINTER;
    char text[40];
    // Always 38 characters: 32 hexadecimal digits, four hyphens and two braces, which fit the
    // buffer with the terminator.
    int n = std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid->Data1,
                          guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
                          guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteGuidArray(const ZefGuid* guids, uint32_t count, const char* name)
{
    return WriteEach(guids, count, name, [&](const ZefGuid& g) { return WriteGuid(&g, name, false); });
}

ZefResult XXmlObjectOut::WriteString(const XString* string, const char* name, bool isDefault)
{
    if (string == nullptr)
        return E_POINTER;
    // The string's own length is used rather than strlen, so a zero character within it is seen by
    // IsXmlText and refused.
    return WriteValueText(name, string->GetText(), size_t(string->GetLength()), isDefault);
}

ZefResult XXmlObjectOut::WriteStringArray(const XString* strings, uint32_t count, const char* name)
{
    return WriteEach(strings, count, name, [&](const XString& s) { return WriteString(&s, name, false); });
}

// Numbers: 9 and 17 significant digits read back to the same float and double bits.

ZefResult XXmlObjectOut::WriteFloat64(double value, const char* name, bool isDefault)
{
    char text[40];
    // 0.1 is written as 0.10000000000000001.
    int n = std::snprintf(text, sizeof text, "%.17g", value);
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteFloat64Array(const double* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](double v) { return WriteFloat64(v, name, false); });
}

ZefResult XXmlObjectOut::WriteFloat32(float value, const char* name, bool isDefault)
{
    char text[40];
    // 0.1f is written as 0.100000001; the widening to double is exact and adds no rounding.
    int n = std::snprintf(text, sizeof text, "%.9g", double(value));
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteFloat32Array(const float* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](float v) { return WriteFloat32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteUint64(uint64_t value, const char* name, bool isDefault)
{
    char text[32];
    int n = std::snprintf(text, sizeof text, "%" PRIu64, value);
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteUint64Array(const uint64_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](uint64_t v) { return WriteUint64(v, name, false); });
}

ZefResult XXmlObjectOut::WriteInt64(int64_t value, const char* name, bool isDefault)
{
    char text[32];
    int n = std::snprintf(text, sizeof text, "%" PRId64, value);
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteInt64Array(const int64_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](int64_t v) { return WriteInt64(v, name, false); });
}

ZefResult XXmlObjectOut::WriteUint32(uint32_t value, const char* name, bool isDefault)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%u", value);
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteUint32Array(const uint32_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](uint32_t v) { return WriteUint32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteInt32(int32_t value, const char* name, bool isDefault)
{
    char text[16];
    // The longest value, -2147483648, takes 11 characters and a terminator, within the 16 bytes.
    int n = std::snprintf(text, sizeof text, "%d", value);
    return WriteValueText(name, text, size_t(n), isDefault);
}

ZefResult XXmlObjectOut::WriteInt32Array(const int32_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](int32_t v) { return WriteInt32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteUint16(uint16_t value, const char* name, bool isDefault)
{
    return WriteUint32(value, name, isDefault);
}

ZefResult XXmlObjectOut::WriteUint16Array(const uint16_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](uint16_t v) { return WriteUint32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteInt16(int16_t value, const char* name, bool isDefault)
{
    return WriteInt32(value, name, isDefault);
}

ZefResult XXmlObjectOut::WriteInt16Array(const int16_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](int16_t v) { return WriteInt32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteUint8(uint8_t value, const char* name, bool isDefault)
{
    return WriteUint32(value, name, isDefault);
}

ZefResult XXmlObjectOut::WriteUint8Array(const uint8_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](uint8_t v) { return WriteUint32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteInt8(int8_t value, const char* name, bool isDefault)
{
    // Widening makes the value print as a number, not as a character: -5 becomes "-5".
    return WriteInt32(value, name, isDefault);
}

ZefResult XXmlObjectOut::WriteInt8Array(const int8_t* values, uint32_t count, const char* name)
{
    return WriteEach(values, count, name, [&](int8_t v) { return WriteInt32(v, name, false); });
}

ZefResult XXmlObjectOut::WriteBoolean(bool value, const char* name, bool isDefault)
{
    return value ? WriteValueText(name, "true", 4, isDefault) : WriteValueText(name, "false", 5, isDefault);
}

ZefResult XXmlObjectOut::WriteBooleanArray(const uint8_t* values, uint32_t count, const char* name)
{
    // Any nonzero byte counts as true, so 2 is written as "true".
    return WriteEach(values, count, name, [&](uint8_t v) { return WriteBoolean(v != 0, name, false); });
}

ZefResult XXmlObjectOut::WriteEnum(uint32_t value, const char* const* enumNames, const char* name, bool isDefault)
{
    // Checked before Admit, so a single bad value already fails in the collecting pass, even when
    // flagged as default. Array elements are skipped in that pass and are checked only while
    // writing.
    uint32_t count = ZefEnumNameCount(enumNames);
    // A value beyond the names has no text a reader would take back: it is refused.
    if (value >= count)
        return Fail(E_INVALIDARG, "enumeration value without a name in field", name);
    // Skips the leading part that the names share: an offset of 5 turns "Mode_Fast" into "Fast".
    const char* text = enumNames[value] + ZefEnumCommonPrefix(enumNames);
    return WriteValueText(name, text, std::strlen(text), isDefault);
}

ZefResult XXmlObjectOut::WriteEnumArray(const uint32_t* values, uint32_t count, const char* const* enumNames,
                                        const char* name)
{
    return WriteEach(values, count, name, [&](uint32_t v) { return WriteEnum(v, enumNames, name, false); });
}

// Binary blocks: base64 of the length (4 bytes, little-endian) then of the bytes, in lines of
// at most 80 characters inside a CDATA section (base64 never holds "]]>").
ZefResult XXmlObjectOut::WriteBinary(const void* data, uint32_t byteCount, const char* name)
{
    ZefResult r;
    // Comes first so that the collecting pass returns before any encoding is done.
    if (!Admit(name, false, &r))
        return r;
    if (data == nullptr && byteCount != 0)
        return E_POINTER;
    if (m_attributeMode)
        return Fail(E_FAIL, "a byte block cannot be a group component:", name);
    // Shifts fix the byte order whatever the host uses: 300 is stored as 2C 01 00 00. An empty
    // block still carries its four length bytes.
    uint8_t length[4] = {uint8_t(byteCount), uint8_t(byteCount >> 8), uint8_t(byteCount >> 16),
                         uint8_t(byteCount >> 24)};
    std::string text;
    ZefBase64Encode(length, sizeof length, &text);
    ZefBase64Encode(data, byteCount, &text);
    Put("      <");
    Put(name);
    Put("><![CDATA[");
    // The line feed comes before each line, so the closing "]]>" follows the last character
    // directly. A text of 200 characters gives lines of 80, 80 and 40.
    for (size_t at = 0; at < text.size(); at += kBase64LineLength) {
        Put("\n");
        Put(text.data() + at, std::min(kBase64LineLength, text.size() - at));
    }
    Put("]]>\n      </");
    Put(name);
    Put(">\n");
    return S_OK;
}

// Accepted and dropped in every state, so an object's Write can make this call without failing;
// nothing appears in the archive.
ZefResult XXmlObjectOut::WriteTag(const void*, uint32_t, const char*)
{
    return S_OK;
}

// The count is not stored, since array elements appear as separate elements of their own.
ZefResult XXmlObjectOut::WriteCount(uint32_t, const char*)
{
    return S_OK;
}
