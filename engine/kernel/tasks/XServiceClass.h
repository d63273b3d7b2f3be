#pragma once
// The class object of service classes: a ZefClass whose own class is the XServiceClass
// metaclass. Task classes of this family declare and implement themselves with
//
//   ZEF_DECLARE_SERVICE(XFoo)                                   // in the class body
//   ZEF_IMPLEMENT_SERVICE(XFoo, "XFoo", "{...}", &Parent::sClass) // in the .cpp
#include "engine/runtime/object/ZefClass.h"

class XServiceClass : public ZefClass
{
public:
    using ZefClass::ZefClass;

    ZefClass* GetClass() override { return &sMeta; }

    static ZefClass sMeta;
};

#define ZEF_DECLARE_SERVICE(Class) ZEF_DECLARE_CLASS_OF(Class, XServiceClass)
#define ZEF_IMPLEMENT_SERVICE(Class, name, guidText, parent)                                                           \
    ZEF_IMPLEMENT_CLASS_EX(Class, XServiceClass, name, guidText, parent, kZefKindService, nullptr, nullptr, 0)
