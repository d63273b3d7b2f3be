#pragma once
// The class object of service classes: a ZefClass whose own class is the XServiceClass
// metaclass. Task classes of this family declare and implement themselves with
//
//   ZEF_DECLARE_CLASS(XFoo, Service, "{...}")   // in the class body (the family root names XServiceClass)
//   ZEF_IMPLEMENT_CLASS(XFoo, Service)           // in the .cpp
#include "engine/runtime/object/ZefClass.h"

class XServiceClass : public ZefClass
{
public:
    using ZefClass::ZefClass;
    static constexpr int kDefaultKind = kZefKindService;

    ZefClass* GetClass() override { return &sMeta; }

    static ZefClass sMeta;
};
