/*
 * Attaches a heap record with a stack trace, an id or both to each tracked object, and turns
 * object references into text and back. Starting takes a tag field from the installed provider and
 * publishes it with two switches; ZefTrackInstance then stores a record in that field and, with
 * ids on, enters the object in a GUID map that has its own lock. ZefUntrackInstance undoes both.
 * Clean-up must walk the live instances while the field is still set, because it reaches their
 * records through it.
 */
#include "engine/runtime/object/ZefInstanceTracking.h"

#include "engine/platform/debug/PlatDebug.h"
#include "engine/runtime/base/ZefHexDigit.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefCreateGuid.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {
std::atomic<bool> sStackTraces{false};
std::atomic<bool> sInstanceIds{false};
std::atomic<ZefInstanceTagField*> sTagField{nullptr};
std::atomic<ZefInstanceTagFieldProvider> sProvider{nullptr};

struct GuidLess
{
    bool operator()(const ZefGuid& a, const ZefGuid& b) const { return ZefCompareGuid(a, b) < 0; }
};
std::mutex& IdLock()
{
    static std::mutex lock;
    return lock;
}
std::map<ZefGuid, ZefObjectBase*, GuidLess>& IdMap()
{
    static std::map<ZefGuid, ZefObjectBase*, GuidLess> map;
    return map;
}

bool TrackingOn()
{
    return sTagField.load() && (sStackTraces.load() || sInstanceIds.load());
}

// A group of hexadecimal digits; an invalid digit makes the group 0x0BADC0DE cut to its width.
uint32_t ParseGroup(const char* text, int digits)
{
    uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        int v = ZefHexDigitValue(text[i]);
        if (v < 0) {
            // A group of 8 digits needs its own mask, since shifting a 32-bit value by 32 is
            // undefined. A bad digit gives 0xC0DE in a group of 4 and 0xDE in a group of 2.
            uint32_t mask = digits >= 8 ? 0xFFFFFFFFu : (1u << (4 * digits)) - 1;
            return 0x0BADC0DEu & mask;
        }
        value = (value << 4) | uint32_t(v);
    }
    return value;
}

struct AddressSearch
{
    uintptr_t Address;
    ZefObjectBase* Found;
};

void FreeRecord(ZefInstanceRecord* record)
{
    // Destroyed by hand because the record was constructed in ZefAlloc memory; its Release only
    // returns 1, so counting never frees it.
    record->~ZefInstanceRecord();
    ZefFree(record);
}
} // namespace

ZefResult ZefInstanceRecord::QueryInterface(const ZefGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != kIid && iid != XUnknown::kIid)
        return E_NOINTERFACE;
    *out = static_cast<XUnknown*>(this);
    return S_OK;
}

void ZefSetInstanceTagFieldProvider(ZefInstanceTagFieldProvider provider)
{
    sProvider.store(provider);
}

ZefResult ZefSetUpInstanceTracking()
{
    uint32_t traces = 0, ids = 0;
    // An absent setting leaves tracking off.
    (void)ZefGetSetting("ZEF.ZefClass.StacktraceTag", &traces);
    (void)ZefGetSetting("ZEF.ZefClass.InstanceIdTag", &ids);
    if (!traces && !ids)
        return S_OK;
    // Tracking is a debugging aid: without a tag field the program runs on untracked.
    (void)ZefStartInstanceTracking(traces != 0, ids != 0);
    return S_OK;
}

ZefResult ZefStartInstanceTracking(bool stackTraces, bool instanceIds)
{
    // An earlier run is ended while its field is still known, so that its records are freed before
    // another field takes its place. Existing instances are not visited here, so they get no
    // record from this call.
    if (sTagField.load())
        (void)ZefCleanUpInstanceTracking();
    if (!stackTraces && !instanceIds)
        return S_OK;
    ZefInstanceTagFieldProvider provider = sProvider.load();
    ZefInstanceTagField* field = provider ? provider() : nullptr;
    if (!field)
        return E_FAIL;
    ZefSetInstanceTracking(stackTraces, instanceIds, field);
    return S_OK;
}

ZefResult ZefCleanUpInstanceTracking()
{
    // The records of objects that outlive tracking go now; their fields are emptied.
    if (sTagField.load()) {
        // ZefUntrackInstance reads the tag field itself, so this walk has to come before the field
        // is set to null below. It takes the id lock inside each class's instance lock; code that
        // needs both must keep that order.
        ZefForEachClass(
            [](ZefClass* cls, void*) {
                std::lock_guard<ZefLock> lock(cls->InstanceLock());
                for (ZefObjectBase* o = cls->FirstInstance(); o; o = o->NextInstance())
                    ZefUntrackInstance(o);
            },
            nullptr);
    }
    ZefInstanceTagField* field = sTagField.load();
    ZefSetInstanceTracking(false, false, nullptr);
    if (field)
        field->Close();
    std::lock_guard<std::mutex> lock(IdLock());
    IdMap().clear();
    return S_OK;
}

void ZefSetInstanceTracking(bool stackTraces, bool instanceIds, ZefInstanceTagField* field)
{
    sStackTraces.store(stackTraces);
    sInstanceIds.store(instanceIds);
    // Stored last, so a thread that sees the new field also sees the switches stored before it.
    sTagField.store(field);
}

bool ZefInstanceIdsOn()
{
    return sTagField.load() && sInstanceIds.load();
}

void ZefTrackInstance(ZefObjectBase* object)
{
    if (!TrackingOn())
        return;
    ZefInstanceTagField* field = sTagField.load();
    auto* record = new (ZefAlloc(sizeof(ZefInstanceRecord))) ZefInstanceRecord();
    record->Operations = *reinterpret_cast<void* const*>(object);
    if (sStackTraces.load())
        record->TraceDepth = PlatCaptureStack(record->Trace, int(sizeof record->Trace / sizeof record->Trace[0]));
    field->SetTag(object, record);
    if (field->GetTag(object) != record) {
        // The field could not take it (its block table is full): this object goes untracked.
        FreeRecord(record);
        return;
    }
    // Reached only once the field holds the record, so a refused object never enters the map. If
    // no GUID can be made, HasId stays false and ZefObjectToText shows the object by address.
    if (sInstanceIds.load() && ZefSucceeded(ZefCreateGuid(&record->InstanceId))) {
        record->HasId = true;
        std::lock_guard<std::mutex> lock(IdLock());
        IdMap()[record->InstanceId] = object;
    }
}

void ZefUntrackInstance(ZefObjectBase* object)
{
    ZefInstanceTagField* field = sTagField.load();
    if (!field)
        return;
    auto* record = static_cast<ZefInstanceRecord*>(field->GetTag(object));
    if (!record)
        return;
    // The map entry goes first, because its key is read from the record, and only if it still
    // names this object. The field is emptied before the record is freed, so it is not left
    // pointing at freed memory.
    if (record->HasId) {
        std::lock_guard<std::mutex> lock(IdLock());
        auto it = IdMap().find(record->InstanceId);
        if (it != IdMap().end() && it->second == object)
            IdMap().erase(it);
    }
    field->SetTag(object, nullptr);
    FreeRecord(record);
}

bool ZefGetInstanceTrace(ZefObjectBase* object, void** frames, uint32_t capacity, uint32_t* count)
{
    if (count != nullptr)
        *count = 0;
    ZefInstanceTagField* field = sTagField.load();
    if (object == nullptr || frames == nullptr || count == nullptr || field == nullptr || !sStackTraces.load())
        return false;
    auto* record = static_cast<ZefInstanceRecord*>(field->GetTag(object));
    if (record == nullptr || record->TraceDepth <= 0)
        return false;
    const int kept = int(sizeof record->Trace / sizeof record->Trace[0]);
    // Limited to the 8 slots of Trace, then by the loop to the caller's capacity: a depth of 8
    // with room for 5 copies 5 frames. A capacity of 0 copies none and returns false.
    const int depth = record->TraceDepth < kept ? record->TraceDepth : kept;
    for (int i = 0; i < depth && uint32_t(i) < capacity; ++i)
        frames[(*count)++] = record->Trace[i];
    return *count > 0;
}

void ZefReportInstanceTraces(const ZefClass* cls)
{
    ZefInstanceTagField* field = sTagField.load();
    if (!cls || !field || !sStackTraces.load())
        return;
    std::lock_guard<ZefLock> lock(cls->InstanceLock());
    for (ZefObjectBase* o = cls->FirstInstance(); o; o = o->NextInstance()) {
        auto* record = static_cast<ZefInstanceRecord*>(field->GetTag(o));
        if (!record)
            continue;
        ZefReportErrorF("  instance %p created at:\n", static_cast<void*>(o));
        for (int i = 0; i < record->TraceDepth; ++i)
            ZefReportErrorF("    %p\n", record->Trace[i]);
    }
}

XString ZefObjectToText(XUnknown* object)
{
    XString text;
    if (!object)
        return text;
    // A cast rather than QueryInterface: counting could destroy an object nobody holds yet.
    auto* base = dynamic_cast<ZefObjectBase*>(object);
    if (!base)
        return text;
    ZefInstanceTagField* field = sTagField.load();
    // Without a record or an id the object falls through to the address form, even with ids on.
    // The id form has 34 characters: a brace, 32 digits without dashes and a brace.
    // ZefTextToObject slices it by fixed offsets, so the two must change together.
    if (field && sInstanceIds.load()) {
        auto* record = static_cast<ZefInstanceRecord*>(field->GetTag(base));
        if (record && record->HasId) {
            const ZefGuid& g = record->InstanceId;
            // A fixed-size text: it always fits.
            (void)text.Format("{%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                              g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
            return text;
        }
    }
    (void)text.Format("0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(base));
    return text;
}

ZefResult ZefTextToObject(const char* text, ZefObjectBase** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text)
        return E_FAIL;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uintptr_t address = 0;
        const char* p = text + 2;
        int digits = 0;
        // Reads up to 17 digits so that overlong text is refused below: 16 digits pass, 17 fail.
        // "0x10" gives address 16, while "0x" alone and "0x0" fail.
        for (; ZefHexDigitValue(*p) >= 0 && digits <= 16; ++p, ++digits)
            address = (address << 4) | uintptr_t(ZefHexDigitValue(*p));
        if (digits == 0 || digits > 16 || *p || address == 0)
            return E_FAIL;
        // Never trust a number as an address: only a live instance of some class is answered.
        AddressSearch search{address, nullptr};
        ZefForEachClass(
            [](ZefClass* cls, void* user) {
                auto* s = static_cast<AddressSearch*>(user);
                if (s->Found)
                    return;
                // The addresses compared are those of the ZefObjectBase, which is also what
                // ZefObjectToText prints. An instance still pending in a ZefInstanceBatch is not
                // in the list yet and so is not found.
                std::lock_guard<ZefLock> lock(cls->InstanceLock());
                for (ZefObjectBase* o = cls->FirstInstance(); o; o = o->NextInstance())
                    if (reinterpret_cast<uintptr_t>(o) == s->Address)
                        s->Found = o;
            },
            &search);
        if (!search.Found)
            return E_FAIL;
        *out = search.Found;
        return S_OK;
    }
    // The strnlen test makes sure that 34 characters exist before text[33] is read.
    if (text[0] == '{' && strnlen(text, 34) > 33 && text[33] == '}') {
        const char* p = text + 1;
        ZefGuid id{};
        id.Data1 = ParseGroup(p, 8);
        id.Data2 = uint16_t(ParseGroup(p + 8, 4));
        id.Data3 = uint16_t(ParseGroup(p + 12, 4));
        // Each byte takes two digits, from offset 16 for byte 0 to offset 30 for byte 7. A bad
        // digit is not refused here; its group takes the marker value and the map lookup decides.
        for (int i = 0; i < 8; ++i)
            id.Data4[i] = uint8_t(ParseGroup(p + 16 + 2 * i, 2));
        std::lock_guard<std::mutex> lock(IdLock());
        auto it = IdMap().find(id);
        if (it == IdMap().end())
            return E_FAIL;
        *out = it->second;
        return S_OK;
    }
    return E_FAIL;
}
