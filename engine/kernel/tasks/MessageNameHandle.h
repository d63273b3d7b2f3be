#pragma once
// A message name as code names it: resolved to its registered id on first use and cached.
// Each unit keeps a static handle per name it uses:
//
//   static MessageNameHandle s_FirePressed("Input.FirePressed", MessageNameHandle::kStatic);
//   ...
//   if (ZefIsMessage(message->GetId(), s_FirePressed)) ...
//
// A name that was never registered resolves to -1 and matches no message.
#include "engine/runtime/text/XString.h"

#include <cstdint>

class MessageNameHandle
{
public:
    enum StaticName
    {
        kStatic
    };
    static constexpr uint16_t kResolved = 0x0001;

    MessageNameHandle() = default;
    // Binds a name whose text outlives the handle (a literal).
    MessageNameHandle(const char* staticName, StaticName) { Init(staticName); }
    // Copies a name built at run time.
    explicit MessageNameHandle(const char* name);
    MessageNameHandle(const MessageNameHandle& other);
    MessageNameHandle& operator=(const MessageNameHandle& other);

    void Init(const char* staticName);
    // Drops the name (static destructors).
    void Reset();

    // The registered id, or -1. With warn set a missing name is logged once and the handle
    // answers -1 from then on; without, a later call tries again. While no registration
    // service exists the answer is -1 and the handle stays unresolved.
    int16_t GetId(bool warn);
    bool Equals(int id) { return Matches(id); }
    const char* GetName() const { return m_pName; }

private:
    bool Matches(int id);
    friend bool ZefIsMessage(int id, MessageNameHandle& handle);

    int16_t m_Id = -1;
    uint16_t m_Flags = 0;
    const char* m_pName = nullptr;
    XString m_OwnedName;
};

// True when the low 16 bits of id are the handle's registered id.
bool ZefIsMessage(int id, MessageNameHandle& handle);
