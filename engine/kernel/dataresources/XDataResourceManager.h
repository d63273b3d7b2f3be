#pragma once
// XDataResourceManager: the engine's store of named, typed values (tunables, shared game state,
// texts, whole records), found by name through an open-addressed table with a 256-entry cache
// keyed by the address of the name's text, and an index of the names beside the table. Banks
// save and load all resources of one section. A singleton found by its class GUID
// (ZefGetDataResourceManager). Main thread only.
//
// Every lookup takes a name's text as it stands: the getters by text (the forms game code calls
// with its literal names) answer repeated lookups of the same text from the cache without
// copying the name, and the forms taking an XString look up its text the same way.
//
// Status results: 0 success, E_FAIL (0x80004005) refusals, 1 (S_FALSE) for an unchanged value
// and for a bank that loaded, but not whole (the load status and report say what was left out).
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"
#include "engine/runtime/text/ZefNameIndex.h"

#include <cstdint>
#include <vector>

class XContainer;
class XDataBank;
class XDataBankReadHandlers;
class XObjectInputStream;
class XObjectOutputStream;
class XStringTable;

// Rows of the AddResources forms.
struct DataResourceColorRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    Color4ub Value;
};
struct DataResourceStringTableRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
};
struct DataResourceContainerRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    const ZefGuid* ClassGuid; // an instance of this class is added; null for none
};
struct DataResourceStringRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    const char* Value;
};
struct DataResourceVectorRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    float Value[3];
};
struct DataResourceFloatRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    float Value;
};
struct DataResourceUintRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    uint32_t Value;
};
struct DataResourceIntRow
{
    const char* Name;
    uint16_t Section;
    uint32_t Flags;
    int32_t Value;
};

// Load status codes of banks (the largest reported during one load is kept).
enum DataBankLoadCode : uint32_t
{
    kDBL_Ok = 0,
    kDBL_Failed = 1,
    kDBL_FileNotFound = 2,
    kDBL_UnknownClass = 3,
    kDBL_FieldMissingFromFile = 4,
    kDBL_FieldMissingFromClass = 5,
    // A value of the file that its field could not take as written; the load went on.
    kDBL_ValueNotRead = 6,
    // A resource of the file that AddResource refused (a kind, class or section conflict).
    kDBL_ResourceNotAdded = 7,
    // A binary bank whose checksum does not match, that ends early or has bytes after its end:
    // the values read whole before the damage were added. (A bank refused whole keeps the code
    // of its failure.)
    kDBL_Damaged = 8,
};

class XDataResourceManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XDataResourceManager, ZefNoParent, "{8C6941F9-39DA-43B0-AE72-42B8ECE5403D}")
    ZEF_DECLARE_INTERFACES()
public:
    // The first create makes the one manager and registers it with the core; later creates
    // answer that manager.
    template <class T, class C> static ZefObjectBase* NewRegistered(C&) { return MakeManager(); }
    static constexpr uint16_t kNoSlot = 0xFFFF;
    static constexpr uint32_t kCacheSize = 256;
    static constexpr uint32_t kMaxReportLength = 10240;
    // Slots are 16-bit with 0xFFFF meaning none.
    static constexpr uint32_t kMaxInstancesLimit = 0xFFFF;

    // Reads "DRM.MaxInstances" and "DRM.MaxHooks" (code defaults 3000 and 256) and makes the
    // table, the cache and the hook pool.
    XDataResourceManager();
    ~XDataResourceManager() override;

    virtual ZefResult Initialise();
    virtual ZefResult Shutdown();
    virtual ZefResult Reset();
    virtual ZefResult AddResource(const XString& name, const Color4ub* value, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, XStringTable* table, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, XContainer* object, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, const char* value, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, const float* vector, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, float value, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, uint32_t value, uint32_t section, uint32_t flags);
    virtual ZefResult AddResource(const XString& name, int32_t value, uint32_t section, uint32_t flags);
    virtual ZefResult AddResources(const DataResourceColorRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceStringTableRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceContainerRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceStringRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceVectorRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceFloatRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceUintRow* rows, uint32_t count);
    virtual ZefResult AddResources(const DataResourceIntRow* rows, uint32_t count);
    virtual ZefResult DeleteResource(const XString& name);
    virtual ZefResult RenameResource(const XString& oldName, const XString& newName);
    virtual ZefResult CheckResources();
    virtual uint32_t GetResourceCount();
    // From slot *cursor on: the next resource (AddRef'd into the holder), *cursor past it, true.
    virtual bool GetNextResource(uint32_t* cursor, ZefPtr<XDataResource>* holder);
    virtual ZefResult Reserved0();
    virtual ZefResult GetResource(const XString& name, ZefPtr<XDataResource>* holder);
    virtual ZefResult RegisterUpdateHook(const XString& name, DataUpdateCallback callback, uintptr_t context,
                                         ZefPtr<DataUpdateHook>* holder);
    virtual ZefResult GetColor(const XString& name, Color4ub* out);
    virtual ZefResult GetStringTable(const XString& name, XStringTable** out);
    virtual ZefResult GetContainer(const XString& name, XContainer** out);
    virtual ZefResult GetString(const XString& name, const char** out);
    virtual ZefResult GetVector(const XString& name, float* out);
    virtual ZefResult GetFloat(const XString& name, float* out);
    virtual ZefResult GetUint(const XString& name, uint32_t* out);
    virtual ZefResult GetInt(const XString& name, int32_t* out);
    virtual ZefResult GetResourceKind(const XString& name, DataResourceKind* out);
    virtual ZefResult WriteBank(XObjectOutputStream* stream, uint32_t section);
    // The binary form ends with a checksum tail (ZefChecksumTrailer.h).
    virtual ZefResult SaveBank(const char* path, uint32_t section, uint32_t flags);
    // S_OK when every value of the file was read and added as written (fields the file lacks
    // keep their defaults: status kDBL_FieldMissingFromFile); S_FALSE when the bank loaded but
    // not whole (a field the class lacks, a value not read as written, a resource not added);
    // a failure when nothing was added. A damaged binary bank adds what was read whole before
    // the damage and answers S_FALSE (status kDBL_Damaged), or fails when nothing could be.
    virtual ZefResult LoadBank(const char* path, uint32_t section, uint32_t flags);
    // LoadBank's binary form on the bytes of a file: the checksum tail checked, what was read
    // whole before any damage added.
    ZefResult LoadBinaryBank(const uint8_t* bytes, size_t size, uint32_t section, uint32_t flags);
    virtual ZefResult WriteFlaggedResources(XObjectOutputStream* stream, uint32_t mask);
    virtual ZefResult ReadBank(XObjectInputStream* stream);
    virtual ZefResult ClearBank(uint32_t section);
    virtual uint32_t GetLoadStatus();
    virtual const char* GetLoadReport();
    virtual ZefResult Reserved1();
    virtual ZefResult DumpResources();

    // Looks a name up: S_OK with its slot, or E_FAIL with the slot an add would use (kNoSlot
    // when adding finds the table full).
    ZefResult FindResource(const XString& name, uint16_t* slot, bool adding);
    ZefResult FindResource(const char* text, uint16_t* slot, bool adding);
    // The resource of a name's text, or null (no reference added; also for a null text).
    XDataResource* LookupText(const char* text);
    // The typed getters by a name's text, with the results of the XString forms.
    ZefResult GetColor(const char* name, Color4ub* out);
    ZefResult GetContainer(const char* name, XContainer** out);
    ZefResult GetString(const char* name, const char** out);
    ZefResult GetVector(const char* name, float* out);
    ZefResult GetFloat(const char* name, float* out);
    ZefResult GetUint(const char* name, uint32_t* out);
    ZefResult GetInt(const char* name, int32_t* out);
    ZefResult GetResourceKind(const char* name, DataResourceKind* out);
    ZefResult GetResource(const char* name, ZefPtr<XDataResource>* holder);

    // Remakes the table and pool with other capacities; refused (E_FAIL) while resources or
    // hooks exist. Lets a program (or a test) size the table without the settings.
    ZefResult SetCapacities(uint32_t maxInstances, uint32_t maxHooks);
    uint32_t GetMaxInstances() const { return m_MaxInstances; }
    uint32_t GetMaxHooks() const { return m_MaxHooks; }
    uint32_t GetFreeHookCount() const { return uint32_t(m_FreeHooks.size()); }
    bool IsInitialised() const { return m_Initialised; }

    // Load status: the largest code reported since the load began, and the joined report.
    void ReportLoadEntry(uint32_t code, const char* text);
    void ClearLoadStatus();

private:
    static ZefObjectBase* MakeManager();
    friend class DataUpdateHook;
    struct CacheEntry
    {
        const char* Text;
        uint16_t Slot;
    };

    void MakeTables(uint32_t maxInstances, uint32_t maxHooks);
    void FreeTables();
    void ResetCache();
    // Deletes the resource in a slot that holds one, unless something else still holds it (the
    // name is the one the error names).
    ZefResult DeleteAt(uint16_t slot, const char* name);
    // The slot an add of a name missing from the table would use (see FindResource).
    ZefResult FreeSlotFor(const char* text, uint16_t* slot, bool adding);
    void PlaceName(uint16_t slot, const char* text);
    void ReleaseHook(DataUpdateHook* hook);
    // Hooks of a resource leaving the table are taken off it (they stay with their holders).
    void DetachHooks(XDataResource* resource);
    void MoveHooks(XDataResource* resource, uint16_t slot);
    XDataResource* SlotResource(uint16_t slot) const { return slot < m_MaxInstances ? m_Slots[slot] : nullptr; }
    bool IsTombstone(uint16_t slot) const { return m_Tombstones[slot] != 0; }

    // Common path of the plain kinds (int32, uint32, float, vector, colour, string table).
    template <class Setter>
    ZefResult AddPlain(const XString& name, DataResourceKind kind, uint32_t section, uint32_t flags, Setter set);
    ZefResult AddContainerKind(const XString& name, XContainer* object, DataResourceKind kind, uint32_t section,
                               uint32_t flags);
    XDataResource* Insert(const XString& name, uint16_t slot, DataResourceKind kind);
    bool CheckSection(XDataResource* resource, uint32_t* section, uint32_t flags);
    // Values it cannot add are named in the load report. Of a bank read in part, only the records
    // read whole (with everything they hold) are added.
    void AddBankEntries(XDataBank* bank, uint32_t section, uint32_t flags, bool readInPart = false);
    // True when the record and every object it reaches were read whole.
    bool ReadWhole(ZefObjectBase* record) const;

    // The result of a bank read and added: S_FALSE when the load status tells of values or
    // resources not taken as written.
    ZefResult FinishBankLoad(ZefResult readResult);
    // E_FAIL (logged and reported, the graph's links cut) when what a bank file made holds a cycle.
    ZefResult RefuseCyclicBank(ZefObjectBase* root);
    XDataBank* CollectBank(uint32_t section, uint32_t mask, bool byMask);

    bool m_Initialised = false;
    std::vector<XDataResource*> m_Slots;
    // Where a name's slot is: the index finds an existing name in one or two reads however its
    // slot's neighbourhood is crowded; each occupied slot keeps the index hash of its name.
    ZefNameIndex m_Index;
    std::vector<uint64_t> m_NameHashes;
    // Home slots are hash mod m_MaxInstances, taken with a multiplication by this reciprocal.
    uint64_t m_SlotReciprocal = 0;
    std::vector<uint8_t> m_Tombstones;
    CacheEntry m_Cache[kCacheSize];
    uint32_t m_FreeCount = 0;
    std::vector<DataUpdateHook> m_Hooks;
    uint32_t m_MaxHooks = 0;
    std::vector<uint32_t> m_FreeHooks;
    uint32_t m_MaxInstances = 0;
    uint32_t m_LoadStatus = 0;
    XString m_LoadReport;
    bool m_ReportTruncated = false;
    XDataBankReadHandlers* m_pReadHandlers = nullptr;
};

// The manager through the runtime core (by its class GUID).
XDataResourceManager* ZefGetDataResourceManager();
