#pragma once
// InputService: the engine's single source of player input. It owns the input device manager,
// polls it every frame and turns the devices' events into input records (InputMessage.h) that
// it forwards to every listener linked to it. One exists at a time (Get).
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

class XInputDeviceManager;
struct XInputEvent;

class InputService : public Service
{
    ZEF_DECLARE_CLASS(InputService, Service, "{6d248abc-fbf8-409e-93c9-a40b15e64470}")
public:
    // After the first poll the service rests this long before it polls every update.
    static constexpr int64_t kSettleMs = 75;

    InputService();
    ~InputService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Drops the device manager (if any) and builds a new one with the three callbacks.
    ZefResult CreateDeviceManager();
    void ReleaseDeviceManager();
    XInputDeviceManager* GetDeviceManager() const { return m_pDeviceManager.Get(); }

    float GetMouseX() const { return m_MouseX; }
    float GetMouseY() const { return m_MouseY; }

    // The service that exists now, or null.
    static InputService* Get();

    // The devices' callbacks; user is the service.
    static void OnKeyboardEvent(const XInputEvent& event, void* user);
    static void OnJoystickEvent(const XInputEvent& event, void* user);
    static void OnMouseEvent(const XInputEvent& event, void* user);

private:
    ZefPtr<XInputDeviceManager> m_pDeviceManager;
    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;
    float m_WheelScale = 0.01f;
    float m_XScale = 1.0f / 320.0f;
    float m_YScale = 1.0f / 240.0f;
    int64_t m_FirstPollMs = -1; // -1 until the first update polled
    bool m_Settled = false;
};
