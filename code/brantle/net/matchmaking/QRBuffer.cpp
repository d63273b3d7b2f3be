/*
 * Appends values to a fixed datagram buffer, with every write going through Length so that it
 * stops at 2048 bytes.
 */
#include "code/brantle/net/matchmaking/QRBuffer.h"

#include "code/brantle/net/matchmaking/ChatText.h"

#include <cstdio>
#include <cstring>
#include <string>

void QRBuffer::AddBytes(const void* bytes, uint32_t length)
{
    // Length is capped first so that the unsigned subtraction cannot wrap.
    const uint32_t room = kCapacity - (Length < kCapacity ? Length : kCapacity);
    const uint32_t copied = length < room ? length : room;
    if (copied > 0)
        std::memcpy(Bytes + Length, bytes, copied);
    Length += copied;
}

void QRBuffer::Add(const char* text)
{
    const uint32_t length = text != nullptr ? uint32_t(std::strlen(text)) : 0;
    if (Length >= kCapacity)
        return;
    // Text and terminator do not both fit, so the last byte is given up for the zero: at Length
    // 2046, "abc" leaves "a" and a zero.
    if (Length + length + 1 > kCapacity) {
        AddBytes(text, length);
        Bytes[kCapacity - 1] = 0;
        return;
    }
    AddBytes(text, length);
    Bytes[Length++] = 0;
}

void QRBuffer::Add(const char16_t* text)
{
    std::string utf8 = text != nullptr ? ChatTextToUtf8(text) : std::string();
    if (utf8.size() > 4095)
        utf8.resize(4095);
    Add(utf8.c_str());
}

void QRBuffer::AddInt(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    Add(text);
}
