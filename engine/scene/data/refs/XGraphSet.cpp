/*
 * Keeps an ordered list of typed, named graphs and owns one reference on each non-null graph in
 * it. Add takes that reference, Read takes over the one the stream hands out, and RemoveAt and the
 * destructor release it. Lookups hand out a further reference, which the caller must release.
 * Write and Read must keep the same order of values, as the record has no field descriptions to go
 * by.
 */
#include "engine/scene/data/refs/XGraphSet.h"

#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XGraphSet, XContainer, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XGraphSet)
ZEF_INTERFACE_ENTRY(XGraphSet, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XGraphSet, XContainer)
ZEF_INTERFACE_ENTRY(XGraphSet, XGraphSet)
ZEF_END_INTERFACE_MAP()

XGraphSet::~XGraphSet()
{
    for (Entry& e : m_entries)
        if (e.Graph != nullptr)
            e.Graph->Release();
    m_entries.clear();
}

ZefResult XGraphSet::Write(XObjectOutputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    ZefResult r = stream->WriteCount(uint32_t(m_entries.size()), "Type");
    if (ZefFailed(r))
        return r;
    for (const Entry& e : m_entries) {
        if (ZefFailed(r = stream->WriteGuid(&e.Type, "Type", false)))
            return r;
        if (ZefFailed(r = stream->WriteReference(e.Graph, "Graph")))
            return r;
        if (ZefFailed(r = stream->WriteString(&e.Name, "Name", false)))
            return r;
    }
    return S_OK;
}

ZefResult XGraphSet::Read(XObjectInputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    uint32_t count = 0;
    ZefResult r = stream->ReadCount(&count, "Type");
    if (ZefFailed(r))
        return r;
    for (uint32_t i = 0; i < count; ++i) {
        // Entry does not release its graph by itself, so until the entry is in the list this loop
        // has to do so.
        Entry e{nullptr, ZefGuid{}, XString()};
        if (ZefFailed(r = stream->ReadGuid(&e.Type, "Type")))
            return r;
        if (ZefFailed(r = stream->ReadReference(&e.Graph, "Graph")))
            return r;
        // The graph was already read but the entry is not yet listed, so the destructor would not
        // release it. Entries appended earlier stay in the set.
        if (ZefFailed(r = stream->ReadString(&e.Name, "Name"))) {
            if (e.Graph != nullptr)
                e.Graph->Release();
            return r;
        }
        m_entries.push_back(std::move(e)); // the read's reference goes with the entry
    }
    return S_OK;
}

ZefResult XGraphSet::Add(const ZefGuid& type, ZefObjectBase* graph, const XString& name)
{
    if (graph != nullptr)
        graph->AddRef();
    m_entries.push_back(Entry{graph, type, name});
    return S_OK;
}

ZefResult XGraphSet::RemoveAt(uint32_t index)
{
    if (index >= m_entries.size())
        return E_INVALIDARG;
    // The entry leaves the list before its graph is released, so anything that runs during the
    // release sees a list without it. Later entries move down by one index.
    ZefObjectBase* graph = m_entries[index].Graph;
    m_entries.erase(m_entries.begin() + index);
    if (graph != nullptr)
        graph->Release();
    return S_OK;
}

size_t XGraphSet::FindIndex(const ZefGuid& type, uint32_t n) const
{
    // The count n drops only on entries of the type, because the comparison comes first. With
    // types A, B, A and n = 1, index 0 lowers n to 0, index 1 is skipped and index 2 is returned.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (ZefCompareGuid(m_entries[i].Type, type) == 0 && n-- == 0)
            return i;
    return m_entries.size();
}

ZefResult XGraphSet::RemoveByType(const ZefGuid& type, uint32_t n)
{
    size_t i = FindIndex(type, n);
    if (i == m_entries.size())
        return E_FAIL;
    return RemoveAt(uint32_t(i));
}

uint32_t XGraphSet::GetCount()
{
    return uint32_t(m_entries.size());
}

ZefResult XGraphSet::GetAt(uint32_t index, ZefGuid* type, ZefObjectBase** graph, XString* name)
{
    // Cleared before the index check, so a failing call leaves null here; type and name are left
    // untouched.
    if (graph != nullptr)
        *graph = nullptr;
    if (index >= m_entries.size())
        return E_INVALIDARG;
    const Entry& e = m_entries[index];
    if (type != nullptr)
        *type = e.Type;
    if (graph != nullptr) {
        *graph = e.Graph;
        if (e.Graph != nullptr)
            e.Graph->AddRef();
    }
    if (name != nullptr)
        *name = e.Name;
    return S_OK;
}

uint32_t XGraphSet::CountByType(const ZefGuid& type)
{
    uint32_t n = 0;
    for (const Entry& e : m_entries)
        if (ZefCompareGuid(e.Type, type) == 0)
            ++n;
    return n;
}

ZefResult XGraphSet::FindByType(const ZefGuid& type, uint32_t n, ZefObjectBase** graph)
{
    if (graph == nullptr)
        return E_POINTER;
    *graph = nullptr;
    size_t i = FindIndex(type, n);
    // An index equal to the size means not found. An entry may hold a null graph, so S_OK can come
    // with a null result.
    if (i == m_entries.size())
        return E_FAIL;
    *graph = m_entries[i].Graph;
    if (*graph != nullptr)
        (*graph)->AddRef();
    return S_OK;
}

ZefResult XGraphSet::FindByTypeAndName(const ZefGuid& type, const char* name, ZefObjectBase** graph)
{
    if (graph == nullptr)
        return E_POINTER;
    *graph = nullptr;
    if (name == nullptr)
        return E_FAIL;
    for (const Entry& e : m_entries) {
        // Names are compared exactly, including case, and the first match in list order wins.
        if (ZefCompareGuid(e.Type, type) == 0 && std::strcmp(e.Name.GetText(), name) == 0) {
            *graph = e.Graph;
            if (*graph != nullptr)
                (*graph)->AddRef();
            return S_OK;
        }
    }
    return E_FAIL;
}
