/*
 * Stores counted references in one heap block whose hidden header records how many slots it has,
 * while the array object keeps the used count, capacity and growth step. Growth goes through
 * SetSize, which moves the pointers to a larger block; Insert reaches it by way of Reserve. Slots
 * from the used count up to the capacity stay null, because FreeItems releases every slot the
 * header counts, used or not.
 */
#include "engine/runtime/object/ZefRefArray.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstring>

namespace {
// The storage block: the element count, padded so the elements stay pointer aligned.
struct alignas(16) BlockHeader
{
    // Slots allocated, not elements in use; FreeItems gets only the item pointer and learns the
    // block's length here.
    int32_t Count;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* HeaderOf(XUnknown** items)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(items) - sizeof(BlockHeader));
}

XUnknown** NewBlock(int n)
{
    auto* header = static_cast<BlockHeader*>(ZefAlloc(sizeof(BlockHeader) + size_t(n) * sizeof(XUnknown*)));
    header->Count = n;
    auto** items = reinterpret_cast<XUnknown**>(header + 1);
    memset(items, 0, size_t(n) * sizeof(XUnknown*));
    return items;
}
} // namespace

void ZefRefAssign(XUnknown* const* source, XUnknown** target)
{
    ZefReplaceRef(*target, *source);
}

void ZefRefArray::Init()
{
    m_count = 0;
    m_capacity = 0;
    m_step = 4;
    m_items = nullptr;
}

ZefRefArray::ZefRefArray(const ZefRefArray& other)
{
    CopyConstruct(other);
}

ZefRefArray& ZefRefArray::operator=(const ZefRefArray& other)
{
    (void)Assign(other);
    return *this;
}

void ZefRefArray::CopyConstruct(const ZefRefArray& other)
{
    // The copy constructor arrives with unset fields, and Assign reads the count and capacity, so
    // they must be set first. Nothing held before is released.
    Init();
    (void)Assign(other);
}

ZefResult ZefRefArray::Assign(const ZefRefArray& other)
{
    if (this == &other)
        return S_OK;
    ZefResult r = SetSize(other.m_count);
    if (ZefFailed(r))
        return r;
    for (int i = 0; i < m_count; ++i)
        ZefRefAssign(&other.m_items[i], &m_items[i]);
    return S_OK;
}

void ZefRefArray::FreeItems(XUnknown** items)
{
    if (!items)
        return;
    BlockHeader* header = HeaderOf(items);
    for (int i = 0; i < header->Count; ++i)
        ZefSafeRelease(&items[i]);
    ZefFree(header);
}

void ZefRefArray::Clear()
{
    XUnknown** items = m_items;
    // The fields are emptied before any release, so a destructor that reaches this array finds it
    // empty rather than half freed.
    Init();
    FreeItems(items);
}

ZefResult ZefRefArray::SetSize(int n)
{
    if (n < 0 || n > kMaxCount) {
        ZefReportErrorF("ZefRefArray: size %d is outside 0..%d\n", n, kMaxCount);
        return E_INVALIDARG;
    }
    if (n > m_capacity) {
        // The elements move with their references: no count changes on the way.
        XUnknown** fresh = NewBlock(n);
        if (m_count > 0) {
            memcpy(fresh, m_items, size_t(m_count) * sizeof(XUnknown*));
            // FreeItems releases whatever the old block still holds, so the moved pointers are
            // nulled there first.
            memset(m_items, 0, size_t(m_count) * sizeof(XUnknown*));
        }
        FreeItems(m_items);
        m_items = fresh;
        m_capacity = uint16_t(n);
    } else {
        // Capacity is kept when shrinking. When n exceeds the count this loop does nothing, and
        // the added slots are already null.
        for (int i = n; i < m_count; ++i)
            ZefSafeRelease(&m_items[i]);
    }
    m_count = n;
    return S_OK;
}

ZefResult ZefRefArray::Reserve(int n)
{
    if (n <= m_capacity)
        return S_OK;
    if (n > kMaxCount) {
        ZefReportErrorF("ZefRefArray: cannot hold %d elements (at most %d)\n", n, kMaxCount);
        return E_INVALIDARG;
    }
    // The step is 16 bits wide, so doubling 32768 wraps to 0, which is read as 65536 and stays 0
    // from then on.
    int64_t unit = m_step ? m_step : 65536;
    // Rounds to a multiple of the step strictly above n: with step 4, n = 3 gives 4 but n = 4
    // gives 8.
    int64_t capacity = (int64_t(n) + unit) / unit * unit;
    if (capacity > kMaxCount)
        capacity = kMaxCount;
    int count = m_count;
    ZefResult r = SetSize(int(capacity));
    if (ZefFailed(r))
        return r;
    // SetSize made the count equal to the new capacity; only the room is wanted, so the old count
    // returns.
    m_count = count;
    m_step = uint16_t(m_step << 1);
    return S_OK;
}

XUnknown** ZefRefArray::Insert(int position, XUnknown* object)
{
    if (position < 0 || position > m_count) {
        ZefReportErrorF("ZefRefArray: insert position %d is outside 0..%d\n", position, m_count);
        return nullptr;
    }
    if (m_count >= m_capacity && ZefFailed(Reserve(m_count + 1)))
        return nullptr;
    if (position < m_count)
        memmove(&m_items[position + 1], &m_items[position], size_t(m_count - position) * sizeof(XUnknown*));
    // A plain store, since the slot is either null or holds a stale copy of a pointer that has
    // just moved up.
    m_items[position] = object;
    if (object)
        object->AddRef();
    ++m_count;
    return &m_items[position];
}

int ZefRefArray::EraseRange(int first, int last)
{
    if (first < 0)
        first = 0;
    if (last > m_count)
        last = m_count;
    if (first >= last)
        return first;
    for (int i = first; i < last; ++i)
        ZefSafeRelease(&m_items[i]);
    int removed = last - first;
    memmove(&m_items[first], &m_items[last], size_t(m_count - last) * sizeof(XUnknown*));
    // The moved pointers remain in the tail as duplicates without references of their own. With 5
    // elements, erasing [1, 3) moves slots 3 and 4 to 1 and 2, then nulls 3 and 4.
    memset(&m_items[m_count - removed], 0, size_t(removed) * sizeof(XUnknown*));
    m_count -= removed;
    return first;
}

bool ZefRefArray::Remove(XUnknown* object)
{
    for (int i = 0; i < m_count; ++i) {
        // Compares plain addresses, so a null argument removes the first null element.
        if (m_items[i] == object) {
            EraseRange(i, i + 1);
            return true;
        }
    }
    return false;
}
