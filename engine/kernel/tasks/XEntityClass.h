#pragma once
// The class object of graphic-entity classes: a ZefClass whose own class is the XEntityClass
// metaclass. Task classes of this family declare and implement themselves with
//
//   ZEF_DECLARE_CLASS(XFoo, Entity, "{...}")   // in the class body (the family root names XEntityClass)
//   ZEF_IMPLEMENT_CLASS(XFoo, Entity)           // in the .cpp
#include "engine/runtime/object/ZefClass.h"

class XEntityClass : public ZefClass
{
public:
    using ZefClass::ZefClass;
    static constexpr int kDefaultKind = kZefKindEntity;

    ZefClass* GetClass() override { return &sMeta; }

    static ZefClass sMeta;
};
