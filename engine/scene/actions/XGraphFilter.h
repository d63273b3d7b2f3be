#pragma once
// XGraphFilter: runs a list of actions one after the other on the same root (each with its
// PreApply, Apply and PostApply); the first failure ends the chain. XGraphFilterContext is a
// table of named objects with 32-bit values that the filters of a chain may share.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>
#include <map>
#include <string>

class XGraphFilter : public XAction
{
    ZEF_DECLARE_CLASS(XGraphFilter, XAction, "{8b86f646-74c1-4b4c-8697-09fa2f683930}")
public:
    ~XGraphFilter() override;

    // Runs every filter in list order; 0, or the first negative result of any of them.
    ZefResult Apply(XContainer* root) override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Appends an action (held). E_INVALIDARG for null, E_OUTOFMEMORY when the list is full.
    virtual ZefResult AddFilter(XAction* filter);
    // Replaces, removes or reads the filter at an index; E_INVALIDARG (or null) out of range.
    virtual ZefResult SetFilter(int index, XAction* filter);
    virtual ZefResult RemoveFilter(int index);
    virtual XAction* GetFilter(int index) const;
    virtual int GetFilterCount() const { return m_filters.GetCount(); }
    // Index of the first filter of that class, or -1.
    virtual int FindFilterByClassName(const char* name) const;
    virtual int FindFilterByClassGuid(const ZefGuid& guid) const;
    // Kept for callers; Apply does not read it.
    virtual ZefResult SetEnabled(uint32_t on);
    virtual uint32_t GetEnabled() const { return m_enabled; }

private:
    ZefObjectBase* m_target = nullptr;
    ZefRefArray m_filters;
    uint32_t m_enabled = 1;
};

class XGraphFilterContext : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XGraphFilterContext, ZefNoParent, "{247253fc-4da8-4b27-8bd7-40b15046e1bd}")
    ZEF_DECLARE_INTERFACES()
public:
    ~XGraphFilterContext() override;

    // Creates the entry when the name is new; holds the object (letting go of the previous
    // one) and stores the value. E_INVALIDARG for a null name.
    virtual ZefResult SetEntry(const char* name, ZefObjectBase* object, uint32_t value);
    // The entry's object (no reference added), or null.
    virtual ZefObjectBase* GetEntry(const char* name) const;
    virtual ZefResult Clear();
    // E_FAIL for a name without an entry.
    virtual ZefResult RemoveEntry(const char* name);
    // The sum of every entry's value (wrapping at 32 bits).
    virtual uint32_t GetValueSum() const;

private:
    struct Entry
    {
        ZefObjectBase* Object;
        uint32_t Value;
    };
    // Ordered by the names' bytes, as strcmp orders them.
    std::map<std::string, Entry> m_entries;
};
