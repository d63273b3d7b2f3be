#pragma once
// Class declaration helpers of the scene-graph unit. Every scene class names its GUID once, as
// kClassGuid, so that method tables of other units can name the class in constant data.
//
//   // XFoo.h
//   class XFoo : public XNode
//   {
//       ZEF_DECLARE_SCENE_CONTAINER(XFoo, "{...}")
//   public:
//       uint32_t m_Count = 0;
//   };
//   // XFoo.cpp
//   ZEF_IMPLEMENT_SCENE_CONTAINER(XFoo, XNode, 0)
//   ZefResult XFoo::Schema(ZefClass* c) { ... return cls->FinishSchema(); }
//
// Classes without fields of their own use ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

// Creation of a container the way the class registry does it: the class is initialised first
// (which gives it its container-class id) and the new object carries that id as class number;
// null when the class cannot be set up.
template <class T> ZefObjectBase* ZefCreateSceneContainer(XContainerClass& cls)
{
    // Without its schema the class has no id of its own: an object would dispatch as another class.
    if (ZefFailed(cls.Initialise()))
        return nullptr;
    ZefObjectBase* object = ZefCreateObject<T>(cls);
    object->SetClassNumber(cls.GetContainerId());
    return object;
}

// A new object of a scene class, reference count 0 (the first holder's AddRef makes it 1).
template <class T> T* ZefNewSceneObject()
{
    return static_cast<T*>(T::CreateObject());
}

#define ZEF_DECLARE_SCENE_CONTAINER(Class, guidText)                                                                   \
public:                                                                                                                \
    static constexpr ZefGuid kClassGuid = ZefMakeGuid(guidText);                                                       \
    ZEF_DECLARE_CONTAINER(Class)

#define ZEF_IMPLEMENT_SCENE_CONTAINER_WITH(Class, Parent, layoutVersion, schema)                                       \
    const ZefClassInfo Class::sClassInfo = {#Class, sizeof(Class), &Class::kClassGuid, nullptr, layoutVersion};        \
    XContainerClass Class::sClass(&Class::sClassInfo, &Parent::sClass, &Class::CreateObject, kZefKindContainer,        \
                                  schema);                                                                             \
    ZefObjectBase* Class::CreateObject()                                                                               \
    {                                                                                                                  \
        return ZefCreateSceneContainer<Class>(Class::sClass);                                                          \
    }

#define ZEF_IMPLEMENT_SCENE_CONTAINER(Class, Parent, layoutVersion)                                                    \
    ZEF_IMPLEMENT_SCENE_CONTAINER_WITH(Class, Parent, layoutVersion, &Class::Schema)

#define ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(Class, Parent, layoutVersion)                                           \
    ZEF_IMPLEMENT_SCENE_CONTAINER_WITH(Class, Parent, layoutVersion, &XContainerClass::SchemaWithoutFields)

// Field metadata shared by the scene classes.
struct XSceneMetadata
{
    // "Schema" {"FromVersion", n}: the field is read only from layouts n and later.
    static const XFieldMetadata kFromVersion2[];
    static const XFieldMetadata kFromVersion3[];
};

// Sets the modified mark (bit 0x02000000 of the flag word) of an object.
inline void ZefMarkModified(ZefObjectBase* object)
{
    object->SetFlags(object->GetFlags() | kZefObjectModified);
}
inline void ZefClearModified(ZefObjectBase* object)
{
    object->SetFlags(object->GetFlags() & ~kZefObjectModified);
}
inline bool ZefIsModified(const ZefObjectBase* object)
{
    return (object->GetFlags() & kZefObjectModified) != 0;
}

// Reference arrays read from a file may name any object of the file: an element that is not of
// the class the array holds is reported and set to null. E_NOINTERFACE when any was refused.
ZefResult ZefCheckReferenceArray(MFieldSlot& array, const ZefClass& cls, const char* fieldName);
