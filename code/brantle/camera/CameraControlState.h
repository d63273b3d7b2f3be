#pragma once
// The held camera controls that the camera manager gathers from input messages between two
// camera steps and hands to the camera being stepped.
#include <cstdint>

struct CameraControlState
{
    enum : uint8_t
    {
        kLeft = 0x01,
        kRight = 0x02,
        kForward = 0x04,
        kBack = 0x08,
        kRotateLeft = 0x10,
        kRotateRight = 0x20,
        kRotateUp = 0x40,
        kRotateDown = 0x80,
    };
    enum : uint8_t
    {
        kMiddleButton = 0x02,
    };
    // A mouse movement keeps the controls active this long (task-manager milliseconds).
    static constexpr uint32_t kMouseActiveMs = 60;

    uint8_t HeldFlags = 0;
    uint8_t ButtonFlags = 0;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t Zoom = 0;
    uint32_t LastMouseTime = 0;
    bool ZoomInHeld = false;
    bool ZoomOutHeld = false;

    // Any held direction, a pending sum, or a mouse movement at most 60 ms before now.
    bool IsActive(uint32_t nowMs) const;
    void Clear() { *this = CameraControlState{}; }
    // The sums a camera step consumes.
    void ClearSums()
    {
        MouseX = 0;
        MouseY = 0;
        Zoom = 0;
    }
    void SetHeld(uint8_t flag, bool held) { HeldFlags = held ? uint8_t(HeldFlags | flag) : uint8_t(HeldFlags & ~flag); }
    void SetButton(uint8_t flag, bool held)
    {
        ButtonFlags = held ? uint8_t(ButtonFlags | flag) : uint8_t(ButtonFlags & ~flag);
    }
    // Adds to the mouse sums, stopping at the ends of the range rather than wrapping.
    void AddMouse(int32_t dx, int32_t dy, uint32_t nowMs);
    void AddZoom(int32_t amount);
};
