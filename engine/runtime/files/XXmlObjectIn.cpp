/*
 * Rebuilds an object graph from an XML archive in two passes over the same handlers. The first
 * feeds the stream to expat, creates an object per object element, notes its id and stores the
 * elements in a record. The second replays that record and lets the objects read themselves, so a
 * link may name an object further down. While an object reads, its fields wait as children and
 * attributes, which the typed readers look up by name and mark used. Fix-ups run last. m_pass
 * tells the stages apart: 0 idle, 1 parse, 2 replay, 3 fix-ups.
 */
#include "engine/runtime/files/XXmlObjectIn.h"

#include "engine/runtime/base/ZefBase64.h"
#include "engine/runtime/base/ZefHexDigit.h"
#include "engine/runtime/base/ZefNumberText.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefTextBlank.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <expat.h>

ZEF_IMPLEMENT_CLASS(XXmlObjectIn, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XXmlObjectIn)
ZEF_INTERFACE_ENTRY(XXmlObjectIn, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XXmlObjectIn, XObjectInputStream)
ZEF_END_INTERFACE_MAP()

namespace {
// Bytes asked from the stream in each round of the parse loop.
constexpr uint32_t kReadSize = 16384;
// The most the record reserves ahead of a document's events.
constexpr uint64_t kMaxRecordReserve = 64ull * 1024 * 1024;

XML_Parser ParserOf(void* parser)
{
    return static_cast<XML_Parser>(parser);
}

// expat passes back the reader given to XML_SetUserData as the user pointer. The handlers only
// forward to it, which lets the replay call the same methods without a parser.
void XMLCALL StartElementHandler(void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<XXmlObjectIn*>(user)->OnStartElement(name, attributes);
}

void XMLCALL EndElementHandler(void* user, const XML_Char* name)
{
    static_cast<XXmlObjectIn*>(user)->OnEndElement(name);
}

void XMLCALL CharacterDataHandler(void* user, const XML_Char* text, int length)
{
    static_cast<XXmlObjectIn*>(user)->OnCharacterData(text, length);
}

void XMLCALL DoctypeHandler(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<XXmlObjectIn*>(user)->OnDoctype();
}

// Walks expat's list of alternating names and values, which ends with a null name. Null means the
// attribute is absent; a present but empty one gives an empty string.
const char* FindAttribute(const char** attributes, const char* name)
{
    for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return nullptr;
}

// The text without surrounding white space (hand-written archives may wrap values).
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && ZefIsBlank(text[begin]))
        ++begin;
    while (end > begin && ZefIsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Outside text shown in a log line: bounded, control characters replaced, so it stays one line.
std::string ShownText(const std::string& text)
{
    std::string shown = text.substr(0, 64);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

// Only the 38-character form the writer uses: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
bool ParseGuid(const std::string& raw, ZefGuid* out)
{
    std::string text = Trimmed(raw);
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    uint8_t bytes[16];
    int n = 0;
    // Each round turns two digits into one byte, and the extra step at its end passes the second
    // digit. The groups have even lengths, so a pair never straddles a dash.
    for (size_t i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24)
            continue;
        int hi = ZefHexDigitValue(text[i]);
        int lo = ZefHexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[n++] = uint8_t(hi << 4 | lo);
        ++i;
    }
    ZefGuid g;
    // The first three parts are numbers with the highest digits first: 0A1B2C3D gives the bytes 0A
    // 1B 2C 3D and Data1 0x0A1B2C3D, whatever the machine's byte order. The last eight bytes are
    // copied as they stand.
    g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    *out = g;
    return true;
}

} // namespace

XXmlObjectIn* XXmlObjectIn::Create()
{
    return static_cast<XXmlObjectIn*>(ZefCreateObject<XXmlObjectIn>(sClass));
}

XXmlObjectIn::XXmlObjectIn()
{
    // Slot 0 stays null: the null ids lead to it, and real objects are numbered from 1.
    m_objects.push_back(nullptr);
    (void)ZefGetCore()->QueryInterface(ZefClassRegistry::kIid, m_resolver.PutVoid()); // none: classes by name only
}

XXmlObjectIn::~XXmlObjectIn()
{
    Reset();
}

// Returns the reader to its state before a read, while stream, listener and resolver stay set. It
// runs at the start of a read, after a failed one and on destruction, so the objects of a
// successful read stay held until then.
void XXmlObjectIn::Reset()
{
    // Objects of the archive that only hold each other (a cycle nobody outside reaches) would
    // outlive the table's references: their links are cut first.
    XContainerCutUnheld(m_objects);
    // Each entry past slot 0 owns one reference, the one its QueryInterface gave.
    for (XContainer* object : m_objects)
        if (object != nullptr)
            object->Release();
    m_objects.assign(1, nullptr);
    m_ids.clear();
    m_classes.clear();
    m_headerClasses.clear();
    m_currentUnit.clear();
    m_fixups.Clear();
    m_record.Clear();
    m_recordLine = 0;
    m_current = nullptr;
    m_currentName.clear();
    m_currentAttributes.clear();
    m_children = ReusedList<Child>();
    m_childIndex.clear();
    m_lastQueue = nullptr;
    m_nextChild = 0;
    m_group = -1;
    m_inGroup = false;
    m_looseGroup.clear();
    m_looseFound = false;
    m_objectOrdinal = 0;
    m_budget = ZefObjectFileBudget();
    m_reported = false;
    m_partial = false;
}

XContainer* XXmlObjectIn::GetObject(uint32_t index) const
{
    // Callers count without the null slot, so index 0 is the root. The largest index wraps around
    // to slot 0 and still gives null.
    return index + 1 < m_objects.size() ? m_objects[index + 1] : nullptr;
}

ZefResult XXmlObjectIn::SetStream(XStream* stream)
{
    // The stream cannot be exchanged during a read, which includes the fix-ups.
    if (m_pass != 0)
        return E_FAIL;
    m_stream = stream;
    return S_OK;
}

ZefResult XXmlObjectIn::SetReadListener(XObjectReadListener* listener)
{
    m_listener = listener;
    return S_OK;
}

ZefResult XXmlObjectIn::SetClassResolver(ZefClassRegistry* resolver)
{
    m_resolver = resolver;
    // The cached classes came from the former resolver.
    m_classes.clear();
    return S_OK;
}

// Takes no version from the archive: the answer is the running program's own layout version, or 0
// for a class without class info.
uint8_t XXmlObjectIn::GetStoredLayoutVersion(ZefClass* cls)
{
    const ZefClassInfo* info = cls != nullptr ? cls->GetClassInfo() : nullptr;
    return info != nullptr ? info->LayoutVersion : 0;
}

// Marks the read as failed and reports the first refusal only. It does not stop the parser: the
// expat handlers do so through StopParser, and in the replay the loop sees kError after the event.
ZefResult XXmlObjectIn::Refuse(const char* what, const char* detail)
{
    m_parseState = kError;
    if (!m_reported) {
        m_reported = true;
        ZefReportErrorF("XXmlObjectIn: %s '%.64s' (line %lu)\n", what, detail != nullptr ? detail : "", CurrentLine());
    }
    return E_FAIL;
}

unsigned long XXmlObjectIn::CurrentLine() const
{
    // Objects read their fields when their end is replayed, so a message about a field names the
    // line of the object's end tag.
    if (m_parser != nullptr)
        return XML_GetCurrentLineNumber(ParserOf(m_parser));
    return m_pass == 2 ? static_cast<unsigned long>(m_recordLine) : 0;
}

// XML_FALSE makes the stop final, so XML_ParseBuffer returns an error instead of waiting to be
// resumed. In the replay there is no parser and nothing happens.
void XXmlObjectIn::StopParser()
{
    if (m_parser != nullptr)
        XML_StopParser(ParserOf(m_parser), XML_FALSE);
}

// The whole archive

ZefResult XXmlObjectIn::ReadArchive(ZefObjectBase** slot)
{
    if (m_stream == nullptr)
        return E_POINTER;
    Reset();
    // Links to these ids give a null reference without a warning. An object element that carries
    // one of them is refused, because the id is already taken.
    m_ids["Null"] = 0;
    m_ids["obj-0"] = 0;

    ZefResult r = ParseDocument();
    if (ZefSucceeded(r))
        r = ReadRecordedObjects();
    m_pass = 0;
    m_current = nullptr;
    // The record and the buffers kept for reuse go with the read.
    m_record.Clear();
    m_recordLine = 0;
    m_children = ReusedList<Child>();
    m_currentAttributes = ReusedList<Attribute>();
    m_childIndex.clear();
    m_lastQueue = nullptr;
    if (ZefFailed(r)) {
        // A refused archive keeps nothing: links among its objects (cycles among them) are cut so
        // that letting go of the objects frees them.
        for (XContainer* object : m_objects)
            if (object != nullptr)
                XContainerCutLinks(object);
        Reset();
        return r;
    }

    // Fix-ups, highest priority first, in registration order among equals.
    m_pass = 3;
    // With m_pass at 3 a fix-up may register further ones, but the value readers answer with a
    // failure.
    m_fixups.Run(this, "XXmlObjectIn");
    m_pass = 0;

    // The first object element is the root. Its new reference is taken before the old one is
    // dropped, in case both are the same object. An archive without objects leaves the slot as it
    // was.
    if (m_objects.size() > 1 && slot != nullptr) {
        ZefObjectBase* root = m_objects[1];
        root->AddRef();
        if (*slot != nullptr)
            (*slot)->Release();
        *slot = root;
    }
    // S_FALSE means that the graph was built, but some object, value or link could not be taken as
    // written.
    return m_partial ? S_FALSE : S_OK;
}

// Runs the parse pass, reading blocks straight into expat's own buffer. Success needs both the end
// of the data and a closed archive element.
ZefResult XXmlObjectIn::ParseDocument()
{
    m_pass = 1;
    m_parseState = kExpectArchive;
    m_objectOrdinal = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        return E_OUTOFMEMORY;
    m_parser = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &StartElementHandler, &EndElementHandler);
    XML_SetCharacterDataHandler(parser, &CharacterDataHandler);
    XML_SetStartDoctypeDeclHandler(parser, &DoctypeHandler);

    // The record of a document takes about as many bytes as its text (markup and indentation
    // drop out, lengths come in): room for that is made once, rather than by growing through
    // every size up to it.
    XStreamStat stat = {};
    if (ZefSucceeded(m_stream->Stat(&stat)))
        m_record.Reserve(size_t(std::min<uint64_t>(stat.Size, kMaxRecordReserve)));

    ZefResult result = S_OK;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, int(kReadSize));
        if (buffer == nullptr) {
            result = E_OUTOFMEMORY;
            break;
        }
        uint32_t got = 0;
        ZefResult r = m_stream->Read(buffer, kReadSize, &got);
        // The end shows either as its own result code or as success with no bytes. Both lead to a
        // last call with length zero and the final flag, in which expat reports elements left
        // open.
        bool end = r == ZEF_E_ENDOFDATA || (ZefSucceeded(r) && got == 0);
        if (ZefFailed(r) && !end) {
            result = r;
            (void)Refuse("the archive's stream failed to read", "");
            break;
        }
        if (end)
            got = 0;
        if (XML_ParseBuffer(parser, int(got), end) != XML_STATUS_OK) {
            // Our own refusals stop the parser; expat's are reported here.
            if (m_parseState != kError)
                (void)Refuse("not well-formed XML:", XML_ErrorString(XML_GetErrorCode(parser)));
            result = E_FAIL;
            break;
        }
        if (m_parseState == kError) {
            result = E_FAIL;
            break;
        }
        if (end)
            break;
    }
    if (ZefSucceeded(result) && m_parseState != kDone)
        result = Refuse("the archive ends early", "");
    XML_ParserFree(parser);
    m_parser = nullptr;
    return result;
}

ZefResult XXmlObjectIn::ReadRecordedObjects()
{
    // The same handlers as the parse, now with every object made: the n-th object element is
    // the n-th object.
    m_pass = 2;
    // The record holds only object elements and their content, so the replay starts past the
    // archive element and the header.
    m_parseState = kInObjects;
    m_objectOrdinal = 0;
    // End events come without a name. An object's is remembered from its start for EndObject to
    // compare; for a field OnEndElement does not look at the name.
    const char* objectName = nullptr;
    ZefXmlObjectRecord::Cursor cursor(m_record);
    ZefXmlObjectRecord::Event event;
    while (cursor.Next(&event)) {
        switch (event.What) {
        case ZefXmlObjectRecord::Kind::ObjectStart:
            objectName = event.Name;
            m_recordLine = event.Line;
            OnStartElement(event.Name, event.Attributes);
            break;
        case ZefXmlObjectRecord::Kind::FieldStart:
            OnStartElement(event.Name, event.Attributes);
            break;
        case ZefXmlObjectRecord::Kind::Text:
            OnCharacterData(event.Text, int(event.Length));
            break;
        case ZefXmlObjectRecord::Kind::FieldEnd:
            OnEndElement("");
            break;
        case ZefXmlObjectRecord::Kind::ObjectEnd:
            m_recordLine = event.Line;
            OnEndElement(objectName != nullptr ? objectName : "");
            break;
        }
        // With no parser to stop, this test is what ends the replay after a refusal.
        if (m_parseState == kError)
            return E_FAIL;
    }
    m_parseState = kDone;
    return S_OK;
}

// Parser callbacks

void XXmlObjectIn::OnDoctype()
{
    // Archives carry no document type; its entity declarations are no business of a reader.
    (void)Refuse("document type declarations are not accepted", "");
    StopParser();
}

// Moves the state one level down, refusing an element that has no place inside its parent. A field
// holds only text: an element within one meets the default case.
void XXmlObjectIn::OnStartElement(const char* name, const char** attributes)
{
    switch (m_parseState) {
    case kExpectArchive:
        m_parseState = std::strcmp(name, "zefArchive") == 0 ? kInArchive : kError;
        break;
    case kInArchive:
        if (std::strcmp(name, "zefArchiveHeader") == 0)
            m_parseState = kInHeader;
        else if (std::strcmp(name, "zefObjects") == 0)
            m_parseState = kInObjects;
        else
            m_parseState = kError;
        break;
    case kInHeader:
        if (std::strcmp(name, "unit") != 0) {
            m_parseState = kError;
            break;
        }
        m_parseState = kInUnit;
        if (m_pass == 1) {
            const char* unit = FindAttribute(attributes, "name");
            m_currentUnit = unit != nullptr ? unit : "";
        }
        break;
    case kInUnit:
        if (std::strcmp(name, "class") != 0) {
            m_parseState = kError;
            break;
        }
        if (m_pass == 1) {
            const char* n = FindAttribute(attributes, "name");
            const char* count = FindAttribute(attributes, "instancecount");
            const char* base = FindAttribute(attributes, "baseid");
            // The header is kept as text, with an empty string for an absent attribute.
            m_headerClasses.push_back(
                {m_currentUnit, n != nullptr ? n : "", count != nullptr ? count : "", base != nullptr ? base : ""});
        }
        break;
    case kInObjects:
        StartObject(name, attributes);
        break;
    case kInObject:
        m_parseState = kInField;
        // In the parse other objects may still be missing, so the field is only stored; the replay
        // lines it up for its object to read.
        if (m_pass == 1)
            m_record.AddFieldStart(name, attributes);
        else
            AddChild(name, attributes);
        break;
    case kError:
        // expat may still deliver events after a stop; the first refusal stands.
        return;
    default:
        m_parseState = kError;
        break;
    }
    if (m_parseState == kError) {
        (void)Refuse("unexpected element", name);
        StopParser();
    }
}

// Moves the state back to the enclosing element. Sections and fields go by the state alone, since
// expat lets only matching tags through. kInUnit has to look at the name, because the class
// elements inside it have no state of their own.
void XXmlObjectIn::OnEndElement(const char* name)
{
    switch (m_parseState) {
    case kExpectArchive:
    case kInArchive:
        m_parseState = std::strcmp(name, "zefArchive") == 0 ? kDone : kError;
        break;
    case kInHeader:
        m_parseState = kInArchive;
        break;
    case kInUnit:
        if (std::strcmp(name, "unit") == 0)
            m_parseState = kInHeader;
        break;
    case kInObjects:
        m_parseState = kInArchive;
        break;
    case kInObject:
        EndObject(name);
        break;
    case kInField:
        m_parseState = kInObject;
        if (m_pass == 1)
            m_record.AddFieldEnd();
        break;
    default:
        break;
    }
    // A refusal made inside EndObject arrives here too; it was reported there, so this one adds no
    // second message.
    if (m_parseState == kError) {
        (void)Refuse("unexpected end of element", name);
        StopParser();
    }
}

// In the parse, makes the object for the element and records the element. In the replay, finds
// that object again by its ordinal and resets the look-up state for its fields.
void XXmlObjectIn::StartObject(const char* name, const char** attributes)
{
    m_parseState = kInObject;
    const char* id = FindAttribute(attributes, "id");
    if (m_pass == 1) {
        ZefClass* cls = nullptr;
        // Only names that passed the container test get into the cache, so a hit needs no further
        // check.
        if (auto known = m_classes.find(std::string_view(name)); known != m_classes.end()) {
            cls = known->second;
        } else {
            cls = m_resolver != nullptr ? m_resolver->FindClassByName(name) : nullptr;
            // Only container classes are made from archive text: nothing else can read itself,
            // and outside data must not bring arbitrary classes to life.
            if (cls == nullptr || !cls->IsDerivedFrom(&XContainer::sClass)) {
                (void)Refuse("Unable to resolve type", name);
                StopParser();
                return;
            }
            m_classes.emplace(name, cls);
        }
        // Counted before the instance is made, so an archive over the limit creates no further
        // object.
        if (!m_budget.Take(cls, 1)) {
            (void)Refuse("more objects than one file may make, at element", name);
            StopParser();
            return;
        }
        ZefObjectBase* created = cls->CreateInstance();
        void* asked = nullptr;
        if (created != nullptr)
            (void)created->QueryInterface(XContainer::kIid, &asked); // refused below when none
        if (asked == nullptr) {
            // A fresh instance has no reference yet, so taking and dropping one is what frees it.
            if (created != nullptr) {
                created->AddRef();
                created->Release();
            }
            (void)Refuse("could not create an object of class", name);
            StopParser();
            return;
        }
        // An object without an id is made and read all the same, but no link can reach it. The
        // number stored with the id is the slot the object gets below, so it must be taken before
        // the push_back.
        if (id != nullptr && id[0] != '\0') {
            if (!m_ids.emplace(id, uint32_t(m_objects.size())).second) {
                // The object is not in m_objects yet, so Reset would not release it.
                static_cast<XContainer*>(asked)->Release();
                (void)Refuse("id used twice", id);
                StopParser();
                return;
            }
        }
        m_objects.push_back(static_cast<XContainer*>(asked)); // the query's reference
        // Recorded only once the object is in the table, which keeps the n-th recorded element and
        // the n-th object together.
        m_record.AddObjectStart(name, attributes, CurrentLine());
        return;
    }
    // Reading the record: the n-th object element is the n-th object made.
    uint32_t index = ++m_objectOrdinal;
    // The ordinal begins at 1, past the null slot. Reading on after a mismatch would give one
    // object the fields of another.
    if (index >= m_objects.size() || std::strcmp(m_objects[index]->GetClass()->GetName(), name) != 0) {
        (void)Refuse("the recorded elements do not match the objects made, at element", name);
        StopParser();
        return;
    }
    m_current = m_objects[index];
    m_currentName = name;
    m_currentAttributes.clear();
    for (const char** a = attributes; a[0] != nullptr; a += 2)
        SetAttribute(m_currentAttributes.Add(), a);
    m_nextAttribute = 0;
    // m_childIndex is not cleared along with the children: its queues carry the ordinal of their
    // object, and a stale one is recognised by it.
    m_children.clear();
    // The last queue lists children of the former object, so the shortcut in AddChild must not
    // start from it.
    m_lastQueue = nullptr;
    m_nextChild = 0;
    m_group = -1;
    m_inGroup = false;
    m_looseGroup.clear();
    m_looseFound = false;
}

// The replay lets the object read itself here, not at its start tag, because only now are all of
// its fields lined up and can be asked for in another order than the text has.
void XXmlObjectIn::EndObject(const char* name)
{
    m_parseState = kInObjects;
    if (m_pass == 1)
        m_record.AddObjectEnd(CurrentLine());
    if (m_pass != 2 || m_current == nullptr)
        return;
    if (m_currentName != name) {
        (void)Refuse("object element ends under another name", name);
        return;
    }
    XContainer* object = m_current;
    // An object that refuses what it read (a field refusing a record of another class, a
    // record whose values are out of range) is reported; reading goes on with the next.
    if (ZefFailed(object->Read(this)) && m_parseState != kError) {
        // Only the object's own failure counts as partial; after a refusal the state is kError and
        // the whole read ends.
        m_partial = true;
        unsigned long line = CurrentLine();
        ZefReportErrorF("XXmlObjectIn: an object of class %s was not read as written (line %lu)\n", name, line);
        if (m_listener != nullptr)
            m_listener->ValueNotRead(object, nullptr, nullptr);
    }
    // An object may give up between BeginAttributes and EndAttributes, so a group it left open is
    // closed for it.
    m_inGroup = false;
    m_group = -1;
    m_looseGroup.clear();
    m_looseFound = false;
    if (m_listener != nullptr) {
        for (const Child& child : m_children)
            if (!child.Used)
                m_listener->ExtraField(object, child.Name.c_str(), child.Text.c_str());
        for (const Attribute& a : m_currentAttributes)
            if (!a.Used)
                m_listener->ExtraField(object, a.Name.c_str(), a.Value.c_str());
    }
    m_current = nullptr;
    m_children.clear();
    m_lastQueue = nullptr;
    m_currentAttributes.clear();
}

// Adds a field of the current object and files its index in the queue of its name, so that
// repeated elements are handed out in document order.
void XXmlObjectIn::AddChild(const char* name, const char** attributes)
{
    const uint32_t index = uint32_t(m_children.size());
    Child& child = m_children.Add();
    child.Name = name;
    // The entry may have served an earlier field, so its old text, flags and attributes are
    // cleared one by one.
    child.Attributes.clear();
    for (const char** a = attributes; a[0] != nullptr; a += 2)
        SetAttribute(child.Attributes.Add(), a);
    child.Text.clear();
    child.Bytes.clear();
    child.NextAttribute = 0;
    child.Decoded = false;
    child.BadBlock = false;
    child.Used = false;
    // Repeated elements (the entries of an array) follow each other.
    NameQueue* queue = m_lastQueue;
    // The queue of the previous child is tried first: in an array of 1000 entries only the first
    // needs the look-up by name.
    if (queue == nullptr || m_children[queue->Children.back()].Name != child.Name) {
        auto it = m_childIndex.find(std::string_view(child.Name));
        // Children and m_lastQueue keep pointers to these queues, so the map's values must not
        // move when a name is added.
        if (it == m_childIndex.end())
            it = m_childIndex.emplace(child.Name, NameQueue()).first;
        queue = &it->second;
        // A queue with another ordinal still lists the children of an earlier object and is
        // emptied before its first use for this one.
        if (queue->Object != m_objectOrdinal) {
            queue->Children.clear();
            queue->Next = 0;
            queue->Object = m_objectOrdinal;
        }
    }
    queue->Children.push_back(index);
    child.Queue = queue;
    m_lastQueue = queue;
}

void XXmlObjectIn::SetAttribute(Attribute& attribute, const char* const* nameAndValue)
{
    attribute.Name = nameAndValue[0];
    attribute.Value = nameAndValue[1];
    attribute.Used = false;
}

void XXmlObjectIn::OnCharacterData(const char* text, int length)
{
    // Also drops the indentation that expat delivers between elements.
    if (m_parseState != kInField || length <= 0)
        return;
    if (m_pass == 1) {
        m_record.AddText(text, size_t(length));
        return;
    }
    // Text belongs to the child added last. One field's text may come in several pieces, so it is
    // appended.
    if (m_pass != 2 || m_children.empty())
        return;
    // CDATA sections and escaped text are the same content: XML tools turn one into the other.
    m_children.back().Text.append(text, size_t(length));
}

bool XXmlObjectIn::IsByteBlock(const char* name, Child& first)
{
    // A field the class declares is a byte block exactly when it is a byte array: a string list
    // may hold base64-like text. Values a class writes itself (no declared field) are a byte
    // block when the text reads as one.
    XContainerClass* cls = m_current != nullptr ? XContainerClass::From(m_current->GetClass()) : nullptr;
    XField* field = cls != nullptr && name != nullptr ? cls->FindField(name) : nullptr;
    if (field != nullptr)
        return field->IsArray() && field->GetValueType() != nullptr && field->GetValueType()->GetSize() == 1;
    // Decoding is the test itself. The bytes stay in the child, so a later ReadBinary does not
    // decode them again.
    return DecodeBlock(first);
}

bool XXmlObjectIn::DecodeBlock(Child& child)
{
    // Both outcomes are remembered, so a child is decoded at most once.
    if (child.Decoded || child.BadBlock)
        return child.Decoded;
    // Eight characters of length (4 bytes, little-endian), then the bytes. Blanks and line ends
    // (also carriage returns) may stand anywhere.
    const std::string& text = child.Text;
    size_t at = 0;
    int seen = 0;
    // Blanks are passed without being counted, which leaves at just behind the eighth real
    // character.
    for (; at < text.size() && seen < 8; ++at)
        if (!ZefIsBlank(text[at]))
            ++seen;
    std::vector<uint8_t> length;
    std::vector<uint8_t> bytes;
    // For BQAAAA==AQIDBAU= the first eight characters give 05 00 00 00, a length of 5, and the
    // rest gives the bytes 1 to 5. The parts are decoded apart because the first ends in its own
    // padding.
    if (seen < 8 || !ZefBase64Decode(text.data(), at, &length) || length.size() != 4 ||
        !ZefBase64Decode(text.data() + at, text.size() - at, &bytes)) {
        child.BadBlock = true;
        return false;
    }
    uint32_t declared =
        uint32_t(length[0]) | uint32_t(length[1]) << 8 | uint32_t(length[2]) << 16 | uint32_t(length[3]) << 24;
    // A longer block is cut to its length; a shorter one lacks bytes that no one can supply.
    if (declared > bytes.size()) {
        child.BadBlock = true;
        return false;
    }
    bytes.resize(declared);
    child.Bytes = std::move(bytes);
    child.Decoded = true;
    return true;
}

// Finding values

bool XXmlObjectIn::Reading() const
{
    // Values are there only while the replay has an object open; at other times the typed readers
    // return E_FAIL.
    return m_pass == 2 && m_current != nullptr;
}

XXmlObjectIn::NameQueue* XXmlObjectIn::FindQueue(const char* name)
{
    auto it = m_childIndex.find(std::string_view(name));
    // Names met in earlier objects stay in the index, but count as absent when the ordinal is not
    // the current one.
    if (it == m_childIndex.end() || it->second.Object != m_objectOrdinal)
        return nullptr;
    return &it->second;
}

XXmlObjectIn::Child* XXmlObjectIn::PeekChild(const char* name)
{
    // Fields are mostly read in the order they were written: the child after the last one taken
    // is tried before the look-up by name. It answers only when it is its name's first unused one.
    NameQueue* q = nullptr;
    if (m_nextChild < m_children.size() && m_children[m_nextChild].Name == name)
        q = m_children[m_nextChild].Queue;
    else
        q = FindQueue(name);
    if (q == nullptr)
        return nullptr;
    // Used children are passed here and not when they are taken, as EndAttributes marks its child
    // without touching the queue. Next only moves forward, so walking an array does not start over
    // for each entry.
    while (q->Next < q->Children.size() && m_children[q->Children[q->Next]].Used)
        ++q->Next;
    return q->Next < q->Children.size() ? &m_children[q->Children[q->Next]] : nullptr;
}

XXmlObjectIn::Child* XXmlObjectIn::TakeChild(const char* name)
{
    Child* child = PeekChild(name);
    if (child != nullptr) {
        child->Used = true;
        // After child 4 has been taken, child 5 is the first guess for the next name.
        m_nextChild = size_t(child - m_children.data()) + 1;
    }
    return child;
}

// Searches from the hint and wraps around: with four attributes and a hint of 2 the order is 2, 3,
// 0, 1, so reads in written order hit at once. Used attributes are passed over, and null means
// that none of that name is left.
XXmlObjectIn::Attribute* XXmlObjectIn::TakeAttribute(ReusedList<Attribute>& attributes, uint32_t* hint,
                                                     const char* name)
{
    const size_t count = attributes.size();
    const size_t start = *hint < count ? *hint : 0;
    for (size_t n = 0; n < count; ++n) {
        size_t i = start + n < count ? start + n : start + n - count;
        Attribute& a = attributes[i];
        if (!a.Used && a.Name == name) {
            a.Used = true;
            *hint = uint32_t(i + 1);
            return &a;
        }
    }
    return nullptr;
}

// Silent inside a group, where a component may be absent; EndAttributes reports the group as a
// whole if nothing of it was found.
void XXmlObjectIn::ReportMissing(const char* name)
{
    if (m_listener != nullptr && !m_inGroup)
        m_listener->MissingField(m_current, name);
}

// Takes the next unused value of the name. In a group that has an element, only that element's
// attributes count; otherwise the object's own attributes come first and its child elements
// second. The text still belongs to the reader's buffers, so the pointer is good only while the
// current object is read.
const std::string* XXmlObjectIn::FindValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (m_inGroup && m_group >= 0) {
        Child& group = m_children[size_t(m_group)];
        Attribute* a = TakeAttribute(group.Attributes, &group.NextAttribute, name);
        return a != nullptr ? &a->Value : nullptr;
    }
    const std::string* found = nullptr;
    if (!m_currentAttributes.empty()) {
        Attribute* a = TakeAttribute(m_currentAttributes, &m_nextAttribute, name);
        found = a != nullptr ? &a->Value : nullptr;
    }
    if (found == nullptr) {
        Child* child = TakeChild(name);
        found = child != nullptr ? &child->Text : nullptr;
    }
    if (found != nullptr && m_inGroup)
        m_looseFound = true; // a component of a group without its element
    return found;
}

// Opens a group whose components are attributes of one child element, such as a field pos with
// attributes x and y. The child is only peeked at here; EndAttributes marks it used, whether or
// not its components were read.
ZefResult XXmlObjectIn::BeginAttributes(const char* name)
{
    if (!Reading())
        return E_FAIL;
    Child* child = name != nullptr ? PeekChild(name) : nullptr;
    m_group = child != nullptr ? int32_t(child - m_children.data()) : -1;
    // Without its element the components may still stand as the object's own values; whether
    // the group is missing is known only at its end.
    m_looseGroup = child == nullptr && name != nullptr ? name : "";
    m_looseFound = false;
    m_inGroup = true;
    return S_OK;
}

ZefResult XXmlObjectIn::EndAttributes(const char*)
{
    if (!Reading())
        return E_FAIL;
    // A group is missing only if it had neither an element nor a single component among the
    // object's own values.
    const bool missing = m_inGroup && m_group < 0 && !m_looseFound && !m_looseGroup.empty();
    if (m_group >= 0) {
        m_children[size_t(m_group)].Used = true;
        m_nextChild = size_t(m_group) + 1;
    }
    // Closed before the report, because ReportMissing says nothing while m_inGroup is set. The
    // name in m_looseGroup is needed for the report and goes last.
    m_group = -1;
    m_inGroup = false;
    m_looseFound = false;
    if (missing)
        ReportMissing(m_looseGroup.c_str());
    m_looseGroup.clear();
    return S_OK;
}

// The loop shared by the scalar readers. The parse function answers S_OK, S_FALSE for text that is
// no value of the type, or a failure, which ends the call. When the values run out, the result is
// S_FALSE and the remaining entries keep what they held. With a null out the values are used up
// but not stored.
template <class T, class Parse> ZefResult XXmlObjectIn::ReadEach(T* out, uint32_t count, const char* name, Parse parse)
{
    if (!Reading())
        return E_FAIL;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string* text = FindValue(name);
        if (text == nullptr) {
            ReportMissing(name);
            return S_FALSE;
        }
        // Parsed into a local, so a bad text leaves its entry alone: from 1, x, 3 the entries 0
        // and 2 are set, and the call still returns S_OK.
        T value;
        ZefResult r = parse(*text, &value);
        if (ZefFailed(r))
            return r;
        if (r != S_OK) {
            // No value of the type: reported, and the destination keeps what it holds.
            ReportValueNotRead(name, *text);
            continue;
        }
        if (out != nullptr)
            out[i] = value;
    }
    return S_OK;
}

// The pointer type picks the parser for T, so one template serves the eight integer types.
template <class T> ZefResult XXmlObjectIn::ReadIntegers(T* out, uint32_t count, const char* name)
{
    return ReadEach(out, count, name, [](const std::string& text, T* value) -> ZefResult {
        return ZefParseInteger(text.data(), text.size(), value) ? S_OK : S_FALSE;
    });
}

// A malformed GUID refuses the whole archive, where a bad number only costs its own value: the
// failure code passes through ReadEach.
ZefResult XXmlObjectIn::ReadGuidArray(ZefGuid* out, uint32_t count, const char* name)
{
    return ReadEach(out, count, name, [&](const std::string& text, ZefGuid* value) -> ZefResult {
        return ParseGuid(text, value) ? S_OK : Refuse("bad GUID in field", name);
    });
}

ZefResult XXmlObjectIn::ReadGuid(ZefGuid* out, const char* name)
{
    return ReadGuidArray(out, 1, name);
}

// Assigns straight from the stored text instead of parsing into a temporary as ReadEach does.
// Blanks around the text are kept. Values before a missing one stay assigned.
ZefResult XXmlObjectIn::ReadStringArray(XString* out, uint32_t count, const char* name)
{
    if (!Reading())
        return E_FAIL;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string* text = FindValue(name);
        if (text == nullptr) {
            ReportMissing(name);
            return S_FALSE;
        }
        // Tested before the size is narrowed to int for Assign.
        if (text->size() > size_t(XString::kMaxLength))
            return Refuse("text too long for a string in field", name);
        if (out != nullptr && ZefFailed(out[i].Assign(text->c_str(), int(text->size()))))
            return Refuse("could not store the text of field", name);
    }
    return S_OK;
}

ZefResult XXmlObjectIn::ReadString(XString* out, const char* name)
{
    return ReadStringArray(out, 1, name);
}

ZefResult XXmlObjectIn::ReadFloat64Array(double* out, uint32_t count, const char* name)
{
    return ReadEach(out, count, name, [](const std::string& text, double* value) -> ZefResult {
        return ZefParseFloat(text.data(), text.size(), value) ? S_OK : S_FALSE;
    });
}

ZefResult XXmlObjectIn::ReadFloat64(double* out, const char* name)
{
    return ReadFloat64Array(out, 1, name);
}

ZefResult XXmlObjectIn::ReadFloat32Array(float* out, uint32_t count, const char* name)
{
    // Rounded once to float; a finite text beyond the float range is no float value.
    return ReadEach(out, count, name, [](const std::string& text, float* value) -> ZefResult {
        return ZefParseFloat(text.data(), text.size(), value) ? S_OK : S_FALSE;
    });
}

ZefResult XXmlObjectIn::ReadFloat32(float* out, const char* name)
{
    return ReadFloat32Array(out, 1, name);
}

ZefResult XXmlObjectIn::ReadUint64Array(uint64_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadInt64Array(int64_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadUint32Array(uint32_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadInt32Array(int32_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadUint16Array(uint16_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadInt16Array(int16_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadUint8Array(uint8_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadInt8Array(int8_t* out, uint32_t count, const char* name)
{
    return ReadIntegers(out, count, name);
}
ZefResult XXmlObjectIn::ReadUint64(uint64_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadInt64(int64_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadUint32(uint32_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadInt32(int32_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadUint16(uint16_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadInt16(int16_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadUint8(uint8_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}
ZefResult XXmlObjectIn::ReadInt8(int8_t* out, const char* name)
{
    return ReadIntegers(out, 1, name);
}

// Exactly "true" or "false"; any other text is reported and leaves the value as it was.
ZefResult XXmlObjectIn::ReadBooleanArray(uint8_t* out, uint32_t count, const char* name)
{
    return ReadEach(out, count, name, [](const std::string& text, uint8_t* value) -> ZefResult {
        if (text == "true")
            *value = 1;
        else if (text == "false")
            *value = 0;
        else
            return S_FALSE;
        return S_OK;
    });
}

ZefResult XXmlObjectIn::ReadBoolean(bool* out, const char* name)
{
    // A missing or bad text leaves this byte untouched, so it starts as the current value and *out
    // comes back unchanged.
    uint8_t value = out != nullptr && *out ? 1 : 0;
    ZefResult r = ReadBooleanArray(&value, 1, name);
    if (out != nullptr)
        *out = value != 0;
    return r;
}

// By full enumerator name or without the common prefix, compared exactly; numbers are not taken,
// and a text that names no enumerator is reported and leaves the value as it was.
ZefResult XXmlObjectIn::ReadEnumArray(uint32_t* out, uint32_t count, const char* const* enumNames, const char* name)
{
    uint32_t names = ZefEnumNameCount(enumNames);
    size_t prefix = ZefEnumCommonPrefix(enumNames);
    return ReadEach(out, count, name, [&](const std::string& text, uint32_t* value) -> ZefResult {
        for (uint32_t i = 0; i < names; ++i) {
            const char* n = enumNames[i];
            // With the names kColorRed and kColorBlue and a prefix length of 6, both kColorRed and
            // Red give index 0. The length test keeps n + prefix within the name.
            if (text == n || (std::strlen(n) >= prefix && text == n + prefix)) {
                *value = i;
                return S_OK;
            }
        }
        return S_FALSE;
    });
}

ZefResult XXmlObjectIn::ReadEnum(uint32_t* out, const char* const* enumNames, const char* name)
{
    return ReadEnumArray(out, 1, enumNames, name);
}

// Copies the first byteCount bytes of one block. Asking for fewer than it holds is allowed, asking
// for more refuses the archive. ReadCount tells the size beforehand without using up the child.
ZefResult XXmlObjectIn::ReadBinary(void* out, uint32_t byteCount, const char* name)
{
    if (!Reading())
        return E_FAIL;
    Child* child = name != nullptr ? TakeChild(name) : nullptr;
    if (child == nullptr) {
        ReportMissing(name);
        return S_FALSE;
    }
    if (!DecodeBlock(*child))
        return Refuse("no readable base64 block in field", name);
    if (byteCount > child->Bytes.size())
        return Refuse("byte block shorter than asked in field", name);
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (out != nullptr && byteCount != 0)
        std::memcpy(out, child->Bytes.data(), byteCount);
    return S_OK;
}

// Fields are found by name, so there is no marker to compare and nothing is taken.
ZefResult XXmlObjectIn::ExpectTag(const void*, uint32_t, const char*)
{
    return S_OK;
}

// Tells how many values of the name are left without using them up: three unused elements give 3,
// a byte block its decoded size, a lone attribute 1, and nothing at all 0 with S_OK.
ZefResult XXmlObjectIn::ReadCount(uint32_t* out, const char* name)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    if (!Reading())
        return E_FAIL;
    if (name == nullptr)
        return S_OK;
    NameQueue* queue = FindQueue(name);
    if (queue != nullptr) {
        // The byte block is tried before the elements are counted; otherwise a block of 500 bytes
        // in one element would count as 1.
        Child* first = PeekChild(name);
        if (first != nullptr && IsByteBlock(name, *first)) {
            // A byte array that the class declares was recognised without looking at its text, so
            // this is where bad text shows.
            if (!DecodeBlock(*first))
                return Refuse("no readable base64 block in field", name);
            *out = uint32_t(first->Bytes.size());
            return S_OK;
        }
        uint32_t n = 0;
        for (uint32_t index : queue->Children)
            if (!m_children[index].Used)
                ++n;
        *out = n;
        if (n != 0)
            return S_OK;
    }
    // A single value may stand as an attribute of the object element.
    for (const Attribute& a : m_currentAttributes)
        if (!a.Used && a.Name == name) {
            *out = 1;
            break;
        }
    return S_OK;
}

// References

// A link to an id that no object has reads as a null reference (hand-edited archives drop
// objects); one warning line names the id.
void XXmlObjectIn::WarnDanglingLink(const char* field, const std::string& id)
{
    unsigned long line = CurrentLine();
    (void)ZefGetLogStream(kZefLogEngineSet, kZefLogWarning)
        ->Printf("XXmlObjectIn: field '%.64s' links to id '%s' that no object has; read as null (line %lu)\n",
                 field != nullptr ? field : "", ShownText(id).c_str(), line);
    // A dangling link does not fail the read, but makes ReadArchive answer S_FALSE.
    m_partial = true;
    if (m_listener != nullptr)
        m_listener->ValueNotRead(m_current, field, id.c_str());
}

// Marks the read as partial and lets the caller go on with its next value. The log line gets a
// shortened text, the listener the whole one.
void XXmlObjectIn::ReportValueNotRead(const char* field, const std::string& text)
{
    m_partial = true;
    unsigned long line = CurrentLine();
    ZefClass* cls = m_current != nullptr ? m_current->GetClass() : nullptr;
    ZefReportErrorF("XXmlObjectIn: field '%.64s' of %s: the text '%s' cannot be read as written; the field keeps "
                    "its value (line %lu)\n",
                    field != nullptr ? field : "", cls != nullptr ? cls->GetName() : "an object",
                    ShownText(text).c_str(), line);
    if (m_listener != nullptr)
        m_listener->ValueNotRead(m_current, field, text.c_str());
}

// Plays two parts: called while idle it reads the whole archive and puts the root into slot;
// called by an object during the replay it takes one link field. There, a missing field and a link
// without a target both store null.
ZefResult XXmlObjectIn::ReadReference(ZefObjectBase** slot, const char* name)
{
    if (m_pass == 0)
        return ReadArchive(slot);
    // During the parse not all objects exist yet, so the slot is left alone.
    if (m_pass == 1)
        return S_OK;
    if (!Reading())
        return Refuse("reference read outside an object:", name);
    Child* child = name != nullptr ? TakeChild(name) : nullptr;
    ZefObjectBase* object = nullptr;
    if (child == nullptr) {
        ReportMissing(name);
    } else {
        const Attribute* href = nullptr;
        for (Attribute& a : child->Attributes)
            if (a.Name == "href") {
                a.Used = true;
                href = &a;
                break;
            }
        // An element without a link reads as the null object.
        if (href != nullptr) {
            // The parse entered the ids of all objects, so links forward, backward and to the
            // object itself resolve alike.
            auto it = m_ids.find(href->Value);
            if (it != m_ids.end())
                object = m_objects[it->second];
            else
                WarnDanglingLink(name, href->Value);
        }
    }
    // The link has been used up even without a slot, so the next read of this name gets the next
    // element.
    if (slot == nullptr)
        return S_OK;
    // Taken before the old reference is released, in case the slot already holds this object.
    if (object != nullptr)
        object->AddRef();
    if (*slot != nullptr)
        (*slot)->Release();
    *slot = object;
    return S_OK;
}

// Does not stop at a missing element as ReadEach does: with two links and a count of 3, the third
// slot becomes null and is reported missing.
ZefResult XXmlObjectIn::ReadReferenceArray(ZefObjectBase** slots, uint32_t count, const char* name)
{
    if (!Reading())
        return E_FAIL;
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = ReadReference(slots != nullptr ? &slots[i] : nullptr, name);
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

ZefResult XXmlObjectIn::ReadReferenceAs(void**, const ZefGuid&, const char*)
{
    return E_NOTIMPL;
}

// Keeps the function until the whole graph has been read; context is held as a bare pointer and
// must stay valid until then. Reset drops the list, so fix-ups registered before a read starts, or
// during one that fails, do not run.
ZefResult XXmlObjectIn::RegisterFixup(void* context, XObjectFixupFunction function, int32_t priority)
{
    if (function == nullptr)
        return E_POINTER;
    m_fixups.Add(context, function, priority);
    return S_OK;
}
