#pragma once
#include <cstdint>

// Messages about the window itself that its event pump hands to the application: the numbers
// are the engine's message ids the kernel maps them to.
enum class PlatWindowMessageKind : uint32_t
{
    Close = 256,
    Show = 257,
    Hide = 258,
    LoseFocus = 259,
    GainFocus = 260,
    Pointer = 4100, // a pointer record in client coordinates (see PlatPointerKind)
};

enum class PlatPointerKind : uint32_t
{
    Move = 0,
    DoubleClick = 1,
    ButtonDown = 2,
    ButtonUp = 3,
    Wheel = 4,
};

// Key flags of a pointer record: the buttons held and the modifier keys.
constexpr uint8_t kPlatPointerFlagLeft = 0x01;
constexpr uint8_t kPlatPointerFlagRight = 0x02;
constexpr uint8_t kPlatPointerFlagShift = 0x04;
constexpr uint8_t kPlatPointerFlagControl = 0x08;
constexpr uint8_t kPlatPointerFlagMiddle = 0x10;
constexpr uint8_t kPlatPointerFlagX1 = 0x20;
constexpr uint8_t kPlatPointerFlagX2 = 0x40;

struct PlatWindowMessage
{
    PlatWindowMessageKind kind = PlatWindowMessageKind::Close;
    // Pointer records only.
    PlatPointerKind pointerKind = PlatPointerKind::Move;
    uint32_t button = 0; // 0 left, 1 middle, 2 right, 3 and up further buttons
    int16_t x = 0;       // client coordinates, clamped to 16 bits
    int16_t y = 0;
    uint8_t keyFlags = 0;
    float wheel = 0.0f; // notches, positive away from the user
};
