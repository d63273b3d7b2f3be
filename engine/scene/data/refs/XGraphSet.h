#pragma once
// XGraphSet: the named scene graphs of a mesh file, an ordered list of entries {Graph, Type,
// Name}. Each entry holds a counted reference on its graph. Entries are looked up by type (the
// n-th of a type) or by type and name.
//
// A plain class (kind 0) with no described fields, but stored like a container: it answers the
// container interface and writes and reads its own record, so a graph set can be the root of
// an object file.
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>
#include <vector>

class XObjectInputStream;
class XObjectOutputStream;

class XGraphSet : public XContainer
{
    ZEF_DECLARE_CLASS(XGraphSet, XContainer, "{64bf3d0b-3941-40bb-b179-8f882d14449b}")
    ZEF_DECLARE_INTERFACES()
public:
    // The graph-set interface: the object itself.
    static constexpr ZefGuid kIid = ZefMakeGuid("{9bf7fa6a-5012-4bcf-b112-268aae608ed0}");

    XGraphSet() = default;
    ~XGraphSet() override;

    // The entry count (under the name "Type"), then per entry its GUID "Type", reference
    // "Graph" and string "Name".
    ZefResult Write(XObjectOutputStream* stream) override;
    // Reads what Write wrote, appending each entry; the first failing read ends the read and
    // is returned.
    ZefResult Read(XObjectInputStream* stream) override;
    // Appends an entry; the graph is held.
    virtual ZefResult Add(const ZefGuid& type, ZefObjectBase* graph, const XString& name);
    // Releases the entry's graph and removes the entry; E_INVALIDARG past the end.
    virtual ZefResult RemoveAt(uint32_t index);
    // Removes the n-th entry (from 0) of the type; E_FAIL when there are fewer.
    virtual ZefResult RemoveByType(const ZefGuid& type, uint32_t n);
    virtual uint32_t GetCount();
    // The entry's type, its graph with a reference taken, and its name when asked (name may be
    // null). E_INVALIDARG and null past the end.
    virtual ZefResult GetAt(uint32_t index, ZefGuid* type, ZefObjectBase** graph, XString* name);
    virtual uint32_t CountByType(const ZefGuid& type);
    // The graph of the n-th entry (from 0) of the type, with a reference taken; E_FAIL and
    // null when there are fewer.
    virtual ZefResult FindByType(const ZefGuid& type, uint32_t n, ZefObjectBase** graph);
    // The graph of the first entry of the type with the name, with a reference taken; E_FAIL
    // and null when there is none.
    virtual ZefResult FindByTypeAndName(const ZefGuid& type, const char* name, ZefObjectBase** graph);

private:
    struct Entry
    {
        ZefObjectBase* Graph;
        ZefGuid Type;
        XString Name;
    };
    // Index of the n-th entry of the type, or the count when there are fewer.
    size_t FindIndex(const ZefGuid& type, uint32_t n) const;

    std::vector<Entry> m_entries;
};
