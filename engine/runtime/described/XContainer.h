#pragma once
// XContainer: the base of every data record of the engine and the game. A container's data is
// the list of described fields its class declares (see XContainerClass.h); everything generic
// about data (stored encodings, copy and clone, text forms, script access) follows from it.
//
//   // XFoo.h
//   class XFoo : public XContainer
//   {
//       ZEF_DECLARE_CLASS(XFoo, XContainer, "{...}")
//   public:
//       uint32_t m_Count = 7;
//       XString m_Name;
//   };
//   // XFoo.cpp
//   ZEF_IMPLEMENT_CLASS(XFoo, XContainer, .Schema = true)
//   ZefResult XFoo::Schema(XContainerClass* cls)
//   {
//       cls->Add(ZEF_FIELD(XFoo, m_Count, "Count", XVT_Uint32), 7);
//       cls->Add(ZEF_FIELD(XFoo, m_Name, "Name", XVT_String));
//       return cls->FinishSchema();
//   }
//
// The object's 16-bit class number is its container-class id. The top byte of the flag word
// holds the InternalFlags: 0x01, 0x04 and 0x08 belong to the data (stored, read and copied);
// the others, the modified mark 0x02 among them, do not.
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <type_traits>

class XObjectInputStream;
class XObjectOutputStream;

constexpr uint8_t kContainerStoredFlags = 0x0D;

class XContainer : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XContainer, ZefNoParent, "{5E1CD446-48A3-44FE-A55A-E247B8F5E713}", XContainerClass)
    ZEF_DECLARE_INTERFACES()
public:
    // The container interface.
    static constexpr ZefGuid kIid = ZefMakeGuid("{E35375C1-D2B2-4035-BBD9-2AFC795144A4}");

    XContainer() = default;
    explicit XContainer(uint16_t containerClassId) { SetClassNumber(containerClassId); }
    ~XContainer() override;

    // The "CTNR" record: tag, three bytes, then the fields of each class from the object's own
    // class down to the one just above XContainer.
    virtual ZefResult Write(XObjectOutputStream* stream);
    // Reads every field; the result is the first field's failure (a wrong tag: E_FAIL at once).
    virtual ZefResult Read(XObjectInputStream* stream);

    // A new object of the same class (count 0) holding a copy of the fields; null on failure.
    static XContainer* Clone(const XContainer* object);
    // Copies every field but obsolete ones (array fields share storage) and the stored flags.
    // The source must be of the destination's class or derive from it (E_INVALIDARG otherwise).
    static ZefResult CopyFields(XContainer* destination, const XContainer* source);

    // Null only for a class whose class object is no XContainerClass.
    XContainerClass* GetContainerClass() { return XContainerClass::From(GetClass()); }
    const XContainerClass* GetContainerClass() const
    {
        return XContainerClass::From(const_cast<XContainer*>(this)->GetClass());
    }
    uint16_t GetContainerClassId() const { return GetClassNumber(); }

    uint8_t GetInternalFlags() const { return uint8_t(GetFlags() >> 24); }
    void SetInternalFlags(uint8_t flags) { SetFlags((GetFlags() & 0x00FFFFFFu) | (uint32_t(flags) << 24)); }

    // Containers are made with their class initialised first (which gives the class its
    // container-class id) and carry that id as class number; null when the class cannot be set up.
    template <class T, class C> static ZefObjectBase* NewRegistered(C& cls)
    {
        // Without its schema the class has no id of its own: an object would dispatch as another class.
        if (ZefFailed(cls.Initialise()))
            return nullptr;
        ZefObjectBase* object = ZefCreateObject<T>(cls);
        object->SetClassNumber(cls.GetContainerId());
        // A reader may then count on the fields' reads being all that sets the object's links.
        if constexpr (std::is_same_v<decltype(&T::Read), ZefResult (XContainer::*)(XObjectInputStream*)>)
            cls.SetReadsByFieldsAlone();
        return object;
    }

private:
    ZefResult ReadField(XObjectInputStream* stream, const XField* field);
    // A field of a class whose stored layout version is already known.
    ZefResult ReadFieldOfLayout(XObjectInputStream* stream, const XField* field, uint8_t stored);
};
