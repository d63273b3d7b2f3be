#pragma once
// XIp4Address: an IPv4 address (the four bytes a.b.c.d) and a port; both 0 at creation.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>

class XIp4Address : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XIp4Address, ZefNoParent, "{06f98049-462a-44e6-9006-7b159e6a4ee3}")
public:
    enum StringKind : int
    {
        kAddress = 0,        // "%d.%d.%d.%d"
        kPort = 1,           // "%d"
        kAddressAndPort = 2, // "%d.%d.%d.%d:%d"
    };

    XIp4Address() = default;
    static XIp4Address* Create();

    // A text starting with a decimal digit is a dotted address, optionally with ":port";
    // otherwise the part before any ':' is a host name resolved by the system, whose first
    // address is taken. A text that does not parse or resolve leaves 0.0.0.0 and port 0 and
    // answers E_FAIL.
    virtual ZefResult SetString(const char* text);
    // The text of the kind (a buffer of this thread that the next call overwrites); an unknown
    // kind writes an error line and answers "".
    virtual const char* GetString(int kind);
    // By the address as an unsigned 32-bit value (bytes a, b, c, d least significant first),
    // then the port: -1, 0 or 1.
    virtual int Compare(const XIp4Address& other) const;
    virtual uint32_t GetAddress() const;

    void Set(uint32_t address, uint16_t port);
    uint16_t GetPort() const { return m_Port; }
    void SetPort(uint16_t port) { m_Port = port; }

private:
    uint8_t m_Bytes[4] = {0, 0, 0, 0};
    uint16_t m_Port = 0;
};
