/*
 * Parses, prints and orders an IPv4 address with its port. SetString turns text into a 32-bit
 * value, through ReadNumber for dotted numbers or the system's resolver for names, and stores it
 * with Set. GetAddress rebuilds that value from the bytes, with the first dotted number least
 * significant, and Compare orders by it.
 */
#include "engine/kernel/net/XIp4Address.h"

#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstdio>
#include <cstring>
#include <string>

ZEF_IMPLEMENT_CLASS(XIp4Address, ZefNoParent)

namespace {
// A decimal number of at most max, the whole text.
bool ReadNumber(const std::string& text, unsigned max, unsigned* out)
{
    // Five digits are enough for 65535, and the cap keeps v at 99999 or less, so the sum cannot
    // overflow.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > max)
        return false;
    *out = v;
    return true;
}
} // namespace

XIp4Address* XIp4Address::Create()
{
    return static_cast<XIp4Address*>(ZefCreateObject<XIp4Address>(sClass));
}

void XIp4Address::Set(uint32_t address, uint16_t port)
{
    for (int i = 0; i < 4; ++i)
        m_Bytes[i] = uint8_t(address >> (8 * i));
    m_Port = port;
}

uint32_t XIp4Address::GetAddress() const
{
    return uint32_t(m_Bytes[0]) | uint32_t(m_Bytes[1]) << 8 | uint32_t(m_Bytes[2]) << 16 | uint32_t(m_Bytes[3]) << 24;
}

ZefResult XIp4Address::SetString(const char* text)
{
    Set(0, 0);
    if (!text || !*text)
        return E_FAIL;
    const std::string all(text);
    const size_t colon = all.find(':');
    const std::string host = all.substr(0, colon);
    unsigned port = 0;
    if (colon != std::string::npos && !ReadNumber(all.substr(colon + 1), 65535, &port))
        return E_FAIL;
    uint32_t address = 0;
    if (host[0] >= '0' && host[0] <= '9') {
        // Exactly four dotted decimal numbers of at most 255.
        unsigned part[4];
        size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            // The fourth part runs to the end of host: for "1.2.3.4.5" it is "4.5", which
            // ReadNumber refuses for its dot.
            size_t dot = i < 3 ? host.find('.', start) : host.size();
            if (dot == std::string::npos || !ReadNumber(host.substr(start, dot - start), 255, &part[i]))
                return E_FAIL;
            start = dot + 1;
        }
        address = part[0] | part[1] << 8 | part[2] << 16 | part[3] << 24;
    } else if (!PlatResolveHost(host.c_str(), &address)) {
        return E_FAIL;
    }
    Set(address, uint16_t(port));
    return S_OK;
}

const char* XIp4Address::GetString(int kind)
{
    thread_local char text[32];
    switch (kind) {
    case kAddress:
        std::snprintf(text, sizeof(text), "%d.%d.%d.%d", m_Bytes[0], m_Bytes[1], m_Bytes[2], m_Bytes[3]);
        break;
    case kPort:
        std::snprintf(text, sizeof(text), "%d", m_Port);
        break;
    case kAddressAndPort:
        std::snprintf(text, sizeof(text), "%d.%d.%d.%d:%d", m_Bytes[0], m_Bytes[1], m_Bytes[2], m_Bytes[3], m_Port);
        break;
    default:
        ZefReportError("Unrecognised enum value in XIp4Address::GetString\n");
        text[0] = '\0';
    }
    return text;
}

int XIp4Address::Compare(const XIp4Address& other) const
{
    const uint32_t a = GetAddress(), b = other.GetAddress();
    if (a != b)
        return a < b ? -1 : 1;
    if (m_Port != other.m_Port)
        return m_Port < other.m_Port ? -1 : 1;
    return 0;
}
