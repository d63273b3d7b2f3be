#include "engine/runtime/described/XContainerReadPlan.h"

#include "engine/runtime/base/ZefLeb128.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/MFieldBlockArena.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XNotedLinks.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/text/XString.h"
#include "engine/runtime/text/XStringShareTable.h"

#include <cstring>
#include <typeinfo>

void XContainerReadPlan::Clear()
{
    m_steps.clear();
    m_parts.clear();
    m_layoutVersion = 0;
    m_built = false;
}

void XContainerReadPlan::AddPart(uint32_t offset, uint32_t size, PartForm form, bool* blockOpen)
{
    Step* block = *blockOpen ? &m_steps.back() : nullptr;
    if (block == nullptr || block->Bytes + size > kMaxBlockBytes) {
        m_steps.push_back(
            Step{nullptr, nullptr, false, false, false, false, false, uint32_t(m_parts.size()), 0, 0, LentForm::Block});
        block = &m_steps.back();
        *blockOpen = true;
    }
    // Bytes that follow the previous part in the object too are copied with it.
    Part* last = block->PartCount != 0 ? &m_parts.back() : nullptr;
    if (last != nullptr && form == PartForm::Bytes && last->Form == PartForm::Bytes &&
        uint32_t(last->Offset) + last->Size == offset)
        last->Size = uint16_t(last->Size + size);
    else {
        m_parts.push_back(Part{uint16_t(offset), uint16_t(size), form});
        ++block->PartCount;
    }
    block->Bytes += size;
}

void XContainerReadPlan::Build(const std::vector<XField*>& fields, uint8_t layoutVersion)
{
    Clear();
    m_layoutVersion = layoutVersion;
    bool blockOpen = false;
    for (const XField* f : fields) {
        // The choices XContainer::Read makes for a record of this layout.
        if (f->IsTransient())
            continue;
        if (f->IsObsolete()) {
            if (layoutVersion < f->GetObsoleteFromVersion()) {
                m_steps.push_back(Step{f, f->GetName(), true, false, false, false, false, 0, 0, 0, LentForm::None});
                blockOpen = false;
            }
            continue;
        }
        if (layoutVersion < f->GetSchemaFromVersion())
            continue;
        // Only a plain field object reads its value through the value type alone.
        const XValueType* type = f->GetValueType();
        XStoredForm form = typeid(*f) == typeid(XField) && !f->IsArray() ? ZefStoredFormOf(type) : XStoredForm::Other;
        uint32_t end = f->GetOffset() + type->GetSize();
        if (form == XStoredForm::Pointer && (type->GetSize() != sizeof(void*) || end > 0xFFFF))
            form = XStoredForm::Other;
        if (form == XStoredForm::Other || type->GetSize() == 0 || type->GetSize() > kMaxBlockBytes || end > 0xFFFF) {
            // An array field of the plain kind reads as MField::Read does, which the lent bytes
            // can repeat; numbers are stored as their bytes, element by element.
            bool array = typeid(*f) == typeid(MField);
            bool numbers = array && static_cast<const MField*>(f)->GetElementKind() == MFieldElementKind::Plain &&
                           ZefStoredFormOf(type) == XStoredForm::Number && type->GetSize() != 0;
            // Texts of the plain kinds read through the primitive text type, one index each.
            bool texts = type->IsPrimitive() && type->GetCode() == kVT_String &&
                         (array ? static_cast<const MField*>(f)->GetElementKind() == MFieldElementKind::String
                                : typeid(*f) == typeid(XField));
            // A reference that names no class takes any container, so it is taken without a look
            // at the object.
            const auto* refInfo = static_cast<const XContainerRefInfo*>(f->GetExtra());
            bool anyContainer = type->IsPrimitive() && type->GetCode() == kVT_Container &&
                                (refInfo == nullptr || refInfo->ClassName == nullptr);
            bool reference = anyContainer &&
                             (array ? static_cast<const MField*>(f)->GetElementKind() == MFieldElementKind::ContainerRef
                                    : typeid(*f) == typeid(XField) && f->GetKind() == XFieldKind::ContainerRef);
            LentForm lent = texts       ? LentForm::Texts
                            : reference ? (array ? LentForm::References : LentForm::Reference)
                            : array     ? LentForm::Array
                                        : LentForm::None;
            m_steps.push_back(Step{f, f->GetName(), false, array, numbers, texts, reference, 0, 0,
                                   numbers ? type->GetSize() : 0, lent});
            blockOpen = false;
            continue;
        }
        size_t before = m_steps.size();
        if (form == XStoredForm::NumberCompound) {
            const XComponentInfo* c = type->GetTypeInfo()->Components;
            for (uint32_t i = 0; i < type->GetComponentCount(); ++i)
                AddPart(f->GetOffset() + c[i].GetOffset(), c[i].Type->GetSize(),
                        ZefStoredFormOf(c[i].Type) == XStoredForm::Boolean ? PartForm::Boolean : PartForm::Bytes,
                        &blockOpen);
        } else if (form == XStoredForm::Pointer)
            AddPart(f->GetOffset(), uint32_t(sizeof(uint32_t)), PartForm::Pointer, &blockOpen);
        else
            AddPart(f->GetOffset(), type->GetSize(), form == XStoredForm::Boolean ? PartForm::Boolean : PartForm::Bytes,
                    &blockOpen);
        for (size_t i = before; i < m_steps.size(); ++i)
            if (m_steps[i].Name == nullptr)
                m_steps[i].Name = f->GetName();
    }
    m_built = true;
}

namespace {

// A part's bytes (at most a block's): two overlapping moves of a fixed size cover a short run, so
// the few bytes of a field take no call.
inline void CopyPartBytes(uint8_t* to, const uint8_t* from, size_t n)
{
    auto moveTwo = [&](auto word) {
        decltype(word) head;
        decltype(word) tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    };
    if (n >= 8 && n <= 16)
        moveTwo(uint64_t{});
    else if (n >= 4 && n < 8)
        moveTwo(uint32_t{});
    else if (n >= 2 && n < 4)
        moveTwo(uint16_t{});
    else if (n == 1)
        *to = *from;
    else if (n > 16) {
        // Runs of 16, the last one overlapping the one before.
        struct Run16
        {
            uint64_t a, b;
        };
        size_t done = 0;
        for (; done + 16 < n; done += 16) {
            Run16 run;
            std::memcpy(&run, from + done, 16);
            std::memcpy(to + done, &run, 16);
        }
        Run16 last;
        std::memcpy(&last, from + n - 16, 16);
        std::memcpy(to + n - 16, &last, 16);
    }
}

} // namespace

[[gnu::always_inline]] inline void XContainerReadPlan::PlaceParts(uint8_t* base, const Part* part, uint32_t count,
                                                                  const uint8_t* from)
{
    for (uint32_t i = 0; i < count; ++i, ++part) {
        uint8_t* to = base + part->Offset;
        switch (part->Form) {
        case PartForm::Bytes:
            CopyPartBytes(to, from, part->Size);
            break;
        case PartForm::Boolean:
            if (part->Size == 1)
                *to = *from != 0 ? 1 : 0;
            else {
                std::memcpy(to, from, part->Size);
                *to = *to != 0 ? 1 : 0;
            }
            break;
        case PartForm::Pointer:
            // Addresses mean nothing in a file: whatever number is stored, the pointer is null.
            std::memset(to, 0, sizeof(void*));
            break;
        }
        from += part->Size;
    }
}

namespace {

// A 32-bit LEB128 number from lent bytes [*at, end), as the stream decodes it; false (nothing
// taken) when it is not whole there or does not fit.
inline bool DecodeLentNumber(const uint8_t** at, const uint8_t* end, uint32_t* out)
{
    const uint8_t* p = *at;
    // Counts and indexes below 128 (most of them) take one byte, those below 16384 two.
    if (p < end && *p < 0x80) [[likely]] {
        *out = *p;
        *at = p + 1;
        return true;
    }
    if (end - p >= 2 && p[1] < 0x80) {
        *out = uint32_t(p[0] & 0x7F) | uint32_t(p[1]) << 7;
        *at = p + 2;
        return true;
    }
    uint32_t value = 0;
    for (size_t i = 0;; ++i) {
        if (p + i >= end)
            return false;
        int decoded = ZefDecodeLeb128Step(p[i], i, &value);
        if (decoded < 0)
            return false;
        if (decoded > 0) {
            *at = p + i + 1;
            *out = value;
            return true;
        }
    }
}

} // namespace

bool XContainerReadPlan::ReadLentTexts(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                                       const uint8_t** at, const uint8_t* end, ZefResult* result)
{
    XStringShareTable* table = lent.Strings;
    if (table == nullptr)
        return false;
    const uint8_t* p = *at;
    if (!step.Array) {
        // One text: its index is checked as it is taken.
        uint32_t index = 0;
        if (!DecodeLentNumber(&p, end, &index) || index >= table->GetCount())
            return false;
        table->ShareInto(index,
                         reinterpret_cast<XString*>(reinterpret_cast<uint8_t*>(object) + step.Field->GetOffset()));
        *at = p;
        return true;
    }
    uint32_t count = 0;
    if (!DecodeLentNumber(&p, end, &count))
        return false;
    // An empty array stays as it was (MField::Read); one too large for a block is the field's to
    // report.
    if (count == 0) {
        *at = p;
        return true;
    }
    if (uint64_t(count) * sizeof(XString) > MFieldBlock::kMaxBytes)
        return false;
    // Every index is checked before anything is taken: a bad one is the field's to report.
    const uint8_t* q = p;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (!DecodeLentNumber(&q, end, &index) || index >= table->GetCount())
            return false;
    }
    XString* texts = nullptr;
    MFieldBlock** slot = static_cast<const MField*>(step.Field)->SlotOf(object);
    if (!(*slot)->IsShared() && (*slot)->GetCount() == count) {
        (*slot)->CountEdit();
        texts = reinterpret_cast<XString*>((*slot)->Elements());
    } else {
        texts = static_cast<XString*>(
            MField::DetachForLoad(slot, count, uint32_t(sizeof(XString)), kMFieldDiscard, lent.Arena));
    }
    if (texts == nullptr) {
        // The count is taken, the texts are not (as the field does).
        *at = p;
        ZefKeepFirstFailure(*result, E_OUTOFMEMORY);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        (void)DecodeLentNumber(&p, end, &index);
        table->ShareInto(index, &texts[i]);
    }
    *at = p;
    return true;
}

void XContainerReadPlan::PendingHolds::CountAll()
{
    for (uint32_t i = 0; i < Count; ++i)
        Objects[i]->AddRef();
    Count = 0;
}

bool XContainerReadPlan::ReadLentReference(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                                           const uint8_t** at, const uint8_t* end, PendingHolds* pending)
{
    XContainer** slot = reinterpret_cast<XContainer**>(reinterpret_cast<uint8_t*>(object) + step.Field->GetOffset());
    if (*slot != nullptr)
        return false;
    const size_t count = lent.ObjectCount;
    ZefObjectBase* const* objects = lent.Objects;
    const uint8_t* p = *at;
    uint32_t index = 0;
    if (objects == nullptr || !DecodeLentNumber(&p, end, &index) || index >= count)
        return false;
    if (pending->Count == PendingHolds::kMax)
        pending->CountAll();
    // Every object of the table is a container: the reference is its container.
    auto* target = static_cast<XContainer*>(objects[index]);
    *slot = target;
    if (target != nullptr) {
        __builtin_prefetch(target, 1);
        pending->Objects[pending->Count++] = target;
        if (lent.Links != nullptr)
            lent.Links->Note(index);
    }
    *at = p;
    return true;
}

bool XContainerReadPlan::ReadLentReferences(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                                            const uint8_t** at, const uint8_t* end, ZefResult* result)
{
    const uint8_t* p = *at;
    uint32_t count = 0;
    if (!DecodeLentNumber(&p, end, &count))
        return false;
    // An empty array stays as it was (MField::Read).
    if (count == 0) {
        *at = p;
        return true;
    }
    const size_t tableCount = lent.ObjectCount;
    ZefObjectBase* const* objects = lent.Objects;
    if (objects == nullptr || uint64_t(count) * sizeof(void*) > MFieldBlock::kMaxBytes)
        return false;
    // Every index is checked before anything is taken: a bad one is the field's to report.
    const uint8_t* q = p;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (!DecodeLentNumber(&q, end, &index) || index >= tableCount)
            return false;
    }
    MFieldBlock** slot = static_cast<const MField*>(step.Field)->SlotOf(object);
    XContainer** items = nullptr;
    if (!(*slot)->IsShared() && (*slot)->GetCount() == count) {
        (*slot)->CountEdit();
        items = reinterpret_cast<XContainer**>((*slot)->Elements());
    } else {
        items = static_cast<XContainer**>(
            MField::DetachForLoad(slot, count, uint32_t(sizeof(void*)), kMFieldDiscard, lent.Arena));
    }
    if (items == nullptr) {
        // The count is taken, the references are not (as the field does).
        *at = p;
        ZefKeepFirstFailure(*result, E_OUTOFMEMORY);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        (void)DecodeLentNumber(&p, end, &index);
        // Every object of the table is a container: the reference is its container.
        auto* target = static_cast<XContainer*>(objects[index]);
        if (target != nullptr) {
            target->AddRef();
            if (lent.Links != nullptr)
                lent.Links->Note(index);
        }
        XContainer* old = items[i];
        items[i] = target;
        if (old != nullptr)
            old->Release();
    }
    *at = p;
    return true;
}

bool XContainerReadPlan::ReadLentArray(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                                       const uint8_t** at, const uint8_t* end, ZefResult* result)
{
    // The count, as the stream's ReadCount decodes it; a count that is not whole here or not a
    // 32-bit number is left to the field (which reports it).
    const uint8_t* p = *at;
    uint32_t count = 0;
    if (!DecodeLentNumber(&p, end, &count))
        return false;
    // An empty array stays as it was (MField::Read).
    if (count == 0) {
        *at = p;
        return true;
    }
    if (!step.Numbers)
        return false;
    uint64_t bytes = uint64_t(count) * step.Bytes;
    if (bytes > MFieldBlock::kMaxBytes || bytes > uint64_t(end - p))
        return false;
    MFieldBlock** slot = static_cast<const MField*>(step.Field)->SlotOf(object);
    MFieldBlockArena* arena = lent.Arena;
    void* elements = nullptr;
    if (!(*slot)->IsShared() && (*slot)->GetCount() == count) {
        (*slot)->CountEdit();
        elements = (*slot)->Elements();
    } else {
        // Every new element is written just below.
        elements = MField::DetachForLoad(slot, count, step.Bytes, kMFieldDiscard | kMFieldUncleared, arena);
    }
    if (elements == nullptr) {
        // The count is taken, the values are not (as the field does).
        *at = p;
        ZefKeepFirstFailure(*result, E_OUTOFMEMORY);
        return true;
    }
    if (arena != nullptr)
        arena->Fill(elements, p, size_t(bytes));
    else
        std::memcpy(elements, p, size_t(bytes));
    *at = p + bytes;
    return true;
}

ZefResult XContainerReadPlan::Read(XObjectInputStream* stream, XContainer* object) const
{
    Cursor cursor;
    ZefResult result = Read(stream, object, &cursor);
    cursor.Return(stream);
    return result;
}

ZefResult XContainerReadPlan::Read(XObjectInputStream* stream, XContainer* object, Cursor* cursor) const
{
    uint8_t* base = reinterpret_cast<uint8_t*>(object);
    ZefResult result = S_OK;
    // What the stream lends is asked for once per run of lent steps, not once per step.
    Cursor& c = *cursor;
    for (const Step& step : m_steps) {
        if (step.Lent != LentForm::None) {
            c.Take(stream);
            bool taken = false;
            switch (step.Lent) {
            case LentForm::Block:
                taken = c.Left() >= step.Bytes;
                if (taken) {
                    PlaceParts(base, &m_parts[step.FirstPart], step.PartCount, c.At);
                    c.At += step.Bytes;
                }
                break;
            case LentForm::Array:
                taken = ReadLentArray(step, c.Lent, object, &c.At, c.End, &result);
                break;
            case LentForm::Texts:
                taken = ReadLentTexts(step, c.Lent, object, &c.At, c.End, &result);
                break;
            case LentForm::Reference:
                taken = ReadLentReference(step, c.Lent, object, &c.At, c.End, &c.Pending);
                break;
            case LentForm::References:
                taken = ReadLentReferences(step, c.Lent, object, &c.At, c.End, &result);
                break;
            case LentForm::None:
                break;
            }
            if (taken)
                continue;
        }
        c.Return(stream);
        if (step.Field != nullptr) {
            ZefKeepFirstFailure(result, step.Field->Read(stream, step.IntoNothing ? nullptr : object));
            continue;
        }
        const Part* part = &m_parts[step.FirstPart];
        if (step.PartCount == 1 && part->Form == PartForm::Bytes) {
            ZefKeepFirstFailure(result, stream->ReadBinary(base + part->Offset, part->Size, step.Name));
            continue;
        }
        alignas(16) uint8_t block[kMaxBlockBytes];
        ZefResult r = stream->ReadBinary(block, step.Bytes, step.Name);
        ZefKeepFirstFailure(result, r);
        if (ZefFailed(r))
            continue;
        PlaceParts(base, part, step.PartCount, block);
    }
    return ZefFailed(result) ? result : S_OK;
}
