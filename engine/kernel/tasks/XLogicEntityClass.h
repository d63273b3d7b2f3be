#pragma once
// The class object of logic-entity classes: a ZefClass whose own class is the XLogicEntityClass
// metaclass. Task classes of this family declare and implement themselves with
//
//   ZEF_DECLARE_LOGIC_ENTITY(XFoo)                                   // in the class body
//   ZEF_IMPLEMENT_LOGIC_ENTITY(XFoo, "XFoo", "{...}", &Parent::sClass) // in the .cpp
#include "engine/runtime/object/ZefClass.h"

class XLogicEntityClass : public ZefClass
{
public:
    using ZefClass::ZefClass;

    ZefClass* GetClass() override { return &sMeta; }

    static ZefClass sMeta;
};

#define ZEF_DECLARE_LOGIC_ENTITY(Class) ZEF_DECLARE_CLASS_OF(Class, XLogicEntityClass)
#define ZEF_IMPLEMENT_LOGIC_ENTITY(Class, name, guidText, parent)                                                      \
    ZEF_IMPLEMENT_CLASS_EX(Class, XLogicEntityClass, name, guidText, parent, kZefKindLogicEntity, nullptr, nullptr, 0)
