#pragma once
// ZefPtr<T>: holder of one reference to an engine object or interface. It AddRefs what it
// stores and Releases it on reset; a new object is AddRef'd before the old one is released,
// so storing what the holder already holds is safe.
//
//   ZefPtr<XStream> stream;
//   object->QueryInterface(XStream::kIid, stream.PutVoid());   // takes the answered reference
//   ZefPtr<XStream> s2 = ZefQuery<XStream>(object);             // same, in one step
#include "engine/runtime/base/XUnknown.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// The one way to store a counted reference in a slot that owns one: the new object is AddRef'd
// before the old one is released, and the slot already holds the new object when the old one
// goes (its destruction may look at the slot), so storing what the slot already holds is safe.
// Either may be null; storing null releases. ZefPtr and every raw owning slot go through it.
template <class T> void ZefReplaceRef(T*& slot, std::type_identity_t<T>* value)
{
    if (value != nullptr)
        value->AddRef();
    if (T* old = std::exchange(slot, value))
        old->Release();
}

template <class T> class ZefPtr
{
public:
    ZefPtr() = default;
    ZefPtr(std::nullptr_t) {}
    ZefPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ZefPtr(const ZefPtr& other) : ZefPtr(other.m_object) {}
    ZefPtr(ZefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~ZefPtr() { Reset(); }

    ZefPtr& operator=(T* object)
    {
        ZefReplaceRef(m_object, object);
        return *this;
    }
    ZefPtr& operator=(const ZefPtr& other) { return *this = other.m_object; }
    ZefPtr& operator=(ZefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }

    void Reset() { ZefReplaceRef(m_object, nullptr); }
    // Takes over a reference the caller already owns (no AddRef).
    void Attach(T* object)
    {
        Reset();
        m_object = object;
    }
    // Gives the reference to the caller (no Release).
    T* Detach() { return std::exchange(m_object, nullptr); }
    // Out parameter for functions that answer an AddRef'd pointer; drops what was held first.
    void** PutVoid()
    {
        Reset();
        return reinterpret_cast<void**>(&m_object);
    }
    T** Put()
    {
        Reset();
        return &m_object;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const ZefPtr& a, const ZefPtr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const ZefPtr& a, const T* b) { return a.m_object == b; }

private:
    T* m_object = nullptr;
};

// Asks any object or interface for interface T (by T::kIid); empty when it does not answer.
template <class T, class U> ZefPtr<T> ZefQuery(U* object)
{
    ZefPtr<T> answer;
    if (object)
        (void)object->QueryInterface(T::kIid, answer.PutVoid()); // null when it has no such interface
    return answer;
}
