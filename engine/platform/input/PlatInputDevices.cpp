/*
 * Turns SDL events into a current state and a queue of change records for the keyboard, the mouse
 * and each controller. After Open succeeds, events come in through PumpEvents or from another pump
 * that calls OnPlatformEvent; a handler updates the device's state and passes a record to Queue,
 * and callers collect the records with ReadEvents. A device's number is its index in m_devices.
 * Slots are added but not removed before Close, so unplugging one controller leaves the other
 * numbers as they were. Nothing here takes a lock, so calls from several threads need ordering
 * from outside.
 */
#include "engine/platform/input/PlatInputDevices.h"

#include "engine/platform/input/PlatInputConvert.h"
#include "engine/platform/input/PlatKeyCode.h"
#include "engine/platform/input/PlatNativeEvent.h"
#include "engine/platform/process/PlatSdlLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>

// One slot in m_devices. A controller's slot outlives its connection: detaching clears the live
// parts but keeps info, whose productId lets the same kind of controller find the slot again.
struct PlatInputDevices::Device
{
    PlatDeviceInfo info;
    PlatDeviceState state;
    std::deque<PlatInputEvent> buffer;
    bool attached = false;
    // Set when Queue drops an event; cleared when ReadEvents reports it, or when a controller
    // attaches or detaches.
    bool overflowed = false;
    // Non-null only while a controller is connected; the keyboard and mouse leave it null, which
    // keeps them out of FindJoystick.
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instanceId = -1;
};

namespace {
// SDL reports every controller axis over the full signed 16-bit range.
constexpr int32_t kSdlAxisMin = -32768;
constexpr int32_t kSdlAxisMax = 32767;
} // namespace

PlatInputDevices::PlatInputDevices() = default;

PlatInputDevices::~PlatInputDevices()
{
    Close();
}

// Starts from a closed state, so a second call rebuilds the device list and earlier device numbers
// may no longer hold. On failure m_lastError has the reason, m_open stays false and the list is
// empty.
bool PlatInputDevices::Open()
{
    Close();
    std::string why;
    if (PlatLoadSdl(&why) == nullptr) {
        m_lastError = "joystick init failed: " + why;
        return false;
    }
    if (PlatSdl().InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) {
        m_lastError = std::string("joystick init failed: ") + PlatSdl().GetError();
        return false;
    }
    m_open = true;

    auto keyboard = std::make_unique<Device>();
    keyboard->info.type = PlatDeviceType::Keyboard;
    keyboard->info.deviceNumber = kPlatKeyboardDevice;
    keyboard->info.name = "Keyboard";
    keyboard->info.buttonCount = kPlatKeyboardButtonCount;
    keyboard->attached = true;
    // The handlers index m_devices with kPlatKeyboardDevice and kPlatMouseDevice, so these two
    // must be added in the order of those constants and before any controller.
    m_devices.push_back(std::move(keyboard));

    auto mouse = std::make_unique<Device>();
    mouse->info.type = PlatDeviceType::Mouse;
    mouse->info.deviceNumber = kPlatMouseDevice;
    mouse->info.name = "Mouse";
    mouse->info.buttonCount = kPlatMouseButtonCount;
    mouse->info.axisCount = 3;
    mouse->attached = true;
    m_devices.push_back(std::move(mouse));

    // Controllers present before we started may already have had their added events taken
    // by someone else; attach them now (their added events, if still queued, are then no-ops).
    const int present = PlatSdl().NumJoysticks();
    for (int i = 0; i < present; ++i)
        AttachJoystick(i);
    return true;
}

// Joystick handles are closed while SDL's joystick subsystem is still running, and the subsystem
// is released last. The m_open test makes repeated calls harmless and keeps QuitSubSystem paired
// with a successful InitSubSystem.
void PlatInputDevices::Close()
{
    if (!m_open)
        return;
    for (auto& device : m_devices) {
        if (device->joystick)
            PlatSdl().JoystickClose(device->joystick);
    }
    m_devices.clear();
    m_open = false;
    PlatSdl().QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
}

// Empties SDL's whole event queue, including events the devices have no use for, which are
// dropped. Where a window's pump already forwards events to OnPlatformEvent, calling this as well
// would take events away from it.
void PlatInputDevices::PumpEvents()
{
    if (!m_open)
        return;
    PlatNativeEvent native;
    while (PlatSdl().PollEvent(&native.sdl))
        OnPlatformEvent(native);
}

void PlatInputDevices::OnPlatformEvent(const PlatNativeEvent& native)
{
    const SDL_Event& event = native.sdl;
    if (!m_open)
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(native);
        break;
    case SDL_TEXTINPUT:
        OnText(native);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        OnMouse(native);
        break;
    case SDL_JOYDEVICEADDED:
        // For an added event SDL puts a device index in which; for a removed event it is an
        // instance id. The two must not be exchanged.
        AttachJoystick(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        DetachJoystick(event.jdevice.which);
        break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
        OnJoystick(native);
        break;
    default:
        break;
    }
}

PlatInputDevices::Device* PlatInputDevices::FindDevice(uint32_t device) const
{
    // Also covers the closed state, when the list is empty.
    if (device >= m_devices.size())
        return nullptr;
    return m_devices[device].get();
}

// Finds a connected controller by the id SDL gave this connection. Detached slots have no joystick
// and cannot match, so late events from an unplugged controller find nothing.
PlatInputDevices::Device* PlatInputDevices::FindJoystick(int32_t instanceId) const
{
    for (const auto& device : m_devices) {
        if (device->joystick && device->instanceId == instanceId)
            return device.get();
    }
    return nullptr;
}

// Appends a record while there is room. In a full buffer a mouse move may be merged into an
// earlier one; anything else is dropped and marks the device as overflowed.
void PlatInputDevices::Queue(Device& device, const PlatInputEvent& event)
{
    if (device.buffer.size() < kBufferedEvents) {
        device.buffer.push_back(event);
        return;
    }
    // A fast mouse fills the buffer with motion long before anything else does. Adding a
    // move to the latest move of the same axis (never across a button event) keeps the
    // distance travelled; only other events are really lost.
    if (event.objectKind == PlatObjectKind::MouseAxis) {
        // Searches back from the newest event and stops at the first one that is not a move. If
        // the buffer ends in x +5, y -2, a new x +3 turns the first into x +8; if it ends in a
        // button press, the move is dropped, because merging past the press would shift where the
        // click happened.
        for (auto it = device.buffer.rbegin(); it != device.buffer.rend(); ++it) {
            if (it->objectKind != PlatObjectKind::MouseAxis)
                break;
            if (it->objectCode == event.objectCode) {
                // Summed in 64 bits because two int32 distances can overflow; the clamp then fits
                // the total back into data.
                const int64_t sum = int64_t(it->data) + int64_t(event.data);
                it->data = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
                it->timeMs = event.timeMs;
                return;
            }
        }
    }
    device.overflowed = true;
}

void PlatInputDevices::OnKey(const PlatNativeEvent& native)
{
    const SDL_Event& event = native.sdl;
    // Set before the early return below, because OnText judges the text that follows by it. A key
    // release or a first press clears it.
    m_lastKeyRepeated = event.type == SDL_KEYDOWN && event.key.repeat != 0;
    // Auto-repeat is the text layer's business; the device reports changes only.
    if (event.key.repeat)
        return;
    // Read as a plain int: anyone may push a key event, and a value outside SDL's enum must
    // be refused, not loaded as one.
    int scancode = 0;
    static_assert(sizeof scancode == sizeof event.key.keysym.scancode);
    std::memcpy(&scancode, &event.key.keysym.scancode, sizeof scancode);
    const uint32_t key = PlatKeyFromScancode(scancode);
    if (key == PlatKey::NoKey)
        return;
    Device& keyboard = *m_devices[kPlatKeyboardDevice];
    const uint8_t pressed = event.type == SDL_KEYDOWN ? 1 : 0;
    // A press for a key already held, or a release for one already up, produces no record, so the
    // buffered presses and releases of a key alternate.
    if (keyboard.state.buttons[key] == pressed)
        return;
    keyboard.state.buttons[key] = pressed;

    PlatInputEvent out;
    out.deviceType = PlatDeviceType::Keyboard;
    out.objectKind = PlatObjectKind::Button;
    out.deviceNumber = kPlatKeyboardDevice;
    out.objectCode = key;
    out.data = pressed;
    out.timeMs = event.key.timestamp;
    Queue(keyboard, out);
}

void PlatInputDevices::OnText(const PlatNativeEvent& native)
{
    const SDL_Event& event = native.sdl;
    // The text of a key's auto-repeat: the game repeats a held character itself.
    if (m_lastKeyRepeated)
        return;
    // Each code point takes at least one byte, so an array with one entry per text byte cannot run
    // out.
    uint32_t codePoints[sizeof event.text.text];
    const size_t count = PlatDecodeUtf8(event.text.text, sizeof event.text.text, codePoints, std::size(codePoints));
    Device& keyboard = *m_devices[kPlatKeyboardDevice];
    // Every code point becomes its own record, with the character in data. Text leaves the button
    // state alone; the key press itself arrives separately through OnKey.
    for (size_t i = 0; i < count; ++i) {
        PlatInputEvent out;
        out.deviceType = PlatDeviceType::Keyboard;
        out.objectKind = PlatObjectKind::Character;
        out.deviceNumber = kPlatKeyboardDevice;
        out.data = int32_t(codePoints[i]);
        out.timeMs = event.text.timestamp;
        Queue(keyboard, out);
    }
}

void PlatInputDevices::OnMouse(const PlatNativeEvent& native)
{
    const SDL_Event& event = native.sdl;
    Device& mouse = *m_devices[kPlatMouseDevice];
    PlatInputEvent out;
    out.deviceType = PlatDeviceType::Mouse;
    out.deviceNumber = kPlatMouseDevice;

    // Shared by motion and wheel. A zero distance makes no record, so a purely horizontal move
    // queues x alone. The state keeps the latest distance, not a running total.
    auto axis = [&](uint32_t code, int32_t delta, uint32_t time) {
        if (delta == 0)
            return;
        mouse.state.mouseAxes[code] = delta;
        out.objectKind = PlatObjectKind::MouseAxis;
        out.objectCode = code;
        out.data = delta;
        out.timeMs = time;
        Queue(mouse, out);
    };

    switch (event.type) {
    case SDL_MOUSEMOTION:
        // x first, then y: the order the mouse reports a diagonal move in.
        axis(kPlatMouseAxisX, event.motion.xrel, event.motion.timestamp);
        axis(kPlatMouseAxisY, event.motion.yrel, event.motion.timestamp);
        break;
    case SDL_MOUSEWHEEL: {
        // The precise value carries fractions of a notch; the whole-notch count is used when it is
        // zero.
        float notches = event.wheel.preciseY;
        if (notches == 0.0f)
            notches = float(event.wheel.y);
        // SDL marks a wheel whose direction the system has reversed; negating gives the same sign
        // for the same turn under either setting.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // lround has no defined result for NaN or infinity, so those are dropped, and the clamp
        // limits the product before it is narrowed to int32.
        if (!std::isfinite(notches))
            return;
        notches = std::clamp(notches, -1.0e6f, 1.0e6f);
        axis(kPlatMouseAxisWheel, int32_t(std::lround(notches * float(kPlatWheelDeltaPerNotch))),
             event.wheel.timestamp);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int32_t button = PlatMouseButtonFromSdl(event.button.button);
        if (button < 0)
            return;
        const uint8_t pressed = event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0;
        // button is 0 to 7 here, since PlatMouseButtonFromSdl gives -1 for anything else. Repeated
        // reports of the same state are dropped, as for keys.
        if (mouse.state.buttons[button] == pressed)
            return;
        mouse.state.buttons[button] = pressed;
        out.objectKind = PlatObjectKind::Button;
        out.objectCode = uint32_t(button);
        out.data = pressed;
        out.timeMs = event.button.timestamp;
        Queue(mouse, out);
        break;
    }
    default:
        break;
    }
}

void PlatInputDevices::OnJoystick(const PlatNativeEvent& native)
{
    const SDL_Event& event = native.sdl;
    // Each event type has its own union member, so the id and time are read from the button member
    // first and replaced for axis and hat events.
    SDL_JoystickID which = event.jbutton.which;
    uint32_t time = event.jbutton.timestamp;
    if (event.type == SDL_JOYAXISMOTION) {
        which = event.jaxis.which;
        time = event.jaxis.timestamp;
    } else if (event.type == SDL_JOYHATMOTION) {
        which = event.jhat.which;
        time = event.jhat.timestamp;
    }
    // Events from a controller that was not opened, or has been detached, end here.
    Device* device = FindJoystick(which);
    if (!device)
        return;
    PlatInputEvent out;
    out.deviceType = PlatDeviceType::Joystick;
    out.deviceNumber = device->info.deviceNumber;
    out.timeMs = time;

    switch (event.type) {
    case SDL_JOYAXISMOTION: {
        // SDL may report more axes than the state array holds; those past the end are ignored, as
        // are extra buttons and hats below.
        if (event.jaxis.axis >= kPlatJoystickAxisCount)
            return;
        const float value = PlatNormaliseAxis(event.jaxis.value, kSdlAxisMin, kSdlAxisMax);
        device->state.axes[event.jaxis.axis] = value;
        out.objectKind = PlatObjectKind::JoystickAxis;
        out.objectCode = event.jaxis.axis;
        // data keeps the raw reading and value the scaled one: -32768 goes with -1 and 32767 with
        // 1. No dead zone is applied here.
        out.data = event.jaxis.value;
        out.value = value;
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (event.jbutton.button >= kPlatJoystickButtonCount)
            return;
        const uint8_t pressed = event.type == SDL_JOYBUTTONDOWN ? 1 : 0;
        if (device->state.buttons[event.jbutton.button] == pressed)
            return;
        device->state.buttons[event.jbutton.button] = pressed;
        out.objectKind = PlatObjectKind::Button;
        out.objectCode = event.jbutton.button;
        out.data = pressed;
        break;
    }
    case SDL_JOYHATMOTION: {
        if (event.jhat.hat >= kPlatJoystickPovCount)
            return;
        // Pushing right gives bits 0x2, so data is 9000 and value about 1.571; a centred hat gives
        // kPlatPovCentred.
        const uint32_t raw = PlatPovFromHatBits(event.jhat.value);
        const float radians = PlatPovToRadians(raw);
        device->state.povs[event.jhat.hat] = radians;
        out.objectKind = PlatObjectKind::Pov;
        out.objectCode = event.jhat.hat;
        out.data = int32_t(raw);
        out.value = radians;
        break;
    }
    default:
        return;
    }
    Queue(*device, out);
}

// Opens the controller at SDL's current device index and gives it a slot. Open and the added event
// can both name the same controller, so the instance id is checked first; without that, one
// controller could fill two slots.
void PlatInputDevices::AttachJoystick(int deviceIndex)
{
    const SDL_JoystickID instanceId = PlatSdl().JoystickGetDeviceInstanceID(deviceIndex);
    if (instanceId < 0 || FindJoystick(instanceId))
        return; // gone again already, or attached before
    SDL_Joystick* joystick = PlatSdl().JoystickOpen(deviceIndex);
    if (!joystick) {
        m_lastError = std::string("cannot open controller: ") + PlatSdl().GetError();
        return;
    }
    const SDL_JoystickGUID guid = PlatSdl().JoystickGetGUID(joystick);
    static_assert(sizeof guid.data == sizeof PlatDeviceInfo{}.productId);

    // A controller plugged in again takes back the first free number of its kind, so the
    // player it was given keeps it.
    Device* device = nullptr;
    // Detached slots with the same GUID are taken in list order. With two identical controllers
    // unplugged, the first to return gets the lower number, whichever one it was.
    for (auto& candidate : m_devices) {
        if (candidate->info.type == PlatDeviceType::Joystick && !candidate->attached &&
            std::memcmp(candidate->info.productId, guid.data, sizeof guid.data) == 0) {
            device = candidate.get();
            break;
        }
    }
    if (!device) {
        m_devices.push_back(std::make_unique<Device>());
        device = m_devices.back().get();
        device->info.type = PlatDeviceType::Joystick;
        // The number must equal the index, because FindDevice looks devices up by position.
        device->info.deviceNumber = uint32_t(m_devices.size() - 1);
        std::memcpy(device->info.productId, guid.data, sizeof guid.data);
    }
    device->joystick = joystick;
    device->instanceId = PlatSdl().JoystickInstanceID(joystick);
    device->attached = true;
    device->overflowed = false;
    device->buffer.clear();

    const char* name = PlatSdl().JoystickName(joystick);
    device->info.name = name ? name : "";
    // The counts are limited to the sizes of the state arrays, which the loops below fill by
    // index. SDL answers a negative number on failure, which becomes 0.
    device->info.buttonCount =
        uint32_t(std::clamp(PlatSdl().JoystickNumButtons(joystick), 0, int(kPlatJoystickButtonCount)));
    device->info.axisCount = uint32_t(std::clamp(PlatSdl().JoystickNumAxes(joystick), 0, int(kPlatJoystickAxisCount)));
    device->info.povCount = uint32_t(std::clamp(PlatSdl().JoystickNumHats(joystick), 0, int(kPlatJoystickPovCount)));
    device->info.axisMin = kSdlAxisMin;
    device->info.axisMax = kSdlAxisMax;

    // The state starts as the controller is now; only later changes become events.
    device->state = PlatDeviceState{};
    // A button held while connecting starts as 1, so it makes no press record, but letting it go
    // does make a release record.
    for (uint32_t i = 0; i < device->info.buttonCount; ++i)
        device->state.buttons[i] = PlatSdl().JoystickGetButton(joystick, int(i)) ? 1 : 0;
    for (uint32_t i = 0; i < device->info.axisCount; ++i)
        device->state.axes[i] =
            PlatNormaliseAxis(PlatSdl().JoystickGetAxis(joystick, int(i)), kSdlAxisMin, kSdlAxisMax);
    for (uint32_t i = 0; i < device->info.povCount; ++i)
        device->state.povs[i] = PlatPovToRadians(PlatPovFromHatBits(PlatSdl().JoystickGetHat(joystick, int(i))));
    // Changes on each attach and detach, so comparing it with a remembered value shows whether the
    // set of controllers has changed.
    ++m_hotplugSerial;
}

// Closes the handle but leaves the slot and its info in place, so AttachJoystick can give the
// number back later. An id that matches no connected controller is ignored, which covers a
// repeated removal.
void PlatInputDevices::DetachJoystick(int32_t instanceId)
{
    Device* device = FindJoystick(instanceId);
    if (!device)
        return;
    PlatSdl().JoystickClose(device->joystick);
    device->joystick = nullptr;
    device->instanceId = -1;
    device->attached = false;
    // What it had buffered and held is gone with it.
    device->buffer.clear();
    device->overflowed = false;
    // Held buttons are reset without release records; a reader learns of the loss from
    // NotAttached.
    device->state = PlatDeviceState{};
    ++m_hotplugSerial;
}

// Counts slots, including those of unplugged controllers, so a loop over the numbers should ask
// IsAttached.
uint32_t PlatInputDevices::GetDeviceCount() const
{
    return uint32_t(m_devices.size());
}

bool PlatInputDevices::IsAttached(uint32_t device) const
{
    const Device* d = FindDevice(device);
    return d && d->attached;
}

// Also answers for an unplugged controller, with what was known when it was last attached.
bool PlatInputDevices::GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const
{
    const Device* d = FindDevice(device);
    if (!d)
        return false;
    info = d->info;
    return true;
}

// Copies the state as of the last handled event. Reading it does not consume buffered records, and
// a detached controller gives the default state.
bool PlatInputDevices::GetDeviceState(uint32_t device, PlatDeviceState& state) const
{
    const Device* d = FindDevice(device);
    if (!d)
        return false;
    state = d->state;
    return true;
}

// Moves out the oldest records first: with 20 buffered and a capacity of 16, 16 are copied and 4
// stay for the next call. count is set on every path, to 0 when there is no such device or it is
// detached.
PlatReadStatus PlatInputDevices::ReadEvents(uint32_t device, PlatInputEvent* events, size_t capacity, size_t& count)
{
    count = 0;
    Device* d = FindDevice(device);
    if (!d)
        return PlatReadStatus::NoDevice;
    if (!d->attached)
        return PlatReadStatus::NotAttached;
    // A null array reads nothing, but the call still reports and clears an overflow.
    if (!events)
        capacity = 0;
    while (count < capacity && !d->buffer.empty()) {
        events[count++] = d->buffer.front();
        d->buffer.pop_front();
    }
    // Overflow is reported once, and the count records delivered with it are still valid.
    if (d->overflowed) {
        d->overflowed = false;
        return PlatReadStatus::Overflow;
    }
    return PlatReadStatus::Ok;
}

bool PlatInputDevices::GetObjectName(uint32_t device, PlatObjectKind kind, uint32_t index, std::string& name) const
{
    const Device* d = FindDevice(device);
    if (!d)
        return false;
    const char* prefix = nullptr;
    // Stays 0 for kinds the device lacks, so the index test below refuses them.
    uint32_t limit = 0;
    switch (kind) {
    case PlatObjectKind::Button:
        prefix = "Button ";
        limit = d->info.buttonCount;
        break;
    case PlatObjectKind::JoystickAxis:
        prefix = "Axis ";
        limit = d->info.type == PlatDeviceType::Joystick ? d->info.axisCount : 0;
        break;
    case PlatObjectKind::MouseAxis:
        prefix = "Diff ";
        limit = d->info.type == PlatDeviceType::Mouse ? d->info.axisCount : 0;
        break;
    case PlatObjectKind::Pov:
        prefix = "POV ";
        limit = d->info.povCount;
        break;
    case PlatObjectKind::Character: // typed characters are not objects with names
        break;
    }
    if (!prefix || index >= limit)
        return false;
    if (d->info.type == PlatDeviceType::Keyboard) {
        // A key without a name of its own falls through to the numbered form, such as "Button 5".
        if (const char* keyName = PlatKeyName(index)) {
            name = keyName;
            return true;
        }
    }
    name = prefix + std::to_string(index);
    return true;
}
