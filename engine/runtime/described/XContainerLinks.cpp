#include "engine/runtime/described/XContainerLinks.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"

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
            if (slot != nullptr && *slot != nullptr)
                MField::RemoveRange(slot, 0, (*slot)->GetCount());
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

uint32_t XContainerCutUnheld(const std::vector<XContainer*>& made)
{
    // Trial deletion: take away the holds that come from within the set and the maker's own;
    // what keeps a hold is held from outside, and everything it reaches stays.
    std::unordered_map<XContainer*, int64_t> outside;
    outside.reserve(made.size());
    for (XContainer* object : made)
        if (object != nullptr)
            outside[object] = int64_t(object->GetRefCount()) - 1;
    std::vector<ZefObjectBase*> links;
    for (XContainer* object : made) {
        if (object == nullptr)
            continue;
        links.clear();
        XContainerCollectLinks(object, &links);
        for (ZefObjectBase* link : links) {
            auto it = outside.find(AsContainer(link));
            if (it != outside.end())
                --it->second;
        }
    }
    std::unordered_set<XContainer*> kept;
    std::vector<XContainer*> work;
    for (XContainer* object : made)
        if (object != nullptr && outside[object] > 0 && kept.insert(object).second)
            work.push_back(object);
    while (!work.empty()) {
        XContainer* object = work.back();
        work.pop_back();
        links.clear();
        XContainerCollectLinks(object, &links);
        for (ZefObjectBase* link : links) {
            XContainer* next = AsContainer(link);
            if (next != nullptr && outside.count(next) != 0 && kept.insert(next).second)
                work.push_back(next);
        }
    }
    uint32_t cut = 0;
    for (XContainer* object : made)
        if (object != nullptr && kept.count(object) == 0) {
            XContainerCutLinks(object);
            ++cut;
        }
    return cut;
}
