// The XML object archive: the text the writer produces, what the reader accepts and refuses,
// round trips of generated graphs, and broken input.
#include "tests/engine/runtime/files/XmlArchiveTestContainers.h"
#include "tests/engine/runtime/object/ReleaseServicesAtExit.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/FailingStream.h"
#include "tests/support/RequireTool.h"

#include "engine/runtime/base/ZefBase64.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks the XML object writer and reader against exact text, against hand-written archives and
// against each other. Save turns a graph into text, Archive wraps hand-written objects in the
// document frame, and Load reads text into a Loaded, which keeps the result, the reader and the
// root together. Links hold references, so a graph with cycles has to be cut with XmlUnlinkAll
// before it is let go; Loaded does this itself, while graphs built by a test are cut by that test.
// Classes are registered once, before the first test runs. Later tests bring in command-line tools
// and the binary archive as independent judges.
class RegisterClasses : public ::testing::Environment
{
public:
    void SetUp() override { EXPECT_EQ(ZefRegisterPendingClasses(), S_OK); }
};
::testing::Environment* const gRegisterClasses = ::testing::AddGlobalTestEnvironment(new RegisterClasses);

template <class T> ZefPtr<T> Make()
{
    // Through the class object, which sets the class up on first use.
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Takes the length from GetSize, not from the capacity, because the buffer may be larger than what
// was written. The text is a copy, so it outlives the stream. Zero bytes are kept, which lets
// SaveBinary use this for binary archives too.
std::string StreamText(XMemoryStream* stream)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
    return buffer != nullptr ? std::string(static_cast<const char*>(buffer), stream->GetSize()) : std::string();
}

ZefPtr<XMemoryStream> StreamOf(const std::string& text)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    EXPECT_EQ(stream->Write(text.data(), uint32_t(text.size()), nullptr), S_OK);
    // Back to the start: after the write the position is at the end, and a reader given the stream
    // would find nothing.
    EXPECT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    return stream;
}

// With a result pointer the caller judges the outcome, as the refusal tests do; without one,
// anything but S_OK fails the running test, S_FALSE included. The text written so far is returned
// either way.
std::string Save(ZefObjectBase* root, ZefResult* result = nullptr, XXmlIdProvider* ids = nullptr)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
    EXPECT_EQ(writer->SetStream(stream.Get()), S_OK);
    writer->SetIdProvider(ids);
    ZefResult r = writer->WriteReference(root, "Root");
    if (result != nullptr)
        *result = r;
    else {
        EXPECT_EQ(r, S_OK);
    }
    return StreamText(stream.Get());
}

// Records what the reader tells its listener.
class RecordingListener : public XObjectReadListener
{
public:
    // Objects are not recorded; tests look at them through the loaded graph instead.
    void ObjectRead(uint32_t, ZefObjectBase*) override {}
    void ExtraField(ZefObjectBase*, const char* name, const char* value) override
    {
        // Entries are joined as name=value; in the order they arrive, so one string comparison
        // checks names, values, order and count together.
        Extra += std::string(name) + "=" + value + ";";
    }
    void MissingField(ZefObjectBase*, const char* name) override { Missing += std::string(name) + ";"; }
    void ValueNotRead(ZefObjectBase*, const char* name, const char* value) override
    {
        // Name and value may be null here: a missing name is shown as (object) and a missing value
        // as an empty text, since building a std::string from a null pointer is undefined.
        Unread += std::string(name != nullptr ? name : "(object)") + "=" + (value != nullptr ? value : "") + ";";
    }
    std::string Extra;
    std::string Missing;
    std::string Unread;
};

// Owns one reference to the root and keeps the reader, so a test can reach objects by their index
// in the archive and not just through links. The destructor needs the reader as well, to find the
// objects it has to unlink.
struct Loaded
{
    ZefResult Result = E_FAIL;
    ZefPtr<XXmlObjectIn> Reader;
    ZefObjectBase* Root = nullptr;

    Loaded() = default;
    // A copy would hold the same Root without a reference of its own, and the two destructors
    // would release it twice.
    Loaded(const Loaded&) = delete;
    ~Loaded()
    {
        // Cycles keep objects alive: cut every link before letting go.
        std::vector<XContainer*> all;
        // The reader is null when Load never ran. Objects are taken from the reader's list rather
        // than by following links, so those the root does not reach are cut too.
        for (uint32_t i = 0; Reader && i < Reader->GetObjectCount(); ++i)
            all.push_back(Reader->GetObject(i));
        // Must come before the root is released: with the links still in place, objects in a cycle
        // would keep each other alive and upset the live counts other tests compare.
        XmlUnlinkAll(all.data(), uint32_t(all.size()));
        if (Root != nullptr)
            Root->Release();
    }
    // Gives null when nothing was loaded or when the root is of another class, so tests can check
    // the class with one ASSERT_NE.
    template <class T> T* As() const { return dynamic_cast<T*>(Root); }
};

// Failures to set up the reader fail the test here, but the outcome of the read itself goes into
// Result unjudged, because many callers expect S_FALSE or E_FAIL. The listener has to be set
// before ReadReference, which does all the reading.
void Load(const std::string& text, Loaded* out, XObjectReadListener* listener = nullptr)
{
    out->Reader = ZefPtr<XXmlObjectIn>(XXmlObjectIn::Create());
    ZefPtr<XMemoryStream> stream = StreamOf(text);
    EXPECT_EQ(out->Reader->SetStream(stream.Get()), S_OK);
    EXPECT_EQ(out->Reader->SetReadListener(listener), S_OK);
    out->Result = out->Reader->ReadReference(&out->Root, "Root");
}

// The objects are pasted in as they are, without escaping or checking. This is what lets BadCases
// build broken documents with the same helper.
std::string Archive(const std::string& objects)
{
    return "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n" + objects + "  </zefObjects>\n</zefArchive>\n";
}

// Writer text

TEST(XmlArchiveWriter, WritesTheDocumentLayout)
{
    ZefPtr<XmlAllTypes> root = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> child = Make<XmlAllTypes>();
    root->m_Text = "a<b";
    root->m_Pos[0] = 1;
    root->m_Pos[1] = 2;
    root->m_Pos[2] = 3;
    // Link fields are plain pointers that own a reference, so setting one by hand goes with an
    // AddRef on the target. Without it, the object would be released once too often when the link
    // is cut.
    root->m_Link = child.Get();
    child->AddRef();
    child->SetInternalFlags(8);
    child->m_Mode = 2;

    std::string text = Save(root.Get());
    // rfind with position 0 can match at the start of the text and nowhere else, so this is a
    // prefix test.
    EXPECT_EQ(text.rfind("<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n    <XmlAllTypes id='id-0'>\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("      <Text>a&lt;b</Text>\n"), std::string::npos);
    EXPECT_NE(text.find("      <Pos x='1' y='2' z='3' />\n"), std::string::npos);
    EXPECT_NE(text.find("      <Link href='id-1'/>\n"), std::string::npos);
    EXPECT_NE(text.find("      <Other href='Null'/>\n"), std::string::npos);
    EXPECT_NE(text.find("    <XmlAllTypes id='id-1'>\n      <InternalFlags>8</InternalFlags>\n"), std::string::npos);
    EXPECT_NE(text.find("      <Mode>2</Mode>\n"), std::string::npos) << "enumeration fields are numbers";
    // Neither field was changed from its constructed value, and the writer leaves such fields out.
    EXPECT_EQ(text.find("UserFlags"), std::string::npos);
    EXPECT_EQ(text.find("DxFieldCount"), std::string::npos);
    // Flags 0: no line for the root, so the child's line is the only one.
    EXPECT_EQ(text.find("InternalFlags"), text.rfind("InternalFlags") - std::strlen("InternalFlags>8</"));
    const std::string end = "    </XmlAllTypes>\n  </zefObjects>\n</zefArchive>\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(XmlArchiveWriter, WritesByteBlocksAsBase64InCdata)
{
    ZefPtr<XmlBlob> blob = Make<XmlBlob>();
    std::string text = Save(blob.Get());
    // The empty block is the eight characters of its length 0.
    EXPECT_NE(text.find("      <Block><![CDATA[\nAAAAAA==]]>\n      </Block>\n"), std::string::npos) << text;

    // 100 bytes take 136 base64 characters, and the four length bytes in front take 8 more. The
    // 144 characters are written as one line of 80 and one of 64, which is what the expected text
    // below spells out.
    for (uint8_t i = 0; i < 100; ++i)
        blob->m_Data.push_back(i);
    text = Save(blob.Get());
    std::string encoded;
    // The length is stored as four bytes, lowest first.
    uint8_t length[4] = {100, 0, 0, 0};
    ZefBase64Encode(length, 4, &encoded);
    // Appends to the text of the length. The two are encoded separately, so the padding of the
    // length stands in the middle of the block and the data starts afresh at the ninth character.
    ZefBase64Encode(blob->m_Data.data(), blob->m_Data.size(), &encoded);
    ASSERT_GT(encoded.size(), 80u);
    std::string expected =
        "<Block><![CDATA[\n" + encoded.substr(0, 80) + "\n" + encoded.substr(80) + "]]>\n      </Block>\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(XmlArchiveWriter, AnEmptyByteArrayIsAnEmptyBlockThatReadsBackUnreported)
{
    ZefPtr<XmlAllTypes> o = Make<XmlAllTypes>();
    std::string text = Save(o.Get());
    EXPECT_NE(text.find("      <Bytes><![CDATA[\nAAAAAA==]]>\n      </Bytes>\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Values"), std::string::npos) << "other empty arrays write nothing";

    RecordingListener listener;
    Loaded back;
    Load(text, &back, &listener);
    ASSERT_EQ(back.Result, S_OK);
    // The array would be empty even if the reader had skipped the element, so the listener checks
    // below are needed to show that the block was recognised and taken.
    EXPECT_EQ(back.As<XmlAllTypes>()->m_Bytes.GetCount(), 0u);
    EXPECT_EQ(listener.Extra.find("Bytes"), std::string::npos) << listener.Extra;
    EXPECT_EQ(listener.Missing.find("Bytes"), std::string::npos) << listener.Missing;
}

TEST(XmlArchiveWriter, FloatsKeepTheirBitsAndTextsTheirCharacters)
{
    ZefPtr<XmlAllTypes> o = Make<XmlAllTypes>();
    // Nine significant digits are enough to identify any float and seventeen any double, which is
    // why 0.1f is written as 0.100000001 and 0.1 as 0.10000000000000001. Fewer digits could read
    // back as a neighbouring value.
    o->m_F32 = 0.1f;
    o->m_F64 = 0.1;
    o->m_U64 = std::numeric_limits<uint64_t>::max();
    o->m_I64 = std::numeric_limits<int64_t>::min();
    // A carriage return has to be written as a character reference, because an XML parser turns a
    // literal CR LF into a single line feed. The text already contains the characters &amp;, whose
    // ampersand must be escaped again so that they come back as five characters and not as one.
    o->m_Text = "x\r\n&amp;'\"";
    std::string text = Save(o.Get());
    EXPECT_NE(text.find("<F32>0.100000001</F32>"), std::string::npos);
    EXPECT_NE(text.find("<F64>0.10000000000000001</F64>"), std::string::npos);
    EXPECT_NE(text.find("<U64>18446744073709551615</U64>"), std::string::npos);
    EXPECT_NE(text.find("<I64>-9223372036854775808</I64>"), std::string::npos);
    EXPECT_NE(text.find("<Text>x&#13;\n&amp;amp;'\"</Text>"), std::string::npos) << text;

    Loaded back;
    Load(text, &back);
    ASSERT_EQ(back.Result, S_OK);
    XmlAllTypes* r = back.As<XmlAllTypes>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_F32, 0.1f);
    EXPECT_EQ(r->m_F64, 0.1);
    EXPECT_EQ(r->m_U64, o->m_U64);
    EXPECT_EQ(r->m_I64, o->m_I64);
    EXPECT_STREQ(r->m_Text.GetText(), "x\r\n&amp;'\"");
}

TEST(XmlArchiveWriter, RefusesTextXmlCannotCarry)
{
    // A control character that XML 1.0 does not allow, a UTF-8 lead byte without its continuation,
    // and a surrogate encoded as if it were a character. No escape could carry these, so the
    // writer has to refuse.
    for (const char* bad : {"bell\a", "\xC3", "\xED\xA0\x80"}) {
        ZefPtr<XmlAllTypes> o = Make<XmlAllTypes>();
        o->m_Text = bad;
        ErrorReportCapture errors;
        // Starts as S_OK so that a Save that never set the result would fail the comparison below.
        ZefResult r = S_OK;
        Save(o.Get(), &r);
        EXPECT_EQ(r, E_INVALIDARG) << bad;
        EXPECT_EQ(errors.Count(), 1);
    }
}

class FixedIds : public XXmlIdProvider
{
public:
    ZefResult GetId(XString* id, ZefObjectBase* object) override
    {
        // The cast is unchecked, so this provider may be used only for graphs made entirely of
        // XmlAllTypes.
        auto* o = static_cast<XmlAllTypes*>(object);
        // An error stands for having no id to offer. The writer then generates one and the archive
        // is still written, as the object d in the next test shows.
        if (o->m_Text.IsEmpty())
            return E_FAIL;
        *id = o->m_Text;
        return S_OK;
    }
};

TEST(XmlArchiveWriter, IdsFromTheProviderStayUnique)
{
    ZefPtr<XmlAllTypes> a = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> b = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> c = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> d = Make<XmlAllTypes>();
    a->m_Text = "tank's <id>";
    b->m_Text = "tank's <id>"; // taken: generated instead
    c->m_Text = "Null";        // the null object's: generated instead
    EXPECT_EQ(a->m_Children.Append(b.Get()), S_OK);
    EXPECT_EQ(a->m_Children.Append(c.Get()), S_OK);
    EXPECT_EQ(a->m_Children.Append(d.Get()), S_OK); // no id from the provider: generated
    FixedIds ids;
    std::string text = Save(a.Get(), nullptr, &ids);
    // The id stands in a single-quoted attribute, so the apostrophe has to be escaped along with
    // the angle brackets. In element text, as tested above, quotes stay as they are.
    EXPECT_NE(text.find("<XmlAllTypes id='tank&apos;s &lt;id&gt;'>"), std::string::npos) << text;
    // The first object uses the provider's id and the other three need generated ones. Their
    // numbers start at 0, so the counter runs over generated ids and not over objects.
    EXPECT_NE(text.find("<XmlAllTypes id='id-0'>"), std::string::npos);
    EXPECT_NE(text.find("<XmlAllTypes id='id-1'>"), std::string::npos);
    EXPECT_NE(text.find("<XmlAllTypes id='id-2'>"), std::string::npos);

    Loaded back;
    Load(text, &back);
    ASSERT_EQ(back.Result, S_OK);
    // The links in the archive use the same ids as the objects, so all three children are found
    // only if every replaced id was also used in the links.
    EXPECT_EQ(back.As<XmlAllTypes>()->m_Children.GetCount(), 3u);
}

class TextTags : public XXmlTagProvider
{
public:
    // Hands out the object's text without checking whether it is empty or already used; keeping
    // ids unique is left to the writer. The cast requires that the graph holds nothing but
    // XmlAllTypes.
    ZefResult GetTag(XString* tag, ZefObjectBase* object) override
    {
        *tag = static_cast<XmlAllTypes*>(object)->m_Text;
        return S_OK;
    }
};

TEST(XmlArchiveWriter, TagsBecomeIdsOnlyWhileTaggingIsOn)
{
    ZefPtr<XmlAllTypes> a = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> b = Make<XmlAllTypes>();
    a->m_Text = "first";
    b->m_Text = "first"; // taken by a: generated instead
    EXPECT_EQ(a->m_Children.Append(b.Get()), S_OK);
    TextTags tags;
    // Each call makes a new writer, because a writer produces just one archive. The tag provider
    // is set in both runs, so the global switch is the only difference between them.
    auto saveTagged = [&] {
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
        EXPECT_EQ(writer->SetStream(stream.Get()), S_OK);
        writer->SetTagProvider(&tags);
        EXPECT_EQ(writer->WriteReference(a.Get(), "Root"), S_OK);
        return StreamText(stream.Get());
    };
    EXPECT_FALSE(ZefXmlTaggingEnabled()) << "the setting is absent from the compiled table";
    EXPECT_NE(saveTagged().find("<XmlAllTypes id='id-0'>"), std::string::npos);
    ZefSetXmlTaggingEnabled(true);
    std::string tagged = saveTagged();
    // The switch is global and would leak into later tests. It is turned off before the checks,
    // and saveTagged uses only non-fatal expectations, so control reaches this line even when one
    // of them fails.
    ZefSetXmlTaggingEnabled(false);
    EXPECT_NE(tagged.find("<XmlAllTypes id='first'>"), std::string::npos) << tagged;
    EXPECT_NE(tagged.find("<XmlAllTypes id='id-0'>"), std::string::npos) << tagged;
    // The link must carry the replacement id too. Had it kept the tag, b's place in the children
    // would point back at a.
    EXPECT_NE(tagged.find("<Children href='id-0'/>"), std::string::npos) << tagged;
}

TEST(XmlArchiveWriter, OneWriterWritesOneArchive)
{
    ZefPtr<XmlAllTypes> o = Make<XmlAllTypes>();
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
    // Before a stream is set there is nowhere to write, and the writer answers with an error.
    EXPECT_EQ(writer->WriteUint32(1, "Early", false), E_FAIL);
    EXPECT_EQ(writer->SetStream(stream.Get()), S_OK);
    ASSERT_EQ(writer->WriteReference(o.Get(), "Root"), S_OK);
    uint32_t size = stream->GetSize();
    EXPECT_EQ(writer->WriteReference(o.Get(), "Again"), E_FAIL);
    EXPECT_EQ(writer->WriteUint32(1, "Late", false), E_FAIL);
    // Refusing is not enough: the calls above must not have added a byte behind the closed
    // document.
    EXPECT_EQ(stream->GetSize(), size);
}

TEST(XmlArchiveWriter, EnumerationsAreWrittenByNameAndReadByEitherName)
{
    ZefPtr<XmlBlob> blob = Make<XmlBlob>();
    std::string text = Save(blob.Get());
    EXPECT_EQ(text.find("<Mode>"), std::string::npos) << "the default is left out";
    blob->m_Mode = 1;
    text = Save(blob.Get());
    EXPECT_NE(text.find("      <Mode>Dynamic</Mode>\n"), std::string::npos) << text;

    const struct
    {
        const char* Text;
        uint32_t Expected;
    } kCases[] = {{"Dynamic", 1}, {"kModeIgnore", 2}, {" Static ", 7}, {"2", 7}, {"Nothing", 7}};
    for (const auto& c : kCases) {
        ErrorReportCapture errors;
        Loaded back;
        // The full and the short enumerator name are both accepted, but only when they match
        // exactly: " Static " fails because of its blanks and "2" because a number is not a name.
        Load(Archive(std::string("<XmlBlob><Mode>") + c.Text + "</Mode></XmlBlob>"), &back);
        // A text that names no enumerator is reported: the archive was not read whole.
        ASSERT_EQ(back.Result, c.Expected == 7 ? S_FALSE : S_OK) << c.Text;
        EXPECT_EQ(errors.Count(), c.Expected == 7 ? 1 : 0) << errors.Text();
        XmlBlob* read = back.As<XmlBlob>();
        EXPECT_EQ(read->m_Mode, c.Expected == 7 ? 0u : c.Expected) << c.Text; // 7: left as constructed
    }

    // The enumerators used here are 0, 1 and 2. Writing the bare number 3 would produce text that
    // the reader refuses, so the writer fails instead of saving something that cannot be loaded.
    blob->m_Mode = 3; // no name: nothing a reader could take back
    ErrorReportCapture errors;
    ZefResult r = S_OK;
    Save(blob.Get(), &r);
    EXPECT_EQ(r, E_INVALIDARG);
    EXPECT_EQ(errors.Count(), 1);
}

TEST(XmlArchiveStreams, FailuresOfTheStreamAreReportedNotHidden)
{
    // Lives on the stack and is handed out by plain pointer. It is declared before the writer and
    // the reader, so it is destroyed after them.
    FailingStream broken(E_OUTOFMEMORY, E_OUTOFMEMORY);
    ZefPtr<XmlAllTypes> o = Make<XmlAllTypes>();
    ErrorReportCapture errors;
    ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
    EXPECT_EQ(writer->SetStream(&broken), S_OK);
    // The stream's own error code has to come through unchanged, not replaced by a general E_FAIL.
    EXPECT_EQ(writer->WriteReference(o.Get(), "Root"), E_OUTOFMEMORY);
    EXPECT_EQ(errors.Count(), 1);

    // Drops the writer's report so that the count below is the reader's alone.
    errors.Clear();
    ZefPtr<XXmlObjectIn> reader(XXmlObjectIn::Create());
    EXPECT_EQ(reader->SetStream(&broken), S_OK);
    ZefObjectBase* root = nullptr;
    EXPECT_EQ(reader->ReadReference(&root, "Root"), E_OUTOFMEMORY);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(errors.Count(), 1);
}

// Reader: what hand-written archives may look like

struct ReaderCase
{
    const char* Name;
    // Null selects a complete document with a header in front of the objects, built in the test
    // body, instead of text for Archive.
    const char* Objects;
    int32_t I32;
    const char* Text;
    // Only the second component is compared, as it is enough to tell whether the group was read
    // and its parts were assigned by name.
    float PosY;
    const char* Extra;
    // Compared as a prefix, because the full list would name nearly every field of the class. Null
    // skips the check.
    const char* Missing;
    ZefResult Result = S_OK; // S_FALSE: read, but some value not as written
};

// Some rules are visible only in the expected texts. An unread child element is reported before an
// unread attribute, hence "Unknown=9;id=x;". The extra component w inside Pos is not reported at
// all. Blanks and line breaks around the digits 12 do not matter. Both 'obj-0' and 'Null' are
// proper null links and give S_OK, whereas the unknown id 'gone' gives S_FALSE.
const ReaderCase kReaderCases[] = {
    {"elements",
     "    <XmlAllTypes id='a'>\n      <I32>-5</I32>\n      <Text>hi</Text>\n"
     "      <Pos x='1' y='2' z='3' />\n    </XmlAllTypes>\n",
     -5, "hi", 2.0f, "id=a;", nullptr},
    {"attributes", "<XmlAllTypes id='a' I32='7' Text='at&amp;tr'><Pos x='0' y='4' z='0'/></XmlAllTypes>", 7, "at&tr",
     4.0f, "id=a;", nullptr},
    {"reordered and wrapped",
     "<XmlAllTypes><Pos z='1' y='6' x='1'/>\n<Text>t</Text>\n<I32>\n  12\n</I32></XmlAllTypes>", 12, "t", 6.0f, "",
     nullptr},
    {"extra fields", "<XmlAllTypes id='x'><Unknown>9</Unknown><I32>3</I32><Pos x='1' y='1' z='1' w='2'/></XmlAllTypes>",
     3, "", 1.0f, "Unknown=9;id=x;", nullptr},
    {"missing fields keep their values", "<XmlAllTypes/>", 0, "", 0.0f, "",
     "InternalFlags;UserFlags;DxFieldCount;Flag;"},
    {"unsigned text beyond a signed field keeps it", "<XmlAllTypes><I32>4294967295</I32></XmlAllTypes>", 0, "", 0.0f,
     "", nullptr, S_FALSE},
    {"header before the objects", nullptr, 1, "", 0.0f, "", nullptr},
    {"float text into an integer field keeps it", "<XmlAllTypes><I32>-2.7</I32></XmlAllTypes>", 0, "", 0.0f, "",
     nullptr, S_FALSE},
    {"component with trailing letters keeps it", "<XmlAllTypes><Pos x='1' y='7up' z='3'/></XmlAllTypes>", 0, "", 0.0f,
     "", nullptr, S_FALSE},
    {"link to an id no object has", "<XmlAllTypes id='a'><Link href='gone'/><I32>4</I32></XmlAllTypes>", 4, "", 0.0f,
     "id=a;", nullptr, S_FALSE},
    {"null object as obj-0", "<XmlAllTypes><I32>2</I32><Link href='obj-0'/><Other href='Null'/></XmlAllTypes>", 2, "",
     0.0f, "", nullptr},
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.Name;
}

class XmlArchiveReaderCases : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(XmlArchiveReaderCases, ReadsTheVariant)
{
    const ReaderCase& c = GetParam();
    std::string text = c.Objects != nullptr
                           ? Archive(c.Objects)
                           : "<zefArchive><zefArchiveHeader><unit name='game'><class name='XmlAllTypes' "
                             "instancecount='1' baseid='0'/></unit></zefArchiveHeader><zefObjects>"
                             "<XmlAllTypes><I32>1</I32></XmlAllTypes></zefObjects></zefArchive>";
    RecordingListener listener;
    ErrorReportCapture errors; // a value not read as written is reported
    Loaded back;
    Load(text, &back, &listener);
    ASSERT_EQ(back.Result, c.Result) << c.Name;
    // The two signals must agree: the listener hears of an unread value exactly when the result is
    // S_FALSE.
    EXPECT_EQ(listener.Unread.empty(), c.Result == S_OK) << listener.Unread;
    XmlAllTypes* o = back.As<XmlAllTypes>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_I32, c.I32);
    EXPECT_STREQ(o->m_Text.GetText(), c.Text);
    EXPECT_EQ(o->m_Pos[1], c.PosY);
    EXPECT_EQ(o->m_Link, nullptr);
    EXPECT_EQ(listener.Extra, c.Extra);
    if (c.Missing != nullptr) {
        EXPECT_EQ(listener.Missing.rfind(c.Missing, 0), 0u) << listener.Missing;
    }
    if (c.Objects == nullptr) {
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(back.Reader->GetHeaderClasses().size(), 1u);
        EXPECT_EQ(back.Reader->GetHeaderClasses()[0].Unit, "game");
        EXPECT_EQ(back.Reader->GetHeaderClasses()[0].InstanceCount, "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, XmlArchiveReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and requires them to be unique within the suite. "null object
                             // as obj-0" becomes "null_object_as_obj_0", so two case names may not
                             // differ in punctuation alone. The cast matters because isalnum is
                             // undefined for negative char values.
                             std::string n;
                             for (const char* p = info.param.Name; *p != '\0'; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(XmlArchiveReader, ReadsByteBlocksWithCarriageReturnsAndEmptyBlocks)
{
    // Mixes upper and lower case hexadecimal digits; the comparison below uses the all upper case
    // spelling and must give the same GUID.
    const char* kGuid = "{40a0eb04-ED00-49B3-B998-7242BE6DD65A}";
    Loaded back;
    // "AwAAAA==" is the length 3, "AQID" the bytes 1 2 3.
    Load(Archive(std::string("<XmlBlob><Guid>") + kGuid +
                 "</Guid><Block><![CDATA[\r\nAwAAAA==\r\nAQID\r\n]]>\n</Block>"
                 "</XmlBlob>"),
         &back);
    ASSERT_EQ(back.Result, S_OK);
    XmlBlob* blob = back.As<XmlBlob>();
    EXPECT_EQ(blob->m_Data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(blob->m_Guid, ZefMakeGuid("{40A0EB04-ED00-49B3-B998-7242BE6DD65A}"));

    Loaded empty;
    Load(Archive("<XmlBlob><Block><![CDATA[\nAAAAAA==]]></Block></XmlBlob>"), &empty);
    ASSERT_EQ(empty.Result, S_OK);
    // Tells a block that was present but empty from one that was absent, as the data looks the
    // same in both cases.
    EXPECT_TRUE(empty.As<XmlBlob>()->m_HasBlock);
    EXPECT_TRUE(empty.As<XmlBlob>()->m_Data.empty());

    // A block longer than its length is cut to it.
    Loaded cut;
    Load(Archive("<XmlBlob><Block><![CDATA[AgAAAA==AQID]]></Block></XmlBlob>"), &cut);
    ASSERT_EQ(cut.Result, S_OK);
    // The length says 2 while three bytes follow, so the 3 is dropped and no error is given. The
    // opposite, fewer bytes than the length, is refused; see BadCases.
    EXPECT_EQ(cut.As<XmlBlob>()->m_Data, (std::vector<uint8_t>{1, 2}));
}

TEST(XmlArchiveReader, ReconnectsCyclesAndSharedObjects)
{
    ZefPtr<XmlAllTypes> a = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> b = Make<XmlAllTypes>();
    ZefPtr<XmlAllTypes> shared = Make<XmlAllTypes>();
    // a and b point at each other and both point at shared. Every link takes a reference, so
    // shared is referenced twice besides the local pointer.
    a->m_Link = b.Get();
    b->AddRef();
    b->m_Link = a.Get();
    a->AddRef();
    a->m_Other = shared.Get();
    shared->AddRef();
    b->m_Other = shared.Get();
    shared->AddRef();
    std::string text = Save(a.Get());
    // The shared object has no links of its own and needs no cutting; it goes when the last link
    // to it does.
    XContainer* mine[] = {a.Get(), b.Get()};
    XmlUnlinkAll(mine, 2);
    // Each object once.
    size_t objects = 0;
    // Counts opening tags and steps on by one character so that the search cannot find the same
    // tag again. A writer that wrote an object once per link would give four or more.
    for (size_t at = text.find("<XmlAllTypes id="); at != std::string::npos; at = text.find("<XmlAllTypes id=", at + 1))
        ++objects;
    EXPECT_EQ(objects, 3u);

    Loaded back;
    Load(text, &back);
    ASSERT_EQ(back.Result, S_OK);
    auto* ra = back.As<XmlAllTypes>();
    auto* rb = dynamic_cast<XmlAllTypes*>(ra->m_Link);
    ASSERT_NE(rb, nullptr);
    // Compares addresses, not contents: the cycle has to close on the very object it started from,
    // and both links to shared have to reach one object rather than two equal ones.
    EXPECT_EQ(rb->m_Link, ra);
    EXPECT_NE(ra->m_Other, nullptr);
    EXPECT_EQ(ra->m_Other, rb->m_Other);
}

TEST(XmlArchiveReader, ObjectsThatOnlyHoldEachOtherGoWithTheReader)
{
    // The root reaches one pair; a second pair is held by nothing but itself.
    const int before = XmlAllTypes::sClass.GetLiveCount();
    {
        ZefPtr<XXmlObjectIn> reader(XXmlObjectIn::Create());
        ZefPtr<XMemoryStream> stream = StreamOf(Archive("<XmlAllTypes id='root'><Link href='a'/></XmlAllTypes>"
                                                        "<XmlAllTypes id='a'><Link href='b'/></XmlAllTypes>"
                                                        "<XmlAllTypes id='b'/>"
                                                        "<XmlAllTypes id='c'><Link href='d'/></XmlAllTypes>"
                                                        "<XmlAllTypes id='d'><Link href='c'/></XmlAllTypes>"));
        // Uses the reader directly instead of Loaded, whose destructor would cut the links itself
        // and hide what the reader does when it goes away.
        EXPECT_EQ(reader->SetStream(stream.Get()), S_OK);
        ZefObjectBase* root = nullptr;
        ASSERT_EQ(reader->ReadReference(&root, "Root"), S_OK);
        reader.Reset();
        // Three are left: root, a and b. Objects c and d hold each other, so dropping the reader's
        // references alone would not free them; the reader has to cut links, but only those of
        // objects the root does not reach.
        EXPECT_EQ(XmlAllTypes::sClass.GetLiveCount(), before + 3) << "the loose pair went with the reader";
        auto* a = dynamic_cast<XmlAllTypes*>(static_cast<XmlAllTypes*>(root)->m_Link);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a->m_Link, nullptr) << "what the root reaches keeps its links";
        // The links of this chain run one way, so letting go of the root frees a and then b, as
        // the count after the block confirms.
        root->Release();
    }
    EXPECT_EQ(XmlAllTypes::sClass.GetLiveCount(), before);
}

struct FixupLog
{
    std::string Order;
};

// The letter added stands for the priority this function is registered with in XmlFixupUser, so
// the log reads as the order of priorities.
ZefResult FixupOne(void* context, XObjectInputStream*)
{
    static_cast<FixupLog*>(context)->Order += "1";
    return S_OK;
}
ZefResult FixupFive(void* context, XObjectInputStream*)
{
    static_cast<FixupLog*>(context)->Order += "5";
    return S_OK;
}

// Registers fix-ups from its Read.
class XmlFixupUser : public XContainer
{
    ZEF_DECLARE_CLASS(XmlFixupUser, XContainer, "{B7D0A1E2-3C4F-4A5B-9C6D-7E8F90A1B2C5}")
public:
    ZefResult Read(XObjectInputStream* stream) override
    {
        // Registers priorities 1, 5, 1 so that the order of registration differs from the order in
        // which they must run. Nothing runs yet at this point; the log is filled only after the
        // graph has been read.
        EXPECT_EQ(stream->RegisterFixup(&sLog, &FixupOne, 1), S_OK);
        EXPECT_EQ(stream->RegisterFixup(&sLog, &FixupFive, 5), S_OK);
        EXPECT_EQ(stream->RegisterFixup(&sLog, &FixupOne, 1), S_OK);
        return XContainer::Read(stream);
    }
    // Static, because a fix-up gets just a context pointer and the stream, and the test has to
    // find the log without the object. It is shared by all instances and grows with each load.
    static FixupLog sLog;
};
FixupLog XmlFixupUser::sLog;
ZEF_IMPLEMENT_CLASS(XmlFixupUser, XContainer)

TEST(XmlArchiveReader, RunsFixupsAfterTheGraphHighestPriorityFirst)
{
    Loaded back;
    Load(Archive("<XmlFixupUser/>"), &back);
    ASSERT_EQ(back.Result, S_OK);
    // Priority 5 runs first although it was registered second, then the two fix-ups of priority 1.
    EXPECT_EQ(XmlFixupUser::sLog.Order, "511");
}

// Registers one fix-up whose run registers another (of higher priority) on the same reader.
FixupLog gChainLog;
// Adds to the reader's list while the reader is working through it, so the reader must cope with
// its list growing under it. The context is passed on, and both functions write to the same log.
ZefResult FixupRegistering(void* context, XObjectInputStream* stream)
{
    static_cast<FixupLog*>(context)->Order += "R";
    return stream->RegisterFixup(context, &FixupOne, 9);
}

class XmlChainedFixupUser : public XContainer
{
    ZEF_DECLARE_CLASS(XmlChainedFixupUser, XContainer, "{B7D0A1E2-3C4F-4A5B-9C6D-7E8F90A1B2C6}")
public:
    ZefResult Read(XObjectInputStream* stream) override
    {
        // The higher priority puts FixupRegistering at the front, so its new registration arrives
        // while another fix-up is still waiting.
        EXPECT_EQ(stream->RegisterFixup(&gChainLog, &FixupRegistering, 5), S_OK);
        EXPECT_EQ(stream->RegisterFixup(&gChainLog, &FixupOne, 1), S_OK);
        return XContainer::Read(stream);
    }
};
ZEF_IMPLEMENT_CLASS(XmlChainedFixupUser, XContainer)

TEST(XmlArchiveReader, AFixupRegisteredByAFixupRunsAfterThePassAndNothingCarriesOver)
{
    // Loads twice with a cleared log. A registration left over from the first load would add a
    // letter to the second log.
    for (int load = 0; load < 2; ++load) {
        gChainLog.Order.clear();
        Loaded back;
        Load(Archive("<XmlChainedFixupUser/>"), &back);
        ASSERT_EQ(back.Result, S_OK);
        // R comes from the registering fix-up. One 1 belongs to the fix-up registered during the
        // read and the other to the one registered during the pass, so both must run, and each
        // only once.
        EXPECT_EQ(gChainLog.Order, "R11") << "load " << load;
    }
}

TEST(XmlArchiveReader, AnswersItsFixedQuestions)
{
    // No stream is ever set: the first answers do not depend on a document, and the value read at
    // the end must fail because there is no current object to take it from.
    ZefPtr<XXmlObjectIn> reader(XXmlObjectIn::Create());
    EXPECT_TRUE(reader->IsTextArchive());
    EXPECT_EQ(reader->ExpectTag("CTNR", 4, "Tag"), S_OK);
    void* out = nullptr;
    EXPECT_EQ(reader->ReadReferenceAs(&out, XContainer::kIid, "x"), E_NOTIMPL);
    EXPECT_EQ(reader->GetStoredLayoutVersion(&XmlAllTypes::sClass), 1);
    int32_t value = 0;
    EXPECT_EQ(reader->ReadInt32(&value, "Outside"), E_FAIL);
}

// Refused documents: E_FAIL and exactly one error report each.

struct BadCase
{
    const char* Name;
    std::string Text;
};

// Each entry is meant to be wrong in a single way. The bad GUID has eleven digits in its last
// group instead of twelve, and the block without length decodes to three bytes where the length
// alone needs four. The cycle comes before the bad value so that two objects already refer to each
// other when the reader gives up.
std::vector<BadCase> BadCases()
{
    return {
        {"not xml", "this is not xml"},
        {"unclosed archive", "<zefArchive><zefObjects>"},
        {"wrong root", "<archive/>"},
        {"unknown class", Archive("<NoSuchClass id='a'/>")},
        {"class that is no container", Archive("<XXmlObjectOut id='a'/>")},
        {"unknown element in the archive", "<zefArchive><zefThings/></zefArchive>"},
        {"element inside a field", Archive("<XmlAllTypes><I32><b>1</b></I32></XmlAllTypes>")},
        {"id used twice", Archive("<XmlAllTypes id='a'/><XmlAllTypes id='a'/>")},
        {"object named Null", Archive("<XmlAllTypes id='Null'/>")},
        {"bad guid", Archive("<XmlBlob><Guid>{40A0EB04-ED00-49B3-B998-7242BE6DD65}</Guid></XmlBlob>")},
        {"bad base64", Archive("<XmlBlob><Block><![CDATA[AwAAAA==AQ*D]]></Block></XmlBlob>")},
        {"block shorter than its length", Archive("<XmlBlob><Block><![CDATA[/////w==AQID]]></Block></XmlBlob>")},
        {"block without length", Archive("<XmlBlob><Block><![CDATA[AQID]]></Block></XmlBlob>")},
        {"document type", "<!DOCTYPE zefArchive [<!ENTITY a 'aaaa'>]><zefArchive/>"},
        {"cycle before a bad value", Archive("<XmlAllTypes id='a'><Link href='b'/></XmlAllTypes>"
                                             "<XmlAllTypes id='b'><Link href='a'/>"
                                             "<Bytes><![CDATA[AQID]]></Bytes></XmlAllTypes>")},
    };
}

TEST(XmlArchiveReader, RefusesBadDocumentsWithOneReport)
{
    for (const BadCase& c : BadCases()) {
        ErrorReportCapture errors;
        // Counted anew for each case, so one case that leaks is reported once and does not fail
        // those after it.
        int live = XmlAllTypes::sClass.GetLiveCount();
        Loaded back;
        Load(c.Text, &back);
        EXPECT_EQ(back.Result, E_FAIL) << c.Name;
        // Nothing made for a refused archive stays alive, cycles included.
        EXPECT_EQ(XmlAllTypes::sClass.GetLiveCount(), live) << c.Name;
        EXPECT_EQ(back.Root, nullptr) << c.Name;
        // Exactly one: a failure passed up through several levels must not be reported again on
        // the way.
        EXPECT_EQ(errors.Count(), 1) << c.Name << ": " << errors.Text();
        EXPECT_NE(errors.Text().find("XXmlObjectIn: "), std::string::npos) << c.Name;
    }
    ErrorReportCapture errors;
    Loaded unknown;
    Load(Archive("<NoSuchClass id='a'/>"), &unknown);
    EXPECT_NE(errors.Text().find("Unable to resolve type 'NoSuchClass'"), std::string::npos) << errors.Text();
}

// Field texts: read as written, or reported with the field keeping its value; never refused.

// Reads one value of every scalar kind over values that differ from what the texts give, so a
// value left alone shows.
class XmlPreset : public XContainer
{
    ZEF_DECLARE_CLASS(XmlPreset, XContainer, "{B7D0A1E2-3C4F-4A5B-9C6D-7E8F90A1B2C6}")
public:
    ZefResult Read(XObjectInputStream* stream) override
    {
        ZefResult r = XContainer::Read(stream);
        if (ZefFailed(r))
            return r;
        // An archive in these tests gives one field at a time, so the other twelve reads find
        // nothing. An absent field or an unreadable text still counts as success and leaves the
        // variable alone; only a real failure would trip these checks.
        EXPECT_TRUE(ZefSucceeded(stream->ReadBoolean(&m_Off, "Off")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadBoolean(&m_On, "On")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadInt8(&m_I8, "I8")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadUint8(&m_U8, "U8")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadInt16(&m_I16, "I16")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadUint16(&m_U16, "U16")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadInt32(&m_I32, "I32")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadUint32(&m_U32, "U32")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadInt64(&m_I64, "I64")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadUint64(&m_U64, "U64")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadFloat32(&m_F32, "F32")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadFloat64(&m_F64, "F64")));
        EXPECT_TRUE(ZefSucceeded(stream->ReadEnum(&m_Mode, kXmlModeNames, "Mode")));
        return S_OK;
    }
    // The value read under a name, as text.
    std::string Shown(const std::string& name) const
    {
        // Numbers are formatted with enough digits to tell neighbouring values apart, and the
        // 8-bit fields go through to_string, which shows them as numbers and not as characters. A
        // name that matches no field gives an empty text.
        char text[64] = "";
        if (name == "Off" || name == "On")
            return (name == "Off" ? m_Off : m_On) ? "1" : "0";
        if (name == "F32")
            std::snprintf(text, sizeof(text), "%.9g", double(m_F32));
        else if (name == "F64")
            std::snprintf(text, sizeof(text), "%.17g", m_F64);
        else if (name == "U64")
            return std::to_string(m_U64);
        else if (name == "I64")
            return std::to_string(m_I64);
        else if (name == "U32")
            return std::to_string(m_U32);
        else if (name == "I32")
            return std::to_string(m_I32);
        else if (name == "U16")
            return std::to_string(m_U16);
        else if (name == "I16")
            return std::to_string(m_I16);
        else if (name == "U8")
            return std::to_string(m_U8);
        else if (name == "I8")
            return std::to_string(m_I8);
        else if (name == "Mode")
            return std::to_string(m_Mode);
        return text;
    }

    // The two Booleans start with opposite values so that reading true and reading false can each
    // be seen as a change. The numbers start at 99, which no text in the table gives, and the
    // enumeration starts at 1 because the readable names there give 2 and 0.
    bool m_Off = false;
    bool m_On = true;
    int8_t m_I8 = 99;
    uint8_t m_U8 = 99;
    int16_t m_I16 = 99;
    uint16_t m_U16 = 99;
    int32_t m_I32 = 99;
    uint32_t m_U32 = 99;
    int64_t m_I64 = 99;
    uint64_t m_U64 = 99;
    float m_F32 = 99.0f;
    double m_F64 = 99.0;
    uint32_t m_Mode = 1;
};
ZEF_IMPLEMENT_CLASS(XmlPreset, XContainer)

struct TextCase
{
    const char* Name;
    // Serves as element name, as attribute name and as the key for Shown, so it has to be one of
    // the names that XmlPreset reads.
    const char* Field;
    const char* Text;
    const char* Expected; // the value shown after the read; the preset when the text is not read
    bool Read;            // false: the text is reported as not read as written
};

// The edges are chosen in pairs. For U8, 255 is read and 300 is not; for U64, 18446744073709551615
// is read and one more is not. 3.4028236e38 has few digits but lies past the midpoint above the
// largest float, so it would round to infinity and is refused. The long decimal is the exact value
// of the double nearest to 0.1 and must give that same double.
const TextCase kTextCases[] = {
    // Integers: the whole text (blanks around it aside) is a decimal number the field holds.
    {"blanks and a plus sign around the digits", "I32", " \n\t+42 ", "42", true},
    {"leading zeros", "I32", "007", "7", true},
    {"largest unsigned byte", "U8", "255", "255", true},
    {"smallest signed byte", "I8", "-128", "-128", true},
    {"largest unsigned 32-bit value", "U32", "4294967295", "4294967295", true},
    {"largest unsigned 64-bit value", "U64", "18446744073709551615", "18446744073709551615", true},
    {"smallest signed 64-bit value", "I64", "-9223372036854775808", "-9223372036854775808", true},
    // ... anything else is reported and the field keeps its value.
    {"digits then letters", "I32", "12abc", "99", false},
    {"empty text", "U16", "", "99", false},
    {"no digits", "I64", "abc", "99", false},
    {"hexadecimal", "U32", "0x10", "99", false},
    {"float text into an integer", "I32", "-2.7", "99", false},
    {"exponent", "I16", "1.5e3", "99", false},
    {"256 into a signed byte", "I8", "256", "99", false},
    {"255 into a signed byte", "I8", "255", "99", false},
    {"300 into an unsigned byte", "U8", "300", "99", false},
    {"-1 into an unsigned byte", "U8", "-1", "99", false},
    {"70000 into 16 bits", "U16", "70000", "99", false},
    {"-32769 into 16 bits", "I16", "-32769", "99", false},
    {"unsigned text beyond a signed 32-bit field", "I32", "4294967295", "99", false},
    {"signed text into an unsigned 32-bit field", "U32", "-1", "99", false},
    {"beyond 64 bits into 32 bits", "I32", "99999999999999999999", "99", false},
    {"beyond unsigned 64 bits", "U64", "18446744073709551616", "99", false},
    {"negative text into unsigned 64 bits", "U64", "-1", "99", false},
    {"beyond signed 64 bits", "I64", "9223372036854775808", "99", false},
    {"float text into 64 bits", "I64", "1e999", "99", false},
    {"a minus sign alone", "I64", "-", "99", false},
    {"two signs", "I32", "+-5", "99", false},
    // Floats: the whole text is a number (or an infinity or NaN by name) the type holds; a value
    // too small for the type rounds as the C library rounds it.
    {"float with blanks and a plus sign", "F32", " +1.25", "1.25", true},
    {"float starting at the point", "F32", "-.5", "-0.5", true},
    {"negative zero", "F64", "-0", "-0", true},
    {"hexadecimal float", "F64", "0x1p3", "8", true},
    {"negative hexadecimal float", "F32", "-0x10", "-16", true},
    {"infinity by name", "F64", "-inf", "-inf", true},
    {"infinity spelled out", "F32", "Infinity", "inf", true},
    {"not a number by name", "F32", "nan", "nan", true},
    {"largest float", "F32", "3.40282347e38", "3.40282347e+38", true},
    {"float below the normal range", "F32", "1e-40", "9.9999461e-41", true},
    {"float below the smallest float", "F32", "1e-50", "0", true},
    {"double below the normal range", "F64", "4.9e-324", "4.9406564584124654e-324", true},
    {"long decimal rounds once", "F64", "0.1000000000000000055511151231257827021181583404541015625",
     "0.10000000000000001", true},
    {"float with a second point", "F32", "1.5.2", "99", false},
    {"float with trailing letters", "F64", "2.5e3xyz", "99", false},
    {"empty float", "F64", "", "99", false},
    {"float without digits", "F32", "two", "99", false},
    {"float beyond the float range", "F32", "1e40", "99", false},
    {"float far beyond the float range", "F32", "1e999", "99", false},
    {"double beyond the double range", "F64", "-1e999", "99", false},
    {"float rounding beyond the largest float", "F32", "3.4028236e38", "99", false},
    {"float exponent without digits", "F64", "1e", "99", false},
    // Booleans: exactly true or false.
    {"true", "Off", "true", "1", true},
    {"false", "On", "false", "0", true},
    {"one", "Off", "1", "0", false},
    {"zero", "On", "0", "1", false},
    {"blanks around a Boolean", "Off", " true ", "0", false},
    {"capitals", "Off", "TRUE", "0", false},
    {"yes", "On", "yes", "1", false},
    // Enumerations: full or short name, exactly.
    {"full enumerator name", "Mode", "kModeIgnore", "2", true},
    {"short enumerator name", "Mode", "Static", "0", true},
    {"number for an enumeration", "Mode", "0", "1", false},
    {"blanks around an enumerator", "Mode", " Static ", "1", false},
    {"no enumerator of that name", "Mode", "kProjectile", "1", false},
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.Name;
}

class XmlArchiveFieldTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(XmlArchiveFieldTexts, ReadsAsWrittenOrReportsAndKeepsTheValue)
{
    const TextCase& c = GetParam();
    // The same text goes in once as an attribute and once as a child element, and both must follow
    // the same rules.
    for (bool asAttribute : {false, true}) {
        // The text is pasted in unescaped, so a case in the table may not contain an apostrophe,
        // an ampersand or an opening angle bracket.
        std::string object =
            asAttribute ? std::string("<XmlPreset ") + c.Field + "='" + c.Text + "'/>"
                        : std::string("<XmlPreset><") + c.Field + ">" + c.Text + "</" + c.Field + "></XmlPreset>";
        ErrorReportCapture errors;
        RecordingListener listener;
        Loaded back;
        Load(Archive(object), &back, &listener);
        XmlPreset* read = back.As<XmlPreset>();
        // Must hold for unreadable texts as well: a bad value costs the field, not the object.
        ASSERT_NE(read, nullptr) << object;
        EXPECT_EQ(read->Shown(c.Field), c.Expected) << object;
        if (c.Read) {
            EXPECT_EQ(back.Result, S_OK) << object;
            EXPECT_EQ(errors.Count(), 0) << errors.Text();
            EXPECT_EQ(listener.Unread, "") << object;
            continue;
        }
        // Read, but not whole: the reader says so, one line names the field and the text, and
        // the listener hears of it.
        EXPECT_EQ(back.Result, S_FALSE) << object;
        EXPECT_EQ(errors.Count(), 1) << errors.Text();
        EXPECT_NE(errors.Text().find(std::string("field '") + c.Field + "'"), std::string::npos) << errors.Text();
        EXPECT_NE(errors.Text().find("cannot be read as written"), std::string::npos) << errors.Text();
        EXPECT_EQ(listener.Unread, std::string(c.Field) + "=" + c.Text + ";");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlArchiveFieldTexts, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             // "-1 into an unsigned byte" becomes "_1_into_an_unsigned_byte". As
                             // above, names must still differ after the replacement.
                             std::string n;
                             for (const char* p = info.param.Name; *p != '\0'; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(XmlArchiveReader, ALinkToAnIdNoObjectHasReadsAsNullWithAWarning)
{
    // Another object's link in a reference array and a single field; the id with a line feed
    // (a character reference) still gives one line.
    const std::string text = Archive("<XmlAllTypes id='a'><Link href='gone'/><Other href='x&#10;y'/>"
                                     "<Children href='b'/><Children href='lost'/><I32>5</I32></XmlAllTypes>"
                                     "<XmlAllTypes id='b'/>");
    ErrorReportCapture errors;
    Loaded back;
    RecordingListener listener;
    ::testing::internal::CaptureStderr();
    Load(text, &back, &listener);
    // Ends the capture before anything is checked, so that messages from failing checks are not
    // swallowed with the log.
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // Read, but not whole: the listener hears of every link, and the read says so.
    ASSERT_EQ(back.Result, S_FALSE);
    EXPECT_EQ(listener.Unread, "Link=gone;Other=x\ny;Children=lost;");
    // A dangling link is a warning in the log, not an error report, so the capture of reports
    // stays empty.
    EXPECT_EQ(errors.Count(), 0) << errors.Text();
    XmlAllTypes* o = back.As<XmlAllTypes>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_I32, 5);
    EXPECT_EQ(o->m_Link, nullptr);
    EXPECT_EQ(o->m_Other, nullptr);
    // The lost child keeps its place as a null entry, so the array has as many elements as the
    // archive has links and the positions of the others do not move.
    ASSERT_EQ(o->m_Children.GetCount(), 2u);
    // Index 1 is the object 'b', as the reader numbers objects in the order they stand in the
    // archive.
    EXPECT_EQ(o->m_Children[0], back.Reader->GetObject(1));
    EXPECT_EQ(o->m_Children[1], nullptr);

    std::vector<std::string> lines;
    // Splits the log into lines and keeps those that name the reader, so other messages do not
    // disturb the count. A last line without a line feed ends at the end of the text.
    for (size_t at = 0; at < logged.size();) {
        size_t end = logged.find('\n', at);
        end = end == std::string::npos ? logged.size() : end;
        if (logged.substr(at, end - at).find("XXmlObjectIn") != std::string::npos)
            lines.push_back(logged.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << logged;
    EXPECT_NE(lines[0].find("'gone'"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("! ", 0), 0u) << "the engine's warning channel: " << lines[0];
    // The line feed in the id is shown as a question mark. Printed as it is, it would break the
    // warning in two and the count of three lines would be wrong.
    EXPECT_NE(lines[1].find("'x?y'"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("'lost'"), std::string::npos) << lines[2];
}

// A stream that hands its text out a few bytes at a time and cannot go back, as a pipe does.
class OneWayStream final : public XStream
{
public:
    explicit OneWayStream(std::string text) : m_Text(std::move(text)) {}
    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Reference counts are not kept, because the object lives on the test's stack and must not
    // delete itself.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefResult Read(void* out, uint32_t size, uint32_t* read) override
    {
        // Gives at most five bytes however many are asked for, so tags, entities and CDATA marks
        // get split between reads. The amount left limits it near the end.
        const size_t n = std::min<size_t>({size, 5, m_Text.size() - m_At});
        std::memcpy(out, m_Text.data() + m_At, n);
        m_At += n;
        *read = uint32_t(n);
        // Reading nothing is reported as the end of the data, not as success with zero bytes.
        return n != 0 ? S_OK : ZEF_E_ENDOFDATA;
    }
    ZefResult Write(const void*, uint32_t, uint32_t*) override { return E_FAIL; }
    // Seeking and asking for the size both fail, so a reader that measures the input or goes back
    // for a second pass cannot get through these tests.
    ZefResult Seek(int64_t, uint32_t, uint64_t*) override { return E_FAIL; }
    ZefResult SetSize(uint64_t) override { return E_FAIL; }
    ZefResult Stat(XStreamStat*) override { return E_FAIL; }

private:
    std::string m_Text;
    size_t m_At = 0;
};

TEST(XmlArchiveReader, ReadsInOneGoLinksAheadCyclesAndLinesOfReports)
{
    // Links to objects further on, to itself and round a cycle, one to an id that never comes; a
    // text in pieces across the stream's reads; reports name the line the object ends on.
    OneWayStream stream("<zefArchive><zefObjects>\n"
                        "<XmlAllTypes id='a'><Link href='b'/><Other href='a'/>\n"
                        "<Children href='c'/><Children href='b'/><Children href='never'/></XmlAllTypes>\n"
                        "<XmlAllTypes id='b'><Link href='a'/>\n"
                        "<Text>split <![CDATA[across <the>]]> &amp; pieces</Text>\n"
                        "<I32>seven</I32>\n"
                        "</XmlAllTypes>\n"
                        "<XmlAllTypes id='c'/>\n"
                        "</zefObjects></zefArchive>\n");
    ErrorReportCapture errors;
    Loaded back;
    // Set up by hand because Load copies its text into a memory stream, which can seek and would
    // defeat the purpose.
    back.Reader = ZefPtr<XXmlObjectIn>(XXmlObjectIn::Create());
    ASSERT_EQ(back.Reader->SetStream(&stream), S_OK);
    ::testing::internal::CaptureStderr();
    back.Result = back.Reader->ReadReference(&back.Root, "Root");
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(back.Result, S_FALSE);
    ASSERT_EQ(back.Reader->GetObjectCount(), 3u);
    XmlAllTypes* a = back.As<XmlAllTypes>();
    auto* b = dynamic_cast<XmlAllTypes*>(back.Reader->GetObject(1));
    XContainer* c = back.Reader->GetObject(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // b stands after a in the text, so this link was still unknown when a was read and had to be
    // filled in later. The link from b back to a points the other way and was known at once.
    EXPECT_EQ(a->m_Link, b);
    EXPECT_EQ(a->m_Other, a);
    ASSERT_EQ(a->m_Children.GetCount(), 3u);
    EXPECT_EQ(a->m_Children[0], c);
    EXPECT_EQ(a->m_Children[1], b);
    EXPECT_EQ(a->m_Children[2], nullptr);
    EXPECT_EQ(b->m_Link, a);
    // The text is joined from plain characters, a CDATA section and an entity; the angle brackets
    // inside the CDATA section must not be taken for a tag.
    EXPECT_STREQ(b->m_Text.GetText(), "split across <the> & pieces");
    EXPECT_EQ(b->m_I32, 0);
    EXPECT_EQ(errors.Count(), 1) << errors.Text();
    EXPECT_NE(errors.Text().find("'seven' cannot be read as written; the field keeps its value (line 7)"),
              std::string::npos)
        << errors.Text();
    // This one goes to the log as a warning, while the unreadable number above is an error report.
    // Both happen in one load, and neither may keep the other from being told.
    EXPECT_NE(logged.find("links to id 'never' that no object has; read as null (line 3)"), std::string::npos)
        << logged;
}

// A group's components may stand among the object's own values; the group is reported missing
// only when none of them is there.
struct GroupCase
{
    const char* Name;
    const char* Objects;
    float PosY;
    // Whether Pos as a whole is expected in the listener's list of missing fields; a single
    // component that is absent does not make it missing.
    bool PosMissing;
};

const GroupCase kGroupCases[] = {
    {"group element", "<XmlAllTypes><Pos x='1' y='2' z='3'/></XmlAllTypes>", 2.0f, false},
    {"components as attributes of the object", "<XmlAllTypes x='1' y='5' z='3'/>", 5.0f, false},
    {"components as elements of the object", "<XmlAllTypes><x>1</x><y>6</y><z>2</z></XmlAllTypes>", 6.0f, false},
    {"some components only", "<XmlAllTypes y='4'/>", 4.0f, false},
    {"no components anywhere", "<XmlAllTypes><I32>1</I32></XmlAllTypes>", 0.0f, true},
};

class XmlArchiveGroupCases : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(XmlArchiveGroupCases, ReportsAGroupOnlyWhenItsValuesAreMissing)
{
    const GroupCase& c = GetParam();
    RecordingListener listener;
    Loaded back;
    Load(Archive(c.Objects), &back, &listener);
    ASSERT_EQ(back.Result, S_OK);
    XmlAllTypes* o = back.As<XmlAllTypes>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_Pos[1], c.PosY);
    // The semicolons on both sides match the whole name and not a part of a longer one. The one in
    // front is there because fields that come earlier in the class, such as InternalFlags, are
    // missing in these archives too.
    EXPECT_EQ(listener.Missing.find(";Pos;") != std::string::npos, c.PosMissing) << listener.Missing;
    // Components found among the object's own values must be marked as used, or they would be
    // reported as extra fields.
    EXPECT_EQ(listener.Extra, "") << "every component was taken";
    // The other groups of the class are still missing.
    EXPECT_NE(listener.Missing.find(";Colour;"), std::string::npos) << listener.Missing;
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlArchiveGroupCases, ::testing::ValuesIn(kGroupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& info) {
                             std::string n;
                             for (const char* p = info.param.Name; *p != '\0'; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Generated graphs

class GraphMaker
{
public:
    // A seed gives the same graph again in the same build, so a failing seed can be replayed.
    // Every value depends on the draws before it, so adding or moving a draw changes the graphs
    // that follow.
    explicit GraphMaker(uint32_t seed) : m_random(seed) {}

    // n objects, random values of every type, links forward, backward and to themselves.
    std::vector<ZefPtr<XmlAllTypes>> Make(int n)
    {
        std::vector<ZefPtr<XmlAllTypes>> objects;
        // The leading colons pick the free function; inside the class the member of the same name
        // hides it.
        for (int i = 0; i < n; ++i)
            objects.push_back(::Make<XmlAllTypes>());
        // Filled in a second pass, because a link may point at any object of the graph, later ones
        // included, and these have to exist first.
        for (auto& o : objects)
            Fill(o.Get(), objects);
        return objects;
    }

private:
    uint64_t Bits() { return uint64_t(m_random()) << 32 | m_random(); }
    float Float()
    {
        // Half of the draws go to infinity, negative zero and the smallest denormal, which random
        // bits would almost never hit. The other half are random bit patterns, so sizes range over
        // the whole type.
        switch (m_random() % 6) {
        case 0:
            return std::numeric_limits<float>::infinity();
        case 1:
            return -0.0f;
        case 2:
            return std::numeric_limits<float>::denorm_min();
        default: {
            uint32_t b = uint32_t(Bits());
            float f;
            std::memcpy(&f, &b, 4);
            // NaN is replaced because it does not compare equal to itself, which would spoil any
            // comparison by value.
            return std::isnan(f) ? 1.5f : f;
        }
        }
    }
    double Double()
    {
        uint64_t b = Bits();
        double d;
        std::memcpy(&d, &b, 8);
        return std::isnan(d) ? -2.25 : d;
    }
    std::string Text()
    {
        // Chosen for what XML treats specially: markup characters, quotes, blanks and line ends,
        // characters of two and three UTF-8 bytes, the end mark of CDATA, and a text that looks
        // like an entity already. Up to eleven pieces are joined, so they also meet in odd
        // combinations.
        static const char* const kPieces[] = {
            "a", "<", ">", "&", "'", "\"", " ", "\n", "\r", "\t", "\xC3\xA9", "\xE2\x82\xAC", "]]>", "&amp;", "Z"};
        std::string s;
        for (uint32_t k = m_random() % 12; k > 0; --k)
            s += kPieces[m_random() % (sizeof kPieces / sizeof kPieces[0])];
        return s;
    }
    XContainer* Pick(const std::vector<ZefPtr<XmlAllTypes>>& all)
    {
        // One more outcome than there are objects stands for null. With three objects, 0 to 2 pick
        // one of them and 3 gives null. The object being filled can be picked as well, which makes
        // links to itself.
        uint32_t k = m_random() % (all.size() + 1);
        return k == all.size() ? nullptr : all[k].Get();
    }
    void Fill(XmlAllTypes* o, const std::vector<ZefPtr<XmlAllTypes>>& all)
    {
        // Masked to the flags that archives store; other bits would be lost in a round trip and
        // make the comparison fail.
        o->SetInternalFlags(uint8_t(m_random() & kContainerStoredFlags));
        o->m_Flag = m_random() & 1;
        o->m_I8 = int8_t(Bits());
        o->m_U8 = uint8_t(Bits());
        o->m_I16 = int16_t(Bits());
        o->m_U16 = uint16_t(Bits());
        o->m_I32 = int32_t(Bits());
        o->m_U32 = uint32_t(Bits());
        o->m_I64 = int64_t(Bits());
        o->m_U64 = Bits();
        o->m_F32 = Float();
        o->m_F64 = Double();
        o->m_Text = Text().c_str();
        o->m_Mode = m_random() % 3;
        o->m_Bits = uint32_t(Bits());
        for (float& f : o->m_Pos)
            f = Float();
        for (uint8_t& c : o->m_Colour)
            c = uint8_t(m_random());
        for (float& f : o->m_Matrix)
            f = Float();
        // Takes the reference that a link field owns. UnlinkGraph gives it back later.
        auto link = [&](XContainer** slot) {
            *slot = Pick(all);
            if (*slot != nullptr)
                (*slot)->AddRef();
        };
        link(&o->m_Link);
        link(&o->m_Other);
        uint32_t n = m_random() % 5;
        // Edit sizes the array and gives access to its elements. With n at 0 the loop does not
        // run, so the pointer is not used.
        float* values = o->m_Values.Edit(n);
        for (uint32_t i = 0; i < n; ++i)
            values[i] = Float();
        // Up to 199 bytes, so that blocks of several base64 lines occur as well as short ones.
        n = m_random() % 200;
        uint8_t* bytes = o->m_Bytes.Edit(n);
        for (uint32_t i = 0; i < n; ++i)
            bytes[i] = uint8_t(m_random());
        n = m_random() % 3;
        XString* names = o->m_Names.Edit(n);
        for (uint32_t i = 0; i < n; ++i)
            names[i] = Text().c_str();
        n = m_random() % 3;
        int64_t* wide = o->m_Wide.Edit(n);
        for (uint32_t i = 0; i < n; ++i)
            wide[i] = int64_t(Bits());
        n = m_random() % 3;
        XmlPoint* points = o->m_Points.Edit(n);
        for (uint32_t i = 0; i < n; ++i)
            for (float& f : points[i].V)
                f = Float();
        // Null picks are left out, so an object has from zero to three children. The same object
        // may be picked twice, and such duplicates must survive the round trip. Unlike the link
        // fields, nothing is counted by hand here.
        for (uint32_t k = m_random() % 4; k > 0; --k)
            if (XContainer* c = Pick(all)) {
                EXPECT_EQ(o->m_Children.Append(c), S_OK);
            }
    }

    std::mt19937 m_random;
};

// To be called once the text has been saved and before the vector goes. The links run in cycles
// and back to their own object, which reference counting alone never frees. After it the graph can
// no longer be saved as it was.
void UnlinkGraph(std::vector<ZefPtr<XmlAllTypes>>& objects)
{
    std::vector<XContainer*> all;
    for (auto& o : objects)
        all.push_back(o.Get());
    XmlUnlinkAll(all.data(), uint32_t(all.size()));
}

TEST(XmlArchiveRoundTrip, GeneratedGraphsSaveLoadAndSaveToTheSameText)
{
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        GraphMaker maker(seed);
        // From one to nine objects: seed 9 gives 1 and seed 8 gives 9.
        auto objects = maker.Make(int(1 + seed % 9));
        // Only what the first object reaches is written; the others may be absent from the
        // archive.
        std::string first = Save(objects[0].Get());
        UnlinkGraph(objects);

        Loaded back;
        Load(first, &back);
        ASSERT_EQ(back.Result, S_OK) << "seed " << seed;
        std::string second = Save(back.Root);
        // Equal texts mean equal values, equal links and the same order of objects, since the
        // generated ids follow from that order.
        ASSERT_EQ(first, second) << "seed " << seed;
    }
}

TEST(XmlArchiveRoundTrip, ValuesComeBackExactly)
{
    GraphMaker maker(99);
    // With a single object, its links can lead only to itself or to null, so the values are the
    // point here.
    auto objects = maker.Make(1);
    XmlAllTypes* o = objects[0].Get();
    std::string text = Save(o);
    Loaded back;
    Load(text, &back);
    ASSERT_EQ(back.Result, S_OK);
    XmlAllTypes* r = back.As<XmlAllTypes>();
    XContainerClass* cls = o->GetContainerClass();
    // Walks the fields the class knows about, so a field added to the class is covered without a
    // change here. The three reference fields are skipped because they point into two different
    // graphs, and the names are compared below.
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        XField* f = cls->GetField(i);
        if (std::strcmp(f->GetName(), "Link") == 0 || std::strcmp(f->GetName(), "Other") == 0 ||
            std::strcmp(f->GetName(), "Children") == 0 || std::strcmp(f->GetName(), "Names") == 0)
            continue;
        EXPECT_TRUE(f->Equals(o, r)) << f->GetName() << "\n" << text;
    }
    // Array fields of strings compare by text.
    ASSERT_EQ(r->m_Names.GetCount(), o->m_Names.GetCount());
    for (uint32_t i = 0; i < o->m_Names.GetCount(); ++i) {
        EXPECT_STREQ(r->m_Names[i].GetText(), o->m_Names[i].GetText());
    }
    // Masked on both sides, since bits outside the mask are not kept by an archive.
    EXPECT_EQ(r->GetInternalFlags() & kContainerStoredFlags, o->GetInternalFlags() & kContainerStoredFlags);
    UnlinkGraph(objects);
}

TEST(XmlArchiveRoundTrip, LongChainsNeedNoDeepStack)
{
    // Following links by recursion would need a stack frame or more for each of the 20000 objects,
    // in the writer as well as in the reader.
    const int kLength = 20000;
    std::vector<ZefPtr<XmlAllTypes>> chain;
    for (int i = 0; i < kLength; ++i)
        chain.push_back(Make<XmlAllTypes>());
    for (int i = 0; i + 1 < kLength; ++i) {
        chain[size_t(i)]->m_Link = chain[size_t(i) + 1].Get();
        chain[size_t(i) + 1]->AddRef();
        chain[size_t(i)]->m_I32 = i;
    }
    std::string text = Save(chain[0].Get());
    // Cut before the vector goes, so releasing one object does not release the next and run down
    // the whole chain.
    UnlinkGraph(chain);
    Loaded back;
    Load(text, &back);
    ASSERT_EQ(back.Result, S_OK);
    ASSERT_EQ(back.Reader->GetObjectCount(), uint32_t(kLength));
    // The last object has no link and no number, so the last one with a value to check is at
    // kLength - 2, that is 19998.
    EXPECT_EQ(static_cast<XmlAllTypes*>(back.Reader->GetObject(kLength - 2))->m_I32, kLength - 2);
    EXPECT_EQ(static_cast<XmlAllTypes*>(back.Reader->GetObject(7))->m_Link, back.Reader->GetObject(8));
}

// Outside tools

std::string TempPath(const char* name)
{
    // The process id keeps test processes running at the same time apart. Within one process, the
    // same name gives the same path, and a second file replaces the first.
    return std::string(::testing::TempDir()) + "xmlarchive_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as they are. The stream is a temporary that is closed at the end
    // of this statement, so a tool started next sees the complete file.
    std::ofstream(path, std::ios::binary) << text;
}

bool HaveTool(const char* name)
{
    // The shell looks the name up and its exit status is the answer; the output is thrown away.
    // The name goes into the command unquoted, so it must be a plain word.
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(XmlArchiveOutsideTools, XmllintAcceptsWrittenArchives)
{
    ZEF_REQUIRE(HaveTool("xmllint"), "xmllint not installed");
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        GraphMaker maker(seed * 7);
        auto objects = maker.Make(6);
        std::string path = TempPath("lint.xml");
        WriteFile(path, Save(objects[0].Get()));
        UnlinkGraph(objects);
        // Prints no document and tells through its exit status whether the text is well-formed.
        // The element names and their meaning are not checked.
        std::string command = "xmllint --noout '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << "seed " << seed;
        std::remove(path.c_str());
    }
}

TEST(XmlArchiveOutsideTools, PythonReadsTheTextAndTheByteBlock)
{
    ZEF_REQUIRE(HaveTool("python3"), "python3 not installed");
    ZefPtr<XmlBlob> blob = Make<XmlBlob>();
    // 300 needs more than one byte of the stored length, so a wrong byte order would show. The
    // values wrap at 256.
    for (int i = 0; i < 300; ++i)
        blob->m_Data.push_back(uint8_t(i * 7));
    std::string path = TempPath("blob.xml");
    std::string out = TempPath("blob.txt");
    WriteFile(path, Save(blob.Get()));
    // Decodes the block without any engine code: blanks are removed, the first eight characters
    // give the length, and the rest is decoded on its own. Decoding both parts together would trip
    // over the padding between them.
    std::string script = "import base64,sys,xml.etree.ElementTree as E\n"
                         "b=E.parse(sys.argv[1]).getroot().find('zefObjects/XmlBlob/Block').text\n"
                         "t=''.join(b.split())\n"
                         "n=int.from_bytes(base64.b64decode(t[:8]),'little')\n"
                         "d=base64.b64decode(t[8:])\n"
                         "open(sys.argv[2],'w').write('%d %s' % (n, d.hex()))\n";
    WriteFile(path + ".py", script);
    std::string command = "python3 '" + path + ".py' '" + path + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected = "300 ";
    for (uint8_t b : blob->m_Data) {
        // Two digits and the terminator.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        expected += hex;
    }
    std::ifstream in(out);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, expected);
    std::remove(path.c_str());
    std::remove((path + ".py").c_str());
    std::remove(out.c_str());
}

// Byte blocks read from the element's text whatever its markup: XML tools drop CDATA when they
// write an archive back, and line ends inside CDATA may be CRLF.
TEST(XmlArchiveReader, ByteBlocksReadAsCdataPlainTextOrCrlf)
{
    // "AwAAAA==" is the length 3, "AQID" the bytes 1 2 3; "SGk=" is the text "Hi".
    const struct
    {
        const char* Name;
        const char* Bytes;
    } cases[] = {
        {"cdata", "<Bytes><![CDATA[AwAAAA==AQID]]></Bytes>"},
        {"plain text", "<Bytes>AwAAAA==AQID</Bytes>"},
        {"crlf inside cdata", "<Bytes><![CDATA[\r\nAwAAAA==\r\nAQID\r\n]]></Bytes>"},
        {"split over lines", "<Bytes>\n  AwAA\n  AA==AQ\n  ID\n</Bytes>"},
    };
    // In the last case the breaks fall inside groups of four characters, so blanks have to be
    // dropped before decoding. Each case must then give the bytes 1 2 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Loaded back;
        Load(Archive(std::string("<XmlAllTypes>") + c.Bytes + "</XmlAllTypes>"), &back);
        ASSERT_EQ(back.Result, S_OK);
        const auto& bytes = back.As<XmlAllTypes>()->m_Bytes;
        ASSERT_EQ(bytes.GetCount(), 3u);
        EXPECT_EQ(bytes[0], 1);
        EXPECT_EQ(bytes[2], 3);
    }
}

// A string list is never taken for a byte block, even when its first text is base64 in CDATA.
TEST(XmlArchiveReader, AStringListStartingWithCdataIsAStringList)
{
    Loaded back;
    // The repeated element makes two entries. Had the first been decoded as a byte block, its
    // characters would have been lost.
    Load(Archive("<XmlAllTypes><Names><![CDATA[AwAAAA==AQID]]></Names><Names>second</Names></XmlAllTypes>"), &back);
    ASSERT_EQ(back.Result, S_OK);
    const auto& names = back.As<XmlAllTypes>()->m_Names;
    ASSERT_EQ(names.GetCount(), 2u);
    EXPECT_STREQ(names[0].c_str(), "AwAAAA==AQID");
    EXPECT_STREQ(names[1].c_str(), "second");
}

// The engine's archive, the same archive written back by Python's xml.etree (which drops CDATA)
// and the engine's archive with CRLF line ends all load the same objects.
TEST(XmlArchiveOutsideTools, ArchiveWrittenBackByPythonLoadsTheSameObjects)
{
    ZEF_REQUIRE(HaveTool("python3"), "python3 not installed");
    ZefPtr<XmlAllTypes> o = Make<XmlAllTypes>();
    uint8_t* bytes = o->m_Bytes.Edit(200);
    // The pointer from Edit is used again for the comparison at the end, so the array must not be
    // resized in between.
    for (int i = 0; i < 200; ++i)
        bytes[i] = uint8_t(i * 13);
    XString* names = o->m_Names.Edit(2);
    names[0] = "first <&> name";
    names[1] = "second";
    const std::string engine = Save(o.Get());
    const std::string path = TempPath("etree.xml");
    WriteFile(path, engine);
    // Parses the file and writes it back over itself; the script changes nothing on purpose, so
    // any difference comes from how the library writes XML.
    WriteFile(path + ".py", "import sys, xml.etree.ElementTree as E\nE.parse(sys.argv[1]).write(sys.argv[1])\n");
    ASSERT_EQ(std::system(("python3 '" + path + ".py' '" + path + "'").c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string rewritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rewritten.find("CDATA"), std::string::npos) << "xml.etree writes byte blocks as plain text";
    std::string crlf;
    // Changes every line end, including those inside the CDATA section of the byte block.
    for (char ch : engine)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    // The three versions differ as text but must give the same bytes and names.
    for (const std::string& text : {engine, rewritten, crlf}) {
        Loaded back;
        Load(text, &back);
        ASSERT_EQ(back.Result, S_OK) << text.substr(0, 400);
        XmlAllTypes* r = back.As<XmlAllTypes>();
        ASSERT_EQ(r->m_Bytes.GetCount(), 200u);
        EXPECT_EQ(std::memcmp(r->m_Bytes.GetData(), bytes, 200), 0);
        ASSERT_EQ(r->m_Names.GetCount(), 2u);
        EXPECT_STREQ(r->m_Names[0].c_str(), "first <&> name");
    }
    std::remove(path.c_str());
    std::remove((path + ".py").c_str());
}

TEST(XmlArchiveOutsideTools, PythonWrittenArchiveLoads)
{
    ZEF_REQUIRE(HaveTool("python3"), "python3 not installed");
    std::string path = TempPath("made.xml");
    // The length and the data are encoded separately and then joined, as the engine does. The file
    // also differs from the engine's own style: double quotes, an encoding declaration, CRLF line
    // ends and the data on a single line.
    std::string script = "import base64,sys\n"
                         "d=bytes(range(50))\n"
                         "b=base64.b64encode(len(d).to_bytes(4,'little'))+base64.b64encode(d)\n"
                         "open(sys.argv[1],'w',newline='\\r\\n').write('<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n"
                         "<zefArchive><zefObjects><XmlBlob id=\"r\"><Block><![CDATA[\\n%s\\n]]></Block></XmlBlob>"
                         "</zefObjects></zefArchive>\\n' % b.decode())\n";
    WriteFile(path + ".py", script);
    std::string command = "python3 '" + path + ".py' '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Loaded back;
    Load(text, &back);
    ASSERT_EQ(back.Result, S_OK);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(uint8_t(i));
    EXPECT_EQ(back.As<XmlBlob>()->m_Data, expected);
    std::remove(path.c_str());
    std::remove((path + ".py").c_str());
}

TEST(XmlArchiveBase64, MatchesPython)
{
    ZEF_REQUIRE(HaveTool("python3"), "python3 not installed");
    std::string encoded;
    std::vector<uint8_t> data;
    // Counts down from 255, matching the range in the Python command below.
    for (int i = 0; i < 256; ++i)
        data.push_back(uint8_t(255 - i));
    // Covers an empty input and all three remainders after division by 3, which decide the
    // padding: none for 3 bytes, two signs for 1 or 4, one sign for 2 or 5.
    for (size_t n : {0, 1, 2, 3, 4, 5, 256}) {
        // Needed because the encoder appends to the text it is given.
        encoded.clear();
        ZefBase64Encode(data.data(), n, &encoded);
        std::string command =
            "python3 -c \"import base64,sys; sys.exit(0 if base64.b64encode(bytes(range(255,-1,-1))[:" +
            std::to_string(n) + "]).decode()=='" + encoded + "' else 1)\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << n;
        std::vector<uint8_t> back;
        ASSERT_TRUE(ZefBase64Decode(encoded.data(), encoded.size(), &back));
        EXPECT_EQ(back, std::vector<uint8_t>(data.begin(), data.begin() + long(n)));
    }
}

// Broken input never crashes: cut at many places, bytes flipped at random.

TEST(XmlArchiveBrokenInput, TruncatedAndFlippedArchivesAreReadOrRefused)
{
    GraphMaker maker(4242);
    auto objects = maker.Make(5);
    ZefPtr<XmlBlob> blob = Make<XmlBlob>();
    blob->m_Data.assign(120, 0x5A);
    // Adds a byte block to the graph so that cuts and flips can also hit base64 text of an
    // XmlBlob.
    EXPECT_EQ(objects[0]->m_Children.Append(blob.Get()), S_OK);
    std::string text = Save(objects[0].Get());
    UnlinkGraph(objects);

    ErrorReportCapture quiet; // refusals report; keep the test output readable
    // About 300 cuts whatever the size of the text, and at least one character per step so that
    // the loop always moves on.
    size_t step = std::max<size_t>(1, text.size() / 300);
    for (size_t cut = 0; cut < text.size(); cut += step) {
        Loaded back;
        Load(text.substr(0, cut), &back);
        // Starts with the empty text, which is refused like the rest.
        EXPECT_EQ(back.Result, E_FAIL) << "cut at " << cut;
    }
    std::mt19937 random(7);
    // The fixed seed makes the rounds repeatable. Each one starts from the intact text and
    // overwrites up to three characters, as two draws may fall on the same place.
    for (int round = 0; round < 400; ++round) {
        std::string broken = text;
        for (int k = 0; k < 3; ++k)
            broken[random() % broken.size()] = char(random());
        Loaded back;
        Load(broken, &back);
        // A flip may leave the archive whole, spoil one value or break the document, so all three
        // results are fine. What counts is that the load returns one of them, and that destroying
        // back copes with whatever was built.
        EXPECT_TRUE(back.Result == S_OK || back.Result == S_FALSE || back.Result == E_FAIL);
    }
}

// The two encodings are twins: binary -> load -> XML -> load -> binary gives the same bytes.

std::string SaveBinary(ZefObjectBase* root)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    EXPECT_EQ(writer->SetStream(stream.Get()), S_OK);
    EXPECT_EQ(writer->WriteReference(root, nullptr), S_OK);
    return StreamText(stream.Get());
}

// The reader goes away on return, so the caller has to release the root and cut any cycles by
// means of Reachable. There is no Loaded here to do it.
ZefObjectBase* LoadBinary(const std::string& bytes)
{
    ZefPtr<XMemoryStream> stream = StreamOf(bytes);
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(stream.Get()), S_OK);
    ZefObjectBase* root = nullptr;
    EXPECT_EQ(reader->ReadReference(&root, nullptr), S_OK);
    return root;
}

// Every object reachable from root, for cutting cycles.
std::vector<XContainer*> Reachable(XContainer* root)
{
    std::vector<XContainer*> found;
    std::set<XContainer*> seen;
    // A list of objects still to visit instead of recursion, so the depth of the graph does not
    // matter.
    std::vector<XContainer*> todo = {root};
    while (!todo.empty()) {
        XContainer* c = todo.back();
        todo.pop_back();
        // Skipping what was seen before is what ends the walk in a cycle. It also keeps an object
        // with several links from being listed twice. Null links are dropped here, so they can be
        // pushed unchecked.
        if (c == nullptr || !seen.insert(c).second)
            continue;
        found.push_back(c);
        // Only XmlAllTypes is followed; an XmlBlob is listed, but nothing is looked for behind it.
        if (auto* o = dynamic_cast<XmlAllTypes*>(c)) {
            todo.push_back(o->m_Link);
            todo.push_back(o->m_Other);
            for (uint32_t i = 0; i < o->m_Children.GetCount(); ++i)
                todo.push_back(o->m_Children[i]);
        }
    }
    return found;
}

TEST(XmlArchiveBinaryTwin, BinaryToXmlToBinaryKeepsTheBytes)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        GraphMaker maker(seed * 31);
        auto objects = maker.Make(int(2 + seed % 7));
        ZefPtr<XmlBlob> blob = Make<XmlBlob>();
        blob->m_Guid = ZefMakeGuid("{01DEF8F6-037B-4028-8DCD-1525D8E6ABFD}");
        // From 5 to 60 bytes, so the length of the block changes with the seed.
        blob->m_Data.assign(seed * 5, uint8_t(seed));
        EXPECT_EQ(objects[0]->m_Children.Append(blob.Get()), S_OK);
        std::string first = SaveBinary(objects[0].Get());
        UnlinkGraph(objects);

        ZefObjectBase* fromBinary = LoadBinary(first);
        ASSERT_NE(fromBinary, nullptr);
        std::string xml = Save(fromBinary);
        // The order matters: collect first, since cutting removes the paths that Reachable
        // follows, then cut, then release the root.
        std::vector<XContainer*> graph = Reachable(static_cast<XContainer*>(fromBinary));
        XmlUnlinkAll(graph.data(), uint32_t(graph.size()));
        fromBinary->Release();

        Loaded fromXml;
        Load(xml, &fromXml);
        ASSERT_EQ(fromXml.Result, S_OK) << "seed " << seed;
        // Equal bytes show that the XML step kept the values and links as well as the order in
        // which the binary writer meets the objects.
        EXPECT_EQ(SaveBinary(fromXml.Root), first) << "seed " << seed;
    }
}

} // namespace
