#pragma once
// QRBuffer: one reporting datagram under construction (2048 bytes). Values that do not fit are cut
// and the buffer's last byte is zero, so a reply never runs past it.
#include <cstdint>
#include <string_view>

struct QRBuffer
{
    static constexpr uint32_t kCapacity = 2048;
    uint8_t Bytes[kCapacity];
    uint32_t Length = 0;

    // A zero-terminated string.
    void Add(const char* text);
    // UTF-16 text, as UTF-8 of at most 4095 bytes.
    void Add(const char16_t* text);
    // A signed integer in decimal, zero-terminated.
    void AddInt(int32_t value);
    // Bytes without a terminator (cut at the end of the buffer).
    void AddBytes(const void* bytes, uint32_t length);
    bool IsFull() const { return Length >= kCapacity; }
};
