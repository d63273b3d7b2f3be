#pragma once
// The class object of logic-entity classes: a ZefClass whose own class is the XLogicEntityClass
// metaclass. Task classes of this family declare and implement themselves with
//
//   ZEF_DECLARE_CLASS(XFoo, LogicEntity, "{...}")   // in the class body (the family root names XLogicEntityClass)
//   ZEF_IMPLEMENT_CLASS(XFoo, LogicEntity)           // in the .cpp
#include "engine/runtime/object/ZefClass.h"

class XLogicEntityClass : public ZefClass
{
public:
    using ZefClass::ZefClass;
    static constexpr int kDefaultKind = kZefKindLogicEntity;

    ZefClass* GetClass() override { return &sMeta; }

    static ZefClass sMeta;
};
