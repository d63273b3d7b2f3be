#pragma once
// The class object of graphic-entity classes: a ZefClass whose own class is the XEntityClass
// metaclass. Task classes of this family declare and implement themselves with
//
//   ZEF_DECLARE_ENTITY(XFoo)                                   // in the class body
//   ZEF_IMPLEMENT_ENTITY(XFoo, "XFoo", "{...}", &Parent::sClass) // in the .cpp
#include "engine/runtime/object/ZefClass.h"

class XEntityClass : public ZefClass
{
public:
    using ZefClass::ZefClass;

    ZefClass* GetClass() override { return &sMeta; }

    static ZefClass sMeta;
};

#define ZEF_DECLARE_ENTITY(Class) ZEF_DECLARE_CLASS_OF(Class, XEntityClass)
#define ZEF_IMPLEMENT_ENTITY(Class, name, guidText, parent)                                                            \
    ZEF_IMPLEMENT_CLASS_EX(Class, XEntityClass, name, guidText, parent, kZefKindEntity, nullptr, nullptr, 0)
