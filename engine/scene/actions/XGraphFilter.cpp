/*
 * Runs a chain of actions on one root and, separately, keeps a table of named objects with values.
 * XGraphFilter::Apply takes each filter through its own three phases and never enters the base
 * class's walk. Filters sit in a reference array, while the target and the table's objects are
 * counted by hand, with the new reference added before the old one is released.
 */
#include "engine/scene/actions/XGraphFilter.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XGraphFilter, XAction)
namespace {
// No handlers of its own: the chain replaces the walk.
const XActionMethodRow kGraphFilterRows[] = {
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(XGraphFilter, kGraphFilterRows)

ZEF_IMPLEMENT_CLASS(XGraphFilterContext, ZefNoParent)
ZEF_BEGIN_INTERFACE_MAP(XGraphFilterContext)
ZEF_INTERFACE_ENTRY(XGraphFilterContext, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

XGraphFilter::~XGraphFilter()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XGraphFilter::SetTarget(ZefObjectBase* target)
{
    // Added first, so that setting the current target again can't release its last reference in
    // between.
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XGraphFilter::Apply(XContainer* root)
{
    // The list is held for the chain: a filter may edit it meanwhile.
    ZefRefArray filters(m_filters);
    for (int i = 0; i < filters.GetCount(); ++i) {
        auto* filter = static_cast<XAction*>(filters.At(i));
        if (filter == nullptr)
            continue;
        // A failure returns at once: a filter whose Apply fails gets no PostApply, later filters
        // don't start, and what earlier filters did to the root stays.
        ZefResult result = filter->PreApply(root);
        if (ZefFailed(result))
            return result;
        result = filter->Apply(root);
        if (ZefFailed(result))
            return result;
        result = filter->PostApply(root);
        if (ZefFailed(result))
            return result;
    }
    return S_OK;
}

ZefResult XGraphFilter::AddFilter(XAction* filter)
{
    if (filter == nullptr)
        return E_INVALIDARG;
    return m_filters.Append(filter) != nullptr ? S_OK : E_OUTOFMEMORY;
}

ZefResult XGraphFilter::SetFilter(int index, XAction* filter)
{
    if (index < 0 || index >= m_filters.GetCount() || filter == nullptr)
        return E_INVALIDARG;
    // The array's slots are XUnknown pointers, so the filter is converted through a local whose
    // address has the matching type.
    XUnknown* object = filter;
    ZefRefAssign(&object, const_cast<XUnknown**>(m_filters.Items()) + index);
    return S_OK;
}

ZefResult XGraphFilter::RemoveFilter(int index)
{
    if (index < 0 || index >= m_filters.GetCount())
        return E_INVALIDARG;
    // The range excludes its end: removing index 1 from A, B, C leaves A, C, so indices a caller
    // kept for later filters are now one too high.
    m_filters.EraseRange(index, index + 1);
    return S_OK;
}

XAction* XGraphFilter::GetFilter(int index) const
{
    return static_cast<XAction*>(m_filters.At(index));
}

// Compares the name of each filter's own class, case included; a filter derived from the named
// class doesn't match.
int XGraphFilter::FindFilterByClassName(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < m_filters.GetCount(); ++i) {
        ZefClass* cls = GetFilter(i)->GetClass();
        if (cls != nullptr && std::strcmp(cls->GetName(), name) == 0)
            return i;
    }
    return -1;
}

int XGraphFilter::FindFilterByClassGuid(const ZefGuid& guid) const
{
    for (int i = 0; i < m_filters.GetCount(); ++i) {
        ZefClass* cls = GetFilter(i)->GetClass();
        const ZefClassInfo* info = cls != nullptr ? cls->GetClassInfo() : nullptr;
        // Compares the GUID's bytes, not its address. A class without info or a GUID is passed
        // over.
        if (info != nullptr && info->Guid != nullptr && std::memcmp(info->Guid, &guid, sizeof(ZefGuid)) == 0)
            return i;
    }
    return -1;
}

ZefResult XGraphFilter::SetEnabled(uint32_t on)
{
    m_enabled = on;
    return S_OK;
}

XGraphFilterContext::~XGraphFilterContext()
{
    // Nothing to tell from a destructor.
    (void)Clear();
}

ZefResult XGraphFilterContext::SetEntry(const char* name, ZefObjectBase* object, uint32_t value)
{
    if (name == nullptr)
        return E_INVALIDARG;
    // An existing entry comes back untouched, so its previous object is still there to be released
    // below; the null pair is used only for a new name.
    Entry& entry = m_entries.try_emplace(name, Entry{nullptr, 0}).first->second;
    if (object != nullptr)
        object->AddRef();
    if (entry.Object != nullptr)
        entry.Object->Release();
    entry.Object = object;
    entry.Value = value;
    return S_OK;
}

// Null can also mean that the entry exists but was stored without an object.
ZefObjectBase* XGraphFilterContext::GetEntry(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second.Object : nullptr;
}

ZefResult XGraphFilterContext::Clear()
{
    // The table is emptied before anything is released: if a release destroys an object that calls
    // back into this context, it finds an empty map, not one being iterated.
    std::map<std::string, Entry> entries;
    entries.swap(m_entries);
    for (auto& [name, entry] : entries)
        if (entry.Object != nullptr)
            entry.Object->Release();
    return S_OK;
}

ZefResult XGraphFilterContext::RemoveEntry(const char* name)
{
    if (name == nullptr)
        return E_FAIL;
    auto found = m_entries.find(name);
    if (found == m_entries.end())
        return E_FAIL;
    // Copied out because erasing invalidates the iterator; the release comes last, when the entry
    // is already gone.
    ZefObjectBase* object = found->second.Object;
    m_entries.erase(found);
    if (object != nullptr)
        object->Release();
    return S_OK;
}

uint32_t XGraphFilterContext::GetValueSum() const
{
    uint32_t sum = 0;
    for (const auto& [name, entry] : m_entries)
        sum += entry.Value;
    return sum;
}
