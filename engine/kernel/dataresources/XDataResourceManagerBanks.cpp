// The data resource manager's bank operations: writing one section (or the flagged resources)
// as an XDataBank through an object stream, saving and loading bank files in the binary or XML
// encoding, and the load status and report.
#include "engine/kernel/dataresources/XDataBank.h"
#include "engine/kernel/dataresources/XDataBankReadHandlers.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/platform/fs/PlatFileIdentity.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XFileStream.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefKnownSourceStamps.h"
#include "engine/runtime/io/ZefSourceStamp.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A bank file larger than this is refused unread.
constexpr uint64_t kMaxBinaryBankBytes = 256ull * 1024 * 1024;

constexpr ZefGuid kBinaryOutGuid = ZefMakeGuid("{94CF4788-297E-4A14-8672-83CEE7075A92}");
constexpr ZefGuid kBinaryInGuid = ZefMakeGuid("{5CA7F4A6-57EB-4EE2-B20A-79D64613D9A4}");
constexpr ZefGuid kXmlOutGuid = ZefMakeGuid("{40A0EB04-ED00-49B3-B998-7242BE6DD65A}");
constexpr ZefGuid kXmlInGuid = ZefMakeGuid("{01DEF8F6-037B-4028-8DCD-1525D8E6ABFD}");

// Banks make their readers and writers by class GUID; these references keep the four classes
// in every program that links the manager.
const void* volatile kBankStreamClasses[] = {&XBinaryObjectOut::sClass, &XBinaryObjectIn::sClass,
                                             &XXmlObjectOut::sClass, &XXmlObjectIn::sClass};

// Creates a bank reader or writer by class GUID and asks it for the stream interface.
template <class Stream> ZefPtr<Stream> CreateStreamObject(const ZefGuid& guid, ZefPtr<ZefObjectBase>* object)
{
    (void)kBankStreamClasses[0];
    *object = ZefCreateInstance(guid);
    return ZefQuery<Stream>(object->Get());
}

constexpr const char* kRootName = "DataResourceManagerBank";
constexpr const char* kReportSeparator = "\n------------------------------------\n";
constexpr const char* kTruncated = "\n\nTRUNCATED...\n";

// Resource names become the ids of their value records; objects reached after a record are
// named after it with a running number.
class BankIdProvider final : public XXmlIdProvider
{
public:
    ZefResult GetId(XString* id, ZefObjectBase* object) override
    {
        if (id == nullptr || object == nullptr)
            return E_POINTER;
        ZefClass* cls = object->GetClass();
        if (cls != nullptr && cls->IsDerivedFrom(&XResourceDetails::sClass)) {
            m_Name = static_cast<XResourceDetails*>(object)->m_Name.GetText();
            m_Counter = 0;
            *id = m_Name.c_str();
            return S_OK;
        }
        std::string made = m_Name + "-" + std::to_string(m_Counter++);
        *id = made.c_str();
        return S_OK;
    }

private:
    std::string m_Name;
    int m_Counter = 0;
};

// The file-system name the storage writes path to: its writable folder first, then the other
// folders in order, the first whose folder for the file exists (as a write through the storage
// would find it); empty when no folder storage takes the name.
std::string WriteTargetOf(XStorage* storage, const char* path)
{
    auto folderOf = [](XStorage* s) -> XFileStorage* {
        ZefPtr<ZefObjectBase> object = ZefQuery<ZefObjectBase>(s);
        if (object && object->GetClass() != nullptr && object->GetClass()->IsDerivedFrom(&XFileStorage::sClass))
            return static_cast<XFileStorage*>(object.Get());
        return nullptr;
    };
    std::vector<XStorage*> order;
    if (folderOf(storage) != nullptr)
        order.push_back(storage);
    else if (ZefPtr<XMultiStorage> multi = ZefQuery<XMultiStorage>(storage)) {
        ZefPtr<ZefObjectBase> object = ZefQuery<ZefObjectBase>(storage);
        XStorage* writable = nullptr;
        if (object && object->GetClass() != nullptr && object->GetClass()->IsDerivedFrom(&XMultiStorageImpl::sClass))
            writable = static_cast<XMultiStorageImpl*>(object.Get())->GetWritableStorage();
        if (writable != nullptr)
            order.push_back(writable);
        for (uint32_t i = 0; i < multi->GetStorageCount(); ++i)
            if (multi->GetStorage(i) != writable)
                order.push_back(multi->GetStorage(i));
    }
    std::string first;
    for (XStorage* candidate : order) {
        std::string name;
        XFileStorage* folder = folderOf(candidate);
        if (folder == nullptr || !folder->GetFilePath(path, name))
            continue;
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos || PlatIsFolder(name.substr(0, slash == 0 ? 1 : slash).c_str()))
            return name;
        if (first.empty())
            first = name;
    }
    return first;
}

// Reads the rest of a stream; false when reading fails (*failure gets the stream's error) or it
// holds more than limit bytes (*failure S_OK).
bool ReadAll(XStream* stream, uint64_t limit, std::vector<uint8_t>* bytes, ZefResult* failure = nullptr)
{
    if (failure != nullptr)
        *failure = S_OK;
    bytes->clear();
    // A stream that tells its length is read into a buffer of that length and one byte more (the
    // byte finds a stream grown since): grown as it fills, the buffer would be copied at each
    // step, touching fresh memory each time.
    XStreamStat stat = {};
    size_t expected = 0;
    bool sized = false;
    if (ZefSucceeded(stream->Stat(&stat)) && stat.Size <= limit) {
        expected = size_t(stat.Size);
        sized = true;
        bytes->reserve(expected + 1);
    }
    for (;;) {
        constexpr uint32_t kChunk = 64 * 1024;
        const size_t at = bytes->size();
        if (at > limit)
            return false;
        const uint32_t ask =
            sized && at <= expected ? uint32_t(std::min<size_t>(expected - at + 1, kChunk * 1024)) : kChunk;
        bytes->resize(at + ask);
        uint32_t got = 0;
        const ZefResult r = stream->Read(bytes->data() + at, ask, &got);
        bytes->resize(at + got);
        if (r == ZEF_E_ENDOFDATA || (ZefSucceeded(r) && got == 0))
            return bytes->size() <= limit;
        if (ZefFailed(r)) {
            if (failure != nullptr)
                *failure = r;
            return false;
        }
    }
}

// An XML bank's object-file form is read instead of the XML only when it was made from exactly
// the XML's bytes (its source stamp says so): then both give the same values, and the object file
// is far cheaper to read. An XML that differs from the one the object file was made from (a
// modder's edit, or one placed in a folder searched first) is read itself, as always. *twin gets
// the object file's bytes when it stands for the XML; *xml the XML's bytes when they were read.
bool ReadStampedTwin(XStorage* storage, const char* path, XStream* file, std::vector<uint8_t>* twin,
                     std::vector<uint8_t>* xml)
{
    std::string name = path;
    if (name.size() < 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        c = char(std::tolower(uint8_t(c)));
    if (extension != ".xml")
        return false;
    name.replace(name.size() - 4, 4, ".zef");
    XStream* opened = nullptr;
    ZefSuppressOpenFailureReports(1);
    const ZefResult r = storage->OpenStream(name.c_str(), kZefOpenRead, &opened);
    ZefSuppressOpenFailureReports(-1);
    if (ZefFailed(r) || opened == nullptr)
        return false;
    ZefPtr<XStream> object;
    object.Attach(opened);
    size_t body = 0;
    ZefSourceStamp stamp;
    size_t rest = 0;
    if (!ReadAll(object.Get(), kMaxBinaryBankBytes, twin) ||
        ZefCheckChecksumTrailer(twin->data(), twin->size(), &body) != ZefChecksumCheck::Intact ||
        !ZefFindSourceStamp(twin->data(), body, &stamp, &rest))
        return false;
    // An XML larger than any bank the tool stamps is parsed as it streams in, never held whole.
    XStreamStat stat = {};
    if (stamp.Length > kMaxBinaryBankBytes || (ZefSucceeded(file->Stat(&stat)) && stat.Size != stamp.Length))
        return false;
    // A pair checked at an earlier start whose files have not changed since needs no new check.
    PlatFileIdentity xmlIdentity;
    PlatFileIdentity twinIdentity;
    const bool identified =
        ZefGetStreamFileIdentity(file, &xmlIdentity) && ZefGetStreamFileIdentity(object.Get(), &twinIdentity);
    if (identified && xmlIdentity.Size == stamp.Length && ZefSourceStampKnown(xmlIdentity, twinIdentity))
        return true;
    if (!ReadAll(file, stamp.Length, xml)) {
        // The XML is then parsed from its stream, from its start.
        xml->clear();
        (void)file->Seek(0, kZefSeekSet, nullptr);
        return false;
    }
    if (ZefMakeSourceStamp(xml->data(), xml->size()) != stamp)
        return false;
    if (identified)
        ZefRememberSourceStamp(xmlIdentity, twinIdentity);
    return true;
}

template <class Record> bool IsRecordOf(ZefObjectBase* object)
{
    return object != nullptr && object->GetClass() != nullptr && object->GetClass()->IsDerivedFrom(&Record::sClass);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Load status

void XDataResourceManager::ClearLoadStatus()
{
    m_LoadStatus = kDBL_Ok;
    m_LoadReport = "";
    m_ReportTruncated = false;
}

void XDataResourceManager::ReportLoadEntry(uint32_t code, const char* text)
{
    if (code > m_LoadStatus)
        m_LoadStatus = code;
    if (m_ReportTruncated)
        return;
    size_t have = size_t(m_LoadReport.GetLength());
    if (have >= kMaxReportLength) {
        // The report has reached its length: this entry and every later one are dropped, and
        // the marker says so, once.
        (void)m_LoadReport.Append(kTruncated); // the report is bounded well below a string's limit
        m_ReportTruncated = true;
        return;
    }
    // The entry that crosses the length is kept whole; one entry is never longer than the
    // report may be, so the report stays bounded.
    std::string entry = m_LoadReport.IsEmpty() ? "" : kReportSeparator;
    entry += text != nullptr ? text : "";
    if (entry.size() > kMaxReportLength)
        entry.resize(kMaxReportLength);
    (void)m_LoadReport.Append(entry.c_str());
}

uint32_t XDataResourceManager::GetLoadStatus()
{
    return m_LoadStatus;
}

const char* XDataResourceManager::GetLoadReport()
{
    return m_LoadReport.GetText();
}

// ---------------------------------------------------------------------------------------------
// Writing

XDataBank* XDataResourceManager::CollectBank(uint32_t section, uint32_t mask, bool byMask)
{
    ZefPtr<XDataBank> bank(static_cast<XDataBank*>(XDataBank::sClass.CreateInstance()));
    if (!bank)
        return nullptr;
    std::vector<XDataResource*> chosen;
    for (XDataResource* resource : m_Slots) {
        if (resource == nullptr)
            continue;
        if (byMask ? (resource->GetFlags() & mask) != 0 : resource->GetSection() == (section & 0xFFFF))
            chosen.push_back(resource);
    }
    if (!byMask)
        std::sort(chosen.begin(), chosen.end(),
                  [](XDataResource* a, XDataResource* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
    XDataBank* b = bank.Get();
    // A bank that cannot hold every value is no bank to write: half a section would be saved.
    bool kept = true;
    for (XDataResource* resource : chosen) {
        XResourceDetails* record = resource->GetDetails();
        switch (resource->GetKind()) {
        case kDRK_Int32:
            kept = ZefSucceeded(b->m_IntResources.Append(static_cast<XIntResourceDetails*>(record))) && kept;
            break;
        case kDRK_Uint32:
            kept = ZefSucceeded(b->m_UintResources.Append(static_cast<XUintResourceDetails*>(record))) && kept;
            break;
        case kDRK_String:
            kept = ZefSucceeded(b->m_StringResources.Append(static_cast<XStringResourceDetails*>(record))) && kept;
            break;
        case kDRK_Float32:
            kept = ZefSucceeded(b->m_FloatResources.Append(static_cast<XFloatResourceDetails*>(record))) && kept;
            break;
        case kDRK_Vector:
            kept = ZefSucceeded(b->m_VectorResources.Append(static_cast<XVectorResourceDetails*>(record))) && kept;
            break;
        case kDRK_Color:
            kept = ZefSucceeded(b->m_ColorResources.Append(static_cast<XColorResourceDetails*>(record))) && kept;
            break;
        case kDRK_StringTable:
            kept =
                ZefSucceeded(b->m_StringTableResources.Append(static_cast<XContainerResourceDetails*>(record))) && kept;
            break;
        case kDRK_Container: {
            auto* containerRecord = static_cast<XContainerResourceDetails*>(record);
            XContainer* value = containerRecord->m_Value;
            if (value != nullptr && value->GetClass()->IsDerivedFrom(&XStringTable::sClass))
                kept = ZefSucceeded(b->m_StringTableResources.Append(containerRecord)) && kept;
            else
                kept = ZefSucceeded(b->m_ContainerResources.Append(containerRecord)) && kept;
            break;
        }
        default:
            break;
        }
    }
    if (!kept) {
        ZefReportErrorF("XDataResourceManager: the values of section %u do not fit in one bank\n", section);
        return nullptr;
    }
    return bank.Detach();
}

ZefResult XDataResourceManager::WriteBank(XObjectOutputStream* stream, uint32_t section)
{
    if (stream == nullptr)
        return E_POINTER;
    ZefPtr<XDataBank> bank;
    bank.Attach(CollectBank(section, 0, false));
    if (!bank)
        return E_OUTOFMEMORY;
    // A stream that refuses the bank is reported, not passed off as written.
    return stream->WriteReference(bank.Get(), nullptr);
}

ZefResult XDataResourceManager::WriteFlaggedResources(XObjectOutputStream* stream, uint32_t mask)
{
    if (stream == nullptr)
        return E_POINTER;
    ZefPtr<XDataBank> bank;
    bank.Attach(CollectBank(0, mask, true));
    if (!bank)
        return E_OUTOFMEMORY;
    // A stream that refuses the bank is reported, not passed off as written.
    return stream->WriteReference(bank.Get(), nullptr);
}

ZefResult XDataResourceManager::SaveBank(const char* path, uint32_t section, uint32_t flags)
{
    if (path == nullptr || path[0] == 0)
        return E_INVALIDARG;
    const ZefGuid* writerGuid = (flags & kADR_BinaryFormat) ? &kBinaryOutGuid
                                : (flags & kADR_XmlFormat)  ? &kXmlOutGuid
                                                            : nullptr;
    if (writerGuid == nullptr) {
        ZefReportError("Format flag not specified in SaveBank\n");
        return E_FAIL;
    }
    ZefPtr<ZefObjectBase> writerObject;
    ZefPtr<XObjectOutputStream> writer = CreateStreamObject<XObjectOutputStream>(*writerGuid, &writerObject);
    if (!writer) {
        ZefReportError("Failed to create the streaming object - ZefStartup functions may not have been called.\r\n");
        return E_FAIL;
    }
    BankIdProvider ids;
    if (writerObject->GetClass() != nullptr && writerObject->GetClass()->IsDerivedFrom(&XXmlObjectOut::sClass))
        static_cast<XXmlObjectOut*>(writerObject.Get())->SetIdProvider(&ids);

    ZefPtr<XDataBank> bank;
    bank.Attach(CollectBank(section, 0, false));
    if (!bank)
        return E_OUTOFMEMORY;
    bank->m_Section = uint8_t(section);

    // The bank is made in memory first, so a failing write never reaches the file.
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    if (!memory)
        return E_OUTOFMEMORY;
    (void)writer->SetStream(memory.Get()); // a new writer takes any stream
    ZefResult r = writer->WriteReference(bank.Get(), kRootName);
    writer.Reset();
    writerObject.Reset();
    if (ZefFailed(r)) {
        ZefReportErrorF("XDataResourceManager::SaveBank failed - unable to write the bank : %s\r\n", path);
        return r;
    }
    void* buffer = nullptr;
    uint32_t capacity = 0;
    (void)memory->GetBuffer(&buffer, &capacity); // a memory stream always has its buffer
    uint64_t size = memory->GetSize();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (bytes == nullptr && size != 0)
        return E_FAIL;

    // Replaced in one step in the folder the default storage writes the name to, so a failed
    // save leaves the previous bank as it was.
    const std::string file = WriteTargetOf(ZefGetDefaultStorage(), path);
    if (file.empty()) {
        ZefReportErrorF("XDataResourceManager::SaveBank failed - no folder holds : %s\r\n", path);
        return E_FAIL;
    }
    if (!(flags & kADR_BinaryFormat))
        return ZefSaveFileAtomically(file.c_str(), bytes, size_t(size), "XDataResourceManager::SaveBank");
    // A binary bank carries its checksum, so that a damaged one is told from an intact one.
    std::vector<uint8_t> checked(bytes, bytes + size);
    ZefAppendChecksumTrailer(&checked);
    return ZefSaveFileAtomically(file.c_str(), checked.data(), checked.size(), "XDataResourceManager::SaveBank");
}

// ---------------------------------------------------------------------------------------------
// Reading

bool XDataResourceManager::ReadWhole(ZefObjectBase* record) const
{
    // Iterative: a hostile file may chain its objects as deep as it likes.
    std::unordered_set<ZefObjectBase*> seen;
    std::vector<ZefObjectBase*> work{record};
    std::vector<ZefObjectBase*> links;
    while (!work.empty()) {
        ZefObjectBase* object = work.back();
        work.pop_back();
        if (object == nullptr || !seen.insert(object).second)
            continue;
        if (!m_pReadHandlers->WasRead(object))
            return false;
        XContainer* container = dynamic_cast<XContainer*>(object);
        if (container == nullptr)
            continue;
        links.clear();
        XContainerCollectLinks(container, &links);
        work.insert(work.end(), links.begin(), links.end());
    }
    return true;
}

void XDataResourceManager::AddBankEntries(XDataBank* bank, uint32_t section, uint32_t flags, bool readInPart)
{
    // The format bits say how the file is written; they are no flags of its values.
    const uint32_t low = flags & 0xFF & ~uint32_t(kADR_BinaryFormat | kADR_XmlFormat);
    auto each = [](const MFieldSlot& list, auto add) {
        // The list may be let go of by nothing here, but hold its block while adding.
        MFieldBlock* block = list.GetBlock();
        block->AddRef();
        auto* items = reinterpret_cast<ZefObjectBase* const*>(block->Elements());
        for (uint32_t i = 0; i < block->GetCount(); ++i)
            add(items[i]);
        block->Release();
    };
    // Every entry is added on its own. One that AddResource refuses (it logged why) is named in
    // the report and the rest is added; a resource the load makes keeps the flags the file
    // gives it, without the bits that only steer adding, so saving it again writes what was read.
    auto add = [&](const XResourceDetails* entry, auto call) {
        // A record the damage reached holds no value of the file.
        if (readInPart && !ReadWhole(const_cast<XResourceDetails*>(entry)))
            return;
        const uint32_t before = GetResourceCount();
        if (ZefFailed(call())) {
            std::string text = "ERROR: Resource not added:\n\tName = ";
            text += entry->m_Name.GetText();
            ReportLoadEntry(kDBL_ResourceNotAdded, text.c_str());
            return;
        }
        if (GetResourceCount() != before)
            if (XDataResource* made = LookupText(entry->m_Name.GetText()))
                made->SetFlags(entry->m_Flags & ~kADR_AddingFlags);
    };
    // A file may hold records of any class in any list: each entry is checked before use.
    each(bank->m_ContainerResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XContainerResourceDetails>(o)) {
            auto* r = static_cast<XContainerResourceDetails*>(o);
            add(r, [&] { return AddResource(r->m_Name, r->m_Value, section, low | r->m_Flags | kADR_ReplaceObject); });
        }
    });
    each(bank->m_FloatResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XFloatResourceDetails>(o)) {
            auto* r = static_cast<XFloatResourceDetails*>(o);
            add(r, [&] { return AddResource(r->m_Name, r->m_Value, section, low | r->m_Flags); });
        }
    });
    each(bank->m_IntResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XIntResourceDetails>(o)) {
            auto* r = static_cast<XIntResourceDetails*>(o);
            add(r, [&] { return AddResource(r->m_Name, r->m_Value, section, low | r->m_Flags); });
        }
    });
    each(bank->m_StringResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XStringResourceDetails>(o)) {
            auto* r = static_cast<XStringResourceDetails*>(o);
            add(r, [&] { return AddResource(r->m_Name, r->m_Value.GetText(), section, low | r->m_Flags); });
        }
    });
    each(bank->m_StringTableResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XContainerResourceDetails>(o)) {
            auto* r = static_cast<XContainerResourceDetails*>(o);
            add(r,
                [&] { return AddResource(r->m_Name, r->m_Value, section, (low | r->m_Flags) & ~kADR_ReplaceObject); });
        }
    });
    each(bank->m_UintResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XUintResourceDetails>(o)) {
            auto* r = static_cast<XUintResourceDetails*>(o);
            add(r, [&] { return AddResource(r->m_Name, r->m_Value, section, low | r->m_Flags); });
        }
    });
    each(bank->m_VectorResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XVectorResourceDetails>(o)) {
            auto* r = static_cast<XVectorResourceDetails*>(o);
            add(r, [&] { return AddResource(r->m_Name, r->m_Value, section, low | r->m_Flags); });
        }
    });
    each(bank->m_ColorResources, [&](ZefObjectBase* o) {
        if (IsRecordOf<XColorResourceDetails>(o)) {
            auto* r = static_cast<XColorResourceDetails*>(o);
            Color4ub colour{r->m_Value[0], r->m_Value[1], r->m_Value[2], r->m_Value[3]};
            add(r, [&] { return AddResource(r->m_Name, &colour, section, low | r->m_Flags); });
        }
    });
}

ZefResult XDataResourceManager::FinishBankLoad(ZefResult readResult)
{
    // A reader without the bank's listener tells a partial read only by its result.
    if (readResult == S_FALSE && m_LoadStatus == kDBL_Ok)
        ReportLoadEntry(kDBL_ValueNotRead, "ERROR: Value not read as written (the log names it).");
    // Read and added, but not all of it as written: a success that does not pass for a whole load.
    return m_LoadStatus > kDBL_FieldMissingFromFile ? S_FALSE : S_OK;
}

ZefResult XDataResourceManager::RefuseCyclicBank(ZefObjectBase* root)
{
    // Bank records never refer back to themselves; a file that makes them do so would keep its
    // records alive for ever. Its links are cut so that everything it made goes.
    XContainer* container = root != nullptr ? dynamic_cast<XContainer*>(root) : nullptr;
    if (container == nullptr || !XContainerGraphHasCycle(container))
        return S_OK;
    XContainerCutGraph(container);
    ZefReportError("XDataResourceManager::LoadBank failed - records of the bank refer to each other in a cycle\r\n");
    ReportLoadEntry(kDBL_Failed, "ERROR: Records of the bank refer to each other in a cycle.");
    return E_FAIL;
}

ZefResult XDataResourceManager::LoadBank(const char* path, uint32_t section, uint32_t flags)
{
    ClearLoadStatus();
    if (path == nullptr)
        return E_POINTER;
    XStorage* storage = ZefGetDefaultStorage();
    XStream* opened = nullptr;
    ZefResult r = storage != nullptr ? storage->OpenStream(path, kZefOpenRead, &opened) : E_FAIL;
    if (ZefFailed(r) || opened == nullptr) {
        std::string text = std::string("ERROR: File not found: ") + path;
        ReportLoadEntry(kDBL_FileNotFound, text.c_str());
        return ZefFailed(r) ? r : E_FAIL;
    }
    ZefPtr<XStream> file;
    file.Attach(opened);

    if (flags & kADR_BinaryFormat) {
        // Read whole first: the checksum covers the whole file.
        XStreamStat stat = {};
        if (ZefSucceeded(file->Stat(&stat)) && stat.Size > kMaxBinaryBankBytes) {
            ZefReportErrorF("XDataResourceManager::LoadBank failed - the bank is larger than %llu bytes : %s\r\n",
                            (unsigned long long)kMaxBinaryBankBytes, path);
            ReportLoadEntry(kDBL_Failed, "ERROR: The bank file is too large.");
            return E_FAIL;
        }
        std::vector<uint8_t> bytes;
        ZefResult failure = S_OK;
        if (!ReadAll(file.Get(), kMaxBinaryBankBytes, &bytes, &failure)) {
            if (ZefSucceeded(failure)) {
                ReportLoadEntry(kDBL_Failed, "ERROR: The bank file is too large.");
                return E_FAIL;
            }
            ZefReportErrorF("XDataResourceManager::LoadBank failed - the file could not be read : %s\r\n", path);
            ReportLoadEntry(kDBL_Failed, "ERROR: The bank file could not be read.");
            return failure;
        }
        file.Reset();
        return LoadBinaryBank(bytes.data(), bytes.size(), section, flags);
    }

    // The XML was read whole while checking the object file: it is parsed from those bytes.
    ZefPtr<XMemoryStream> xmlBytes;
    if (flags & kADR_XmlFormat) {
        std::vector<uint8_t> twin;
        std::vector<uint8_t> xml;
        const bool stampedTwin = ReadStampedTwin(storage, path, file.Get(), &twin, &xml);
        if (stampedTwin) {
            file.Reset();
            return LoadBinaryBank(twin.data(), twin.size(), section, flags);
        }
        if (!xml.empty()) {
            xmlBytes = XMemoryStream::Create();
            uint32_t written = 0;
            if (!xmlBytes || ZefFailed(xmlBytes->Write(xml.data(), uint32_t(xml.size()), &written)) ||
                ZefFailed(xmlBytes->Seek(0, kZefSeekSet, nullptr))) {
                ReportLoadEntry(kDBL_Failed, "ERROR: Failed to create streaming object.");
                return E_OUTOFMEMORY;
            }
            file = xmlBytes.Get();
        }
    }

    const ZefGuid* readerGuid = (flags & kADR_BinaryFormat) ? &kBinaryInGuid
                                : (flags & kADR_XmlFormat)  ? &kXmlInGuid
                                                            : nullptr;
    if (readerGuid == nullptr) {
        ZefReportError("Format flag not specified in LoadBank\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: A format flag (either binary or XML) must be specified.");
        return E_FAIL;
    }
    ZefPtr<ZefObjectBase> readerObject;
    ZefPtr<XObjectInputStream> reader = CreateStreamObject<XObjectInputStream>(*readerGuid, &readerObject);
    if (!reader) {
        ZefReportError("Failed to create the streaming object - ZefStartup functions may not have been called.\r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: Failed to create streaming object.");
        return E_FAIL;
    }
    ZefPtr<XBufferedStream> buffered(XBufferedStream::Create(file.Get()));
    // A new reader takes any stream, listener and resolver.
    (void)reader->SetStream(buffered ? static_cast<XStream*>(buffered.Get()) : file.Get());
    (void)reader->SetReadListener(m_pReadHandlers);
    (void)reader->SetClassResolver(m_pReadHandlers);
    ZefObjectBase* read = nullptr;
    r = reader->ReadReference(&read, kRootName);
    ZefPtr<ZefObjectBase> root;
    root.Attach(read);
    (void)reader->SetReadListener(nullptr);
    reader.Reset();
    readerObject.Reset();
    buffered.Reset();
    file.Reset();
    if (ZefFailed(r)) {
        ZefReportError("XDataResourceManager::LoadBank failed - unable to read data \r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: Load failed (unknown cause).");
        return r;
    }
    if (ZefFailed(r = RefuseCyclicBank(root.Get())))
        return r;
    if (!IsRecordOf<XDataBank>(root.Get())) {
        ZefReportError("XDataResourceManager::LoadBank failed - file does not contain a data bank\r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: The specified stream does not contain a data bank.");
        return E_FAIL;
    }
    AddBankEntries(static_cast<XDataBank*>(root.Get()), section, flags);
    return FinishBankLoad(r);
}

ZefResult XDataResourceManager::LoadBinaryBank(const uint8_t* bytes, size_t size, uint32_t section, uint32_t flags)
{
    size_t body = size;
    const ZefChecksumCheck check = ZefCheckChecksumTrailer(bytes, size, &body);
    bool damaged = check == ZefChecksumCheck::Damaged;
    // The stamp of the XML an object file was made from is no part of its bank.
    ZefSourceStamp stamp;
    if (check == ZefChecksumCheck::Intact)
        (void)ZefFindSourceStamp(bytes, body, &stamp, &body);
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    uint32_t written = 0;
    if (!memory || (body != 0 && ZefFailed(memory->Write(bytes, uint32_t(body), &written))) ||
        ZefFailed(memory->Seek(0, kZefSeekSet, nullptr))) {
        ReportLoadEntry(kDBL_Failed, "ERROR: Failed to create streaming object.");
        return E_OUTOFMEMORY;
    }
    ZefPtr<ZefObjectBase> readerObject;
    ZefPtr<XObjectInputStream> reader = CreateStreamObject<XObjectInputStream>(kBinaryInGuid, &readerObject);
    if (!reader || readerObject->GetClass() == nullptr ||
        !readerObject->GetClass()->IsDerivedFrom(&XBinaryObjectIn::sClass)) {
        ZefReportError("Failed to create the streaming object - ZefStartup functions may not have been called.\r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: Failed to create streaming object.");
        return E_FAIL;
    }
    // Of a damaged bank, what was read whole before the damage is kept.
    static_cast<XBinaryObjectIn*>(readerObject.Get())->KeepReadPart(true);
    m_pReadHandlers->ForgetReadObjects();
    // A new reader takes any stream, listener and resolver.
    (void)reader->SetStream(memory.Get());
    (void)reader->SetReadListener(m_pReadHandlers);
    (void)reader->SetClassResolver(m_pReadHandlers);
    ZefObjectBase* read = nullptr;
    ZefResult r = reader->ReadReference(&read, kRootName);
    ZefPtr<ZefObjectBase> root;
    root.Attach(read);
    (void)reader->SetReadListener(nullptr);
    reader.Reset();
    readerObject.Reset();
    const bool inPart = r == S_FALSE && root;
    uint64_t end = 0;
    // Bytes after the bank that are no checksum tail: a tail cut short, or something else.
    if (ZefSucceeded(r) && !inPart && check == ZefChecksumCheck::None &&
        ZefSucceeded(memory->Seek(0, kZefSeekCurrent, &end)) && end < body)
        damaged = true;
    damaged = damaged || inPart;
    // A bank refused whole keeps the code of its failure.
    if (ZefFailed(r)) {
        ZefReportError("XDataResourceManager::LoadBank failed - unable to read data \r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: Load failed (unknown cause).");
        m_pReadHandlers->ForgetReadObjects();
        return r;
    }
    if (ZefFailed(r = RefuseCyclicBank(root.Get()))) {
        m_pReadHandlers->ForgetReadObjects();
        return r;
    }
    if (!IsRecordOf<XDataBank>(root.Get())) {
        ZefReportError("XDataResourceManager::LoadBank failed - file does not contain a data bank\r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: The specified stream does not contain a data bank.");
        m_pReadHandlers->ForgetReadObjects();
        return E_FAIL;
    }
    if (damaged) {
        ZefReportError("XDataResourceManager::LoadBank - the bank file is damaged\r\n");
        ReportLoadEntry(kDBL_Damaged, "ERROR: The bank file is damaged; the values read before the damage are kept.");
    }
    AddBankEntries(static_cast<XDataBank*>(root.Get()), section, flags, inPart);
    m_pReadHandlers->ForgetReadObjects();
    return FinishBankLoad(inPart ? S_FALSE : r);
}

ZefResult XDataResourceManager::ReadBank(XObjectInputStream* stream)
{
    ClearLoadStatus();
    if (stream == nullptr)
        return E_POINTER;
    ZefObjectBase* read = nullptr;
    ZefResult r = stream->ReadReference(&read, kRootName);
    ZefPtr<ZefObjectBase> root;
    root.Attach(read);
    if (ZefFailed(r)) {
        ZefReportError("XDataResourceManager::LoadBank failed - unable to read data\r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: Load failed (unknown cause).");
        return r;
    }
    if (ZefFailed(r = RefuseCyclicBank(root.Get())))
        return r;
    if (!IsRecordOf<XDataBank>(root.Get())) {
        ZefReportError("XDataResourceManager::LoadBank failed - stream does not contain a data bank\r\n");
        ReportLoadEntry(kDBL_Failed, "ERROR: The specified stream does not contain a data bank.");
        return E_FAIL;
    }
    AddBankEntries(static_cast<XDataBank*>(root.Get()), 0, kADR_Overwrite | kADR_KeepSection);
    return FinishBankLoad(r);
}
