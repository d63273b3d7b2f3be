#include "engine/runtime/described/XContainerLinks.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace {

bool IsLinkField(const XField* f)
{
    if (f == nullptr || f->IsObsolete())
        return false;
    if (f->IsArray()) {
        MFieldElementKind kind = static_cast<const MField*>(f)->GetElementKind();
        return kind == MFieldElementKind::ContainerRef || kind == MFieldElementKind::Interface;
    }
    uint32_t code = f->GetValueType() != nullptr ? f->GetValueType()->GetCode() : 0;
    return code == kVT_Container || code == kVT_Interface;
}

XContainer* AsContainer(ZefObjectBase* object)
{
    return object != nullptr ? dynamic_cast<XContainer*>(object) : nullptr;
}

} // namespace

void XContainerCollectLinks(XContainer* object, std::vector<ZefObjectBase*>* links)
{
    XContainerClass* cls = object != nullptr ? object->GetContainerClass() : nullptr;
    for (uint32_t i = 0; cls != nullptr && i < cls->GetAllFieldCount(); ++i) {
        const XField* f = cls->GetField(i);
        if (!IsLinkField(f))
            continue;
        if (f->IsArray()) {
            MFieldBlock** slot = static_cast<const MField*>(f)->SlotOf(object);
            if (slot == nullptr || *slot == nullptr)
                continue;
            auto* items = reinterpret_cast<ZefObjectBase* const*>((*slot)->Elements());
            for (uint32_t k = 0; k < (*slot)->GetCount(); ++k)
                if (items[k] != nullptr)
                    links->push_back(items[k]);
            continue;
        }
        auto** slot = static_cast<ZefObjectBase**>(f->GetPointer(object));
        if (slot != nullptr && *slot != nullptr)
            links->push_back(*slot);
    }
}

void XContainerCutLinks(XContainer* object)
{
    XContainerClass* cls = object != nullptr ? object->GetContainerClass() : nullptr;
    for (uint32_t i = 0; cls != nullptr && i < cls->GetAllFieldCount(); ++i) {
        const XField* f = cls->GetField(i);
        if (!IsLinkField(f))
            continue;
        if (f->IsArray()) {
            MFieldBlock** slot = static_cast<const MField*>(f)->SlotOf(object);
            // Emptying an array cannot be refused.
            if (slot != nullptr && *slot != nullptr)
                (void)MField::RemoveRange(slot, 0, (*slot)->GetCount());
            continue;
        }
        auto** slot = static_cast<ZefObjectBase**>(f->GetPointer(object));
        if (slot != nullptr && *slot != nullptr) {
            ZefObjectBase* old = *slot;
            *slot = nullptr;
            old->Release();
        }
    }
}

bool XContainerGraphHasCycle(XContainer* root)
{
    if (root == nullptr)
        return false;
    // Depth-first with an explicit stack: an object is "open" while its links are walked; a
    // link to an open object closes a cycle.
    enum : uint8_t
    {
        kOpen = 1,
        kDone = 2
    };
    std::unordered_map<XContainer*, uint8_t> state;
    struct Frame
    {
        XContainer* Object;
        std::vector<ZefObjectBase*> Links;
        size_t Next;
    };
    std::vector<Frame> stack;
    auto enter = [&](XContainer* object) {
        state[object] = kOpen;
        stack.push_back(Frame{object, {}, 0});
        XContainerCollectLinks(object, &stack.back().Links);
    };
    enter(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.Links.size()) {
            state[top.Object] = kDone;
            stack.pop_back();
            continue;
        }
        XContainer* next = AsContainer(top.Links[top.Next++]);
        if (next == nullptr)
            continue;
        auto it = state.find(next);
        if (it == state.end())
            enter(next);
        else if (it->second == kOpen)
            return true;
    }
    return false;
}

void XContainerCutGraph(XContainer* root)
{
    if (root == nullptr)
        return;
    // Everything reachable is found before anything is cut: cutting may free objects.
    std::unordered_set<XContainer*> seen{root};
    std::vector<XContainer*> order{root};
    std::vector<ZefObjectBase*> links;
    for (size_t i = 0; i < order.size(); ++i) {
        links.clear();
        XContainerCollectLinks(order[i], &links);
        for (ZefObjectBase* link : links) {
            XContainer* next = AsContainer(link);
            if (next != nullptr && seen.insert(next).second)
                order.push_back(next);
        }
    }
    // Held while cut, so none is freed before its own links are cut.
    for (XContainer* object : order)
        object->AddRef();
    for (XContainer* object : order)
        XContainerCutLinks(object);
    for (XContainer* object : order)
        object->Release();
}

namespace {

// Objects asked for ahead of the one whose links are collected.
constexpr size_t kCutPrefetchAhead = 8;

// How one link field of a class is read: an array's slot and a plain field object's pointer lie
// at the field's offset; any other field object answers through its accessor.
struct LinkFieldRead
{
    const XField* Field;
    uint32_t Offset;
    bool Array;
    bool Direct;
};

// The link fields of each class met, found once per class instead of once per object (and the
// class's container class looked up once with them).
class LinkFieldCache
{
public:
    const std::vector<LinkFieldRead>& Of(ZefClass* key)
    {
        if (m_last != nullptr && m_last->Key == key)
            return m_last->Fields;
        for (Entry& e : m_entries)
            if (e.Key == key) {
                m_last = &e;
                return e.Fields;
            }
        m_last = nullptr; // the list may move
        Entry& e = m_entries.emplace_back();
        e.Key = key;
        XContainerClass* cls = XContainerClass::From(key);
        for (uint32_t i = 0; cls != nullptr && i < cls->GetAllFieldCount(); ++i) {
            const XField* f = cls->GetField(i);
            if (!IsLinkField(f))
                continue;
            const bool array = f->IsArray();
            const bool direct = array || typeid(*f) == typeid(XField);
            e.Fields.push_back(LinkFieldRead{f, f->GetOffset(), array, direct});
        }
        m_last = &e;
        return e.Fields;
    }

private:
    struct Entry
    {
        ZefClass* Key = nullptr;
        std::vector<LinkFieldRead> Fields;
    };
    std::vector<Entry> m_entries;
    Entry* m_last = nullptr;
};

// The objects of a set by address, answering their position; open addressing over a table at
// most half full.
class ObjectIndex
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit ObjectIndex(size_t count)
    {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        m_slots.assign(size, Slot{nullptr, kNone});
        m_mask = size - 1;
    }
    // False when the object is in already.
    bool Insert(const ZefObjectBase* object, uint32_t index)
    {
        for (size_t i = Hash(object);; i = (i + 1) & m_mask) {
            if (m_slots[i].Object == object)
                return false;
            if (m_slots[i].Object == nullptr) {
                m_slots[i] = Slot{object, index};
                return true;
            }
        }
    }
    uint32_t Find(const ZefObjectBase* object) const
    {
        for (size_t i = Hash(object);; i = (i + 1) & m_mask) {
            if (m_slots[i].Object == object)
                return m_slots[i].Index;
            if (m_slots[i].Object == nullptr)
                return kNone;
        }
    }

private:
    struct Slot
    {
        const ZefObjectBase* Object;
        uint32_t Index;
    };
    size_t Hash(const ZefObjectBase* object) const
    {
        uint64_t a = reinterpret_cast<uintptr_t>(object) >> 4;
        return size_t((a * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// Appends the positions in the set of the objects that the fields hold (once per holding slot);
// links to objects outside the set are of no interest here.
void CollectLinksInSet(XContainer* object, const std::vector<LinkFieldRead>& fields, const ObjectIndex& index,
                       std::vector<uint32_t>* links)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(object);
    for (const LinkFieldRead& read : fields) {
        if (read.Array) {
            MFieldBlock** slot = reinterpret_cast<MFieldBlock**>(base + read.Offset);
            if (*slot == nullptr)
                continue;
            const uint32_t count = (*slot)->GetCount();
            auto* items = reinterpret_cast<ZefObjectBase* const*>((*slot)->Elements());
            for (uint32_t k = 0; k < count; ++k)
                if (items[k] != nullptr) {
                    uint32_t at = index.Find(items[k]);
                    if (at != ObjectIndex::kNone)
                        links->push_back(at);
                }
            continue;
        }
        auto** slot = read.Direct ? reinterpret_cast<ZefObjectBase**>(base + read.Offset)
                                  : static_cast<ZefObjectBase**>(read.Field->GetPointer(object));
        if (slot != nullptr && *slot != nullptr) {
            uint32_t at = index.Find(*slot);
            if (at != ObjectIndex::kNone)
                links->push_back(at);
        }
    }
}

} // namespace

uint32_t XContainerCutUnheld(const std::vector<XContainer*>& made)
{
    // Trial deletion: take away the holds that come from within the set and the maker's own;
    // what keeps a hold is held from outside, and everything it reaches stays.
    // Objects are found by the address of their object base, which a held link of any field
    // type shows: a link found in the set is one of its containers, no cast needed.
    std::vector<XContainer*> objects;
    objects.reserve(made.size());
    ObjectIndex index(made.size());
    for (XContainer* object : made)
        if (object != nullptr && index.Insert(object, uint32_t(objects.size())))
            objects.push_back(object);
    const size_t count = objects.size();

    // The links within the set, object by object (first[i] .. first[i + 1]).
    LinkFieldCache fieldCache;
    std::vector<uint32_t> links;
    std::vector<size_t> first(count + 1, 0);
    std::vector<int64_t> outside(count);
    links.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // A load's objects have left the caches while their records were read: the ones a few
        // steps ahead are asked for now, so the walk does not wait on each in turn.
        if (i + kCutPrefetchAhead < count)
            __builtin_prefetch(objects[i + kCutPrefetchAhead]);
        first[i] = links.size();
        outside[i] = int64_t(objects[i]->GetRefCount()) - 1;
        CollectLinksInSet(objects[i], fieldCache.Of(objects[i]->GetClass()), index, &links);
    }
    first[count] = links.size();
    for (uint32_t target : links)
        --outside[target];

    std::vector<uint8_t> kept(count, 0);
    std::vector<uint32_t> work;
    for (size_t i = 0; i < count; ++i)
        if (outside[i] > 0 && kept[i] == 0) {
            kept[i] = 1;
            work.push_back(uint32_t(i));
        }
    while (!work.empty()) {
        uint32_t i = work.back();
        work.pop_back();
        for (size_t k = first[i]; k < first[i + 1]; ++k)
            if (kept[links[k]] == 0) {
                kept[links[k]] = 1;
                work.push_back(links[k]);
            }
    }
    uint32_t cut = 0;
    for (size_t i = 0; i < count; ++i)
        if (kept[i] == 0) {
            XContainerCutLinks(objects[i]);
            ++cut;
        }
    return cut;
}
