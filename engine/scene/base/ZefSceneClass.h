#pragma once
// Helpers shared by the scene classes. Every scene class names its GUID once, in its
// declaration (kClassGuid), so that method tables of other units can name the class in constant
// data:
//
//   // XFoo.h
//   class XFoo : public XNode
//   {
//       ZEF_DECLARE_CLASS(XFoo, XNode, "{...}")
//   public:
//       uint32_t m_Count = 0;
//   };
//   // XFoo.cpp
//   ZEF_IMPLEMENT_CLASS(XFoo, XNode, .Schema = true)
//   ZefResult XFoo::Schema(XContainerClass* cls) { ... return cls->FinishSchema(); }
//
// Classes without fields of their own leave out .Schema.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

// A new object of a scene class, reference count 0 (the first holder's AddRef makes it 1).
template <class T> T* ZefNewSceneObject()
{
    return static_cast<T*>(T::CreateObject());
}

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
