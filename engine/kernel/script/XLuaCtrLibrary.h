#pragma once
// XLuaCtrLibrary: engine containers as Lua values. A container value is a full userdata holding
// one reference to the container, with one of two metatables: writable or read-only. Fields are
// read and written by name (c.Health, c.Name = "x"); array fields are reached through method
// names built from a prefix and the field name (c:AppendChildren(x), c:GetChildren(0)); the
// global ZefCreateInstance("XFoo") makes a new container by class name.
//
// A read-only value refuses every change, and what it hands out (referenced containers, array
// elements) is read-only too. Bad keys, values and indices raise Lua errors, which end in the
// nearest protected call.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XContainer;
struct lua_State;

class XLuaCtrLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaCtrLibrary, ZefNoParent, "{0CCE909D-F10E-4C75-B51F-401A3F01B394}")
    ZEF_DECLARE_INTERFACES()
public:
    XLuaCtrLibrary();
    ~XLuaCtrLibrary() override;

    // Becomes the context's container library and builds the two metatables.
    ZefResult Register(XLuaContext* context) override;
    // Push a container value (nil for a null container) onto the context's stack.
    virtual ZefResult PushContainer(XContainer* container);
    virtual ZefResult PushConstContainer(XContainer* container);

    // The same onto a given Lua thread of the context (script functions run on the caller's).
    ZefResult PushContainerOn(lua_State* L, XContainer* container, bool writable);

    // The container of the value at the stack index, or null when it is no container value of
    // this library; *writable (when given) tells which metatable it has.
    XContainer* ToContainer(int index, bool* writable = nullptr);

private:
    XLuaContext* m_pContext = nullptr; // not held: the context holds this library
    int m_WritableRef = -1;            // registry references of the metatables
    int m_ConstRef = -1;
};
