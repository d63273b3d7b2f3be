/*
 * Fills control groups with mappings from keys, mouse and pad to the messages the game listens
 * for. ZNBuildControlGroup picks a builder by index, and the builder appends two sorts of entries:
 * fixed ones, written straight into the group, and ones that follow the player's bindings, which
 * go through InputTranslationService::AddControlMappings. That method finds a control by name in
 * the service's mapping record and adds entries for its bindings. Inversion, wheel zoom, backflip
 * and control-box choices are read during the build, so a group reflects the settings of that
 * moment. The order of the builder table must match the group indices.
 */
#include "code/brantle/flow/ControlGroupBuilders.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"

#include <initializer_list>
#include <string>

namespace {

// The keys of the fixed mappings (the keyboard's scan codes).
enum FixedKey : uint32_t
{
    kKeyEscape = 1,
    // The digits from one to five are taken as codes 2 to 6, because BuildInGame reaches the fuse
    // keys by adding 0 to 4 to this value.
    kKeyOne = 2,
    kKeyTab = 15,
    kKeyEnter = 28,
    kKeyV = 47,
    kKeyM = 50,
    kKeySpace = 57,
    kKeyCapsLock = 58,
    kKeyF1 = 59,
    // F1 to F10 run from 59 to 68, but F11 does not follow them: adding 10 to kKeyF1 would give
    // 69, so it needs its own value and its own call in FunctionKeys.
    kKeyF11 = 87,
    kKeyHome = 199,
    kKeyUp = 200,
    kKeyPageUp = 201,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyEnd = 207,
    kKeyDown = 208,
    kKeyPageDown = 209,
    kKeyDelete = 211,
};

constexpr uint32_t kMouseLeft = 0;
constexpr uint32_t kMouseRight = 2;
// Wheel directions share the number range of mouse buttons in the player's bindings: a binding of
// type mouse button with key 9 or 10 means the wheel. AddControlMappings leaves these two out, and
// ZoomOnWheel looks for them.
constexpr uint32_t kWheelUp = 9;
constexpr uint32_t kWheelDown = 10;
// The device mask of the builders' joystick mappings.
constexpr uint32_t kPadMask = 2;

// Covers one edge of the key: Trigger 1 stands for the press and 0 for the release, as in
// AddControlMappings. A key that must report both needs two calls. The group must not be null;
// ZNBuildControlGroup checks that before a builder runs.
void FixedKeyMapping(ControlGroup* group, uint32_t key, bool press, const char* message)
{
    ControlMapping& mapping = group->Add(message, kCMK_Key);
    mapping.Code = key;
    mapping.Trigger = press ? 1 : 0;
}

void FixedMouseButton(ControlGroup* group, uint32_t button, bool press, const char* message)
{
    ControlMapping& mapping = group->Add(message, kCMK_MouseButton);
    mapping.Code = button;
    mapping.Trigger = press ? 1 : 0;
}

// Sets no Trigger, unlike the key and mouse helpers, so the entry keeps the value it has when Add
// returns it.
void FixedPadButton(ControlGroup* group, uint32_t button, const char* message)
{
    ControlMapping& mapping = group->Add(message, kCMK_JoystickButton);
    mapping.Code = button;
    mapping.DeviceMask = kPadMask;
}

// With 0 as the fallback, a value that cannot be read counts as switched off; any other whole
// number than 0 counts as on.
bool DataFlag(const char* name)
{
    return ZNDataWholeOr(name, 0) != 0;
}

// The mouse's up and down turned over: by the saved option, or for the run by the switch
// "/INVERTMOUSETP" (the camera's look) or "/INVERTMOUSEFP" (first-person aiming).
bool InvertMouseY(bool firstPerson)
{
    // The application data may not exist yet, in which case the saved option alone decides. The
    // two sources are joined with "or": a switch can turn inversion on but cannot cancel a saved
    // one, and having both set still inverts once.
    const AppData* app = ZNPeekAppData();
    const bool switched = app != nullptr && (firstPerson ? app->InvertMouseFirstPerson : app->InvertMouseThirdPerson);
    return switched || DataFlag(firstPerson ? "Camera.InvertYFP" : "Camera.InvertY");
}

// Carries neither a code nor a trigger, since a movement has no button and no edge; the two
// inversion flags are all that differs between the groups that use it.
void MouseMovement(ControlGroup* group, bool invertX, bool invertY, const char* message)
{
    ControlMapping& mapping = group->Add(message, kCMK_MouseMove);
    mapping.InvertX = invertX ? 1 : 0;
    mapping.InvertY = invertY ? 1 : 0;
}

// Looks the record up by name in the game data, while AddControlMappings reads the one held in the
// service's m_MappingData. The class test has to come before the cast: a record of another class
// under this name gives null instead of being read as a mapping.
const InputMappingDetails* LiveMapping()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("InputMapping", &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass))
        return nullptr;
    return static_cast<const InputMappingDetails*>(record);
}

// The first binding of an option control, found by its label; null when there is none.
const InputDetailsContainer* OptionBinding(const char* label)
{
    const InputMappingDetails* mapping = LiveMapping();
    return mapping != nullptr ? mapping->FindBinding(label, 0) : nullptr;
}

// Zoom on the wheel: the first binding of the zoom-in control is a wheel direction.
bool ZoomOnWheel()
{
    // Needed because AddControlMappings makes no entry for wheel keys; builders that want wheel
    // zoom ask here and add a kCMK_MouseWheel entry themselves. Since the first binding alone
    // counts, a wheel direction in a later place does not turn wheel zoom on, and neither does a
    // zoom-out binding.
    const InputDetailsContainer* zoom = OptionBinding("FETXT.Control.ZoomIn");
    return zoom != nullptr && zoom->m_Type == kIM_MouseButton && (zoom->m_Key == kWheelUp || zoom->m_Key == kWheelDown);
}

// The control's bindings sending "<name><press>" and "<name><release>".
void Control(InputTranslationService* service, ControlGroup* group, const char* name, const char* press,
             const char* release)
{
    // The control's name doubles as the stem of both messages: "Input.AimUp" with "Pressed" and
    // "Released" gives "Input.AimUpPressed" and "Input.AimUpReleased", while the lookup still uses
    // the bare "Input.AimUp".
    const std::string down = std::string(name) + press;
    const std::string up = std::string(name) + release;
    // A control the mapping lacks adds nothing; the rest of the group is built as usual.
    (void)service->AddControlMappings(group, down.c_str(), up.c_str(), name);
}

// For controls whose messages do not follow from their name, so one binding can mean different
// things in different groups. A null release makes the control report its press alone. The
// control's name comes before the messages here but last in AddControlMappings.
void Mapped(InputTranslationService* service, ControlGroup* group, const char* name, const char* press,
            const char* release)
{
    (void)service->AddControlMappings(group, press, release, name); // as above
}

void CameraRotation(InputTranslationService* service, ControlGroup* group)
{
    for (const char* name : {"Camera.RotateLeft", "Camera.RotateRight", "Camera.RotateUp", "Camera.RotateDown"})
        Control(service, group, name, "Pressed", "Released");
}

void FunctionKeys(ControlGroup* group)
{
    static const char* const kFunctionMessages[] = {"Input.F1Pressed",  "Input.F2Pressed", "Input.F3Pressed",
                                                    "Input.F4Pressed",  "Input.F5Pressed", "Input.F6Pressed",
                                                    "Input.F7Pressed",  "Input.F8Pressed", "Input.F9Pressed",
                                                    "Input.F10Pressed", "Input.F11Pressed"};
    // Codes 59 to 68 pair with the first ten names; the eleventh name goes with the separate code
    // of F11 below.
    for (uint32_t n = 0; n < 10; ++n)
        FixedKeyMapping(group, kKeyF1 + n, true, kFunctionMessages[n]);
    FixedKeyMapping(group, kKeyF11, true, kFunctionMessages[10]);
}

// Several inputs are entered more than once on purpose, because the same press serves different
// listeners. Pressing Escape, for example, has entries for App.Pause, Input.QuitMovie.Pressed and
// Input.Menu.Cancel. Removing what looks like a duplicate silences one of those listeners.
void BuildMenu(InputTranslationService* service, ControlGroup* group)
{
    FixedKeyMapping(group, kKeyEscape, true, "App.Pause");
    for (bool press : {true, false}) {
        const char* message = press ? "Input.QuitMovie.Pressed" : "Input.QuitMovie.Released";
        FixedKeyMapping(group, kKeySpace, press, message);
        // Return picks in every menu, so it skips a movie as well as Space does.
        FixedKeyMapping(group, kKeyEnter, press, message);
        FixedMouseButton(group, kMouseLeft, press, message);
        FixedKeyMapping(group, kKeyEscape, press, message);
    }
    // The player's own select and cancel bindings can end a movie too, in addition to the fixed
    // keys above; their menu messages are added separately further down.
    Mapped(service, group, "Input.Menu.Select", "Input.QuitMovie.Pressed", "Input.QuitMovie.Released");
    Mapped(service, group, "Input.Menu.Cancel", "Input.QuitMovie.Pressed", "Input.QuitMovie.Released");
    Mapped(service, group, "Chat.ToggleConsole", "Chat.ToggleConsole", nullptr);
    FixedKeyMapping(group, kKeyHome, true, "Input.Menu.Home");
    FixedKeyMapping(group, kKeyEnd, true, "Input.Menu.End");
    FixedKeyMapping(group, kKeyDelete, true, "Input.Menu.Delete");
    // The on-screen keyboard's case and accept keys (its help names them).
    FixedKeyMapping(group, kKeyCapsLock, true, "Input.Menu.Caps");
    FixedKeyMapping(group, kKeyCapsLock, false, "Input.Menu.CapsReleased");
    FixedKeyMapping(group, kKeyTab, true, "Input.Menu.AcceptKeys");
    // The press message is also the name of the control in the player's mapping, so this one table
    // serves the fixed arrow keys and, further down, the lookup of the bound directions. Changing
    // a press text here changes which control is looked up.
    static const struct
    {
        uint32_t Key;
        const char* Press;
        const char* Release;
    } kArrows[] = {{kKeyLeft, "Input.Menu.Left", "Input.Menu.Left.Release"},
                   {kKeyRight, "Input.Menu.Right", "Input.Menu.Right.Release"},
                   {kKeyUp, "Input.Menu.Up", "Input.Menu.Up.Release"},
                   {kKeyDown, "Input.Menu.Down", "Input.Menu.Down.Release"}};
    for (const auto& arrow : kArrows)
        FixedKeyMapping(group, arrow.Key, true, arrow.Press);
    for (const auto& arrow : kArrows)
        FixedKeyMapping(group, arrow.Key, false, arrow.Release);
    FixedKeyMapping(group, kKeySpace, true, "Input.Menu.Select");
    FixedKeyMapping(group, kKeyEnter, true, "Input.Menu.Select");
    FixedKeyMapping(group, kKeyEscape, true, "Input.Menu.Cancel");
    FixedKeyMapping(group, kKeySpace, false, "Input.Menu.SelectReleased");
    FixedKeyMapping(group, kKeyEnter, false, "Input.Menu.SelectReleased");
    FixedKeyMapping(group, kKeyEscape, false, "Input.Menu.CancelReleased");
    FixedKeyMapping(group, kKeyPageUp, true, "Input.PageUp");
    FixedKeyMapping(group, kKeyPageDown, true, "Input.PageDown");
    for (const auto& arrow : kArrows)
        Mapped(service, group, arrow.Press, arrow.Press, arrow.Release);
    Mapped(service, group, "Input.Menu.Select", "Input.Menu.Select", "Input.Menu.SelectReleased");
    Mapped(service, group, "Input.Menu.Cancel", "Input.Menu.Cancel", "Input.Menu.CancelReleased");
    FixedMouseButton(group, kMouseLeft, true, "Input.LeftMousePressed");
    FixedMouseButton(group, kMouseLeft, false, "Input.LeftMouseReleased");
    FixedMouseButton(group, kMouseRight, true, "Input.RightMousePressed");
    FixedMouseButton(group, kMouseRight, false, "Input.RightMouseReleased");
    // The control that opens the panel during play sends the closing message here, so the same
    // binding opens the panel in one group and closes it in the other.
    Mapped(service, group, "Input.OpenPanelPressed", "Input.ClosePanelPressed", nullptr);
}

void BuildInGame(InputTranslationService* service, ControlGroup* group)
{
    // Left and right follow the saved option alone, while up and down can also be turned over by
    // the command-line switch.
    MouseMovement(group, DataFlag("Camera.InvertX"), InvertMouseY(false), "Camera.MouseMoved");
    Mapped(service, group, "Camera.MouseMiddle", "Camera.MouseMiddlePressed", "Camera.MouseMiddleReleased");
    // These controls bear the same name as the message they send, so the name is passed twice.
    // They act on the press and report no release.
    for (const char* name : {"Chat.ToggleConsole", "HUD.TogglePlayerNames", "Camera.ToggleDistance"})
        Mapped(service, group, name, name, nullptr);
    FixedKeyMapping(group, kKeyEscape, true, "App.Pause");
    static const char* const kFuseMessages[] = {"Input.Fuse1Pressed", "Input.Fuse2Pressed", "Input.Fuse3Pressed",
                                                "Input.Fuse4Pressed", "Input.Fuse5Pressed"};
    // Key codes 2 to 6 pair with fuse messages 1 to 5, which holds as long as the digit codes stay
    // consecutive.
    for (uint32_t n = 0; n < 5; ++n)
        FixedKeyMapping(group, kKeyOne + n, true, kFuseMessages[n]);
    Mapped(service, group, "Input.Fuse", "Input.FusePressed", "Input.FuseReleased");
    // A weapon whose bounce the player sets (the grenade) toggles it between low and high.
    FixedKeyMapping(group, kKeyV, true, "Input.BouncePressed");
    FixedKeyMapping(group, kKeyM, true, "Input.ToggleManualCamera");
    FunctionKeys(group);
    Mapped(service, group, "Camera.Local", "Camera.LocalPressed", "Camera.LocalReleased");
    CameraRotation(service, group);
    for (const char* name : {"Input.OpenPanelPressed", "Camera.ResetPressed", "Input.GribSelectPressed"})
        Mapped(service, group, name, name, nullptr);
    Mapped(service, group, "Camera.ZoomIn", "Camera.ZoomInPressed", "Camera.ZoomInReleased");
    Mapped(service, group, "Camera.ZoomOut", "Camera.ZoomOutPressed", "Camera.ZoomOutReleased");
    // Aiming keys fly the jet pack; movement keys move the camera (backward drives it forward).
    Mapped(service, group, "Input.AimUp", "Input.Jetpack.ForwardPressed", "Input.Jetpack.ForwardReleased");
    Mapped(service, group, "Input.AimDown", "Input.Jetpack.BackPressed", "Input.Jetpack.BackReleased");
    Mapped(service, group, "Input.TurnLeft", "Input.Jetpack.LeftPressed", "Input.Jetpack.LeftReleased");
    Mapped(service, group, "Input.TurnRight", "Input.Jetpack.RightPressed", "Input.Jetpack.RightReleased");
    Mapped(service, group, "Input.MoveBackward", "Camera.ForwardPressed", "Camera.ForwardReleased");
    Mapped(service, group, "Input.MoveForward", "Camera.BackPressed", "Camera.BackReleased");
    Mapped(service, group, "Input.MoveLeft", "Camera.LeftPressed", "Camera.LeftReleased");
    Mapped(service, group, "Input.MoveRight", "Camera.RightPressed", "Camera.RightReleased");
    // A second entry for controls that already have another message here or in another group:
    // pressing Input.MoveLeft, for instance, sends Camera.LeftPressed from the entries above and
    // Camera.Cancel from these. No release is sent for the cancel.
    for (const char* name : {"Input.Jump", "Input.MoveForward", "Input.MoveBackward", "Input.MoveLeft",
                             "Input.MoveRight", "Input.FirstPerson", "Input.BlimpView"})
        Mapped(service, group, name, "Camera.Cancel", nullptr);
    // The zoom messages above cover keys and buttons; a wheel binding was skipped there and is
    // served by this entry instead.
    if (ZoomOnWheel())
        group->Add("Camera.MouseZoom", kCMK_MouseWheel);
}

// Shared with first-person aiming, which calls this builder and adds to it, so a control added
// here appears in both groups.
void BuildGribAiming(InputTranslationService* service, ControlGroup* group)
{
    for (const char* name : {"Input.AimUp", "Input.AimDown", "Input.TurnLeft", "Input.TurnRight"})
        Control(service, group, name, "Pressed", "Released");
}

void BuildGribFirstPersonAiming(InputTranslationService* service, ControlGroup* group)
{
    // The horizontal direction is never turned over for first-person aiming; the vertical one
    // follows the first-person option and switch, separate from those of the camera.
    MouseMovement(group, false, InvertMouseY(true), "Input.AimMouse");
    BuildGribAiming(service, group);
    // The movement controls send the aiming messages as well, so in this group the player can aim
    // with either set: Input.MoveForward and Input.AimUp both lead to Input.AimUpPressed.
    Mapped(service, group, "Input.MoveForward", "Input.AimUpPressed", "Input.AimUpReleased");
    Mapped(service, group, "Input.MoveBackward", "Input.AimDownPressed", "Input.AimDownReleased");
    Mapped(service, group, "Input.MoveLeft", "Input.TurnLeftPressed", "Input.TurnLeftReleased");
    Mapped(service, group, "Input.MoveRight", "Input.TurnRightPressed", "Input.TurnRightReleased");
    Control(service, group, "Input.ZoomOut", "Pressed", "Released");
}

void BuildGribMoving(InputTranslationService* service, ControlGroup* group)
{
    for (const char* name : {"Input.MoveLeft", "Input.MoveRight", "Input.MoveForward", "Input.MoveBackward"})
        Control(service, group, name, "Pressed", "Released");
    // The jump control sends one of two message pairs, never both. A missing backflip binding, or
    // a first binding whose key is 0, selects the plain jump; any other key there selects the
    // backward jump. The choice is made at build time, so a changed binding takes effect when the
    // group is built again.
    const InputDetailsContainer* backflip = OptionBinding("FETXT.Control.Backflip");
    if (backflip != nullptr && backflip->m_Key != 0)
        Mapped(service, group, "Input.Jump", "Input.JumpBackPressed", "Input.JumpBackReleased");
    else
        Mapped(service, group, "Input.Jump", "Input.JumpPressed", "Input.JumpReleased");
}

// Rope messages end in "On" and "Off" instead of "Pressed" and "Released", so they are spelled out
// in full. Right swings forward and left swings backward.
void BuildGribRoping(InputTranslationService* service, ControlGroup* group)
{
    Mapped(service, group, "Input.MoveForward", "NinjaRope.Shorten.On", "NinjaRope.Shorten.Off");
    Mapped(service, group, "Input.MoveBackward", "NinjaRope.Lengthen.On", "NinjaRope.Lengthen.Off");
    Mapped(service, group, "Input.MoveRight", "NinjaRope.SwingForward.On", "NinjaRope.SwingForward.Off");
    Mapped(service, group, "Input.MoveLeft", "NinjaRope.SwingBackward.On", "NinjaRope.SwingBackward.Off");
}

void BuildUtilityGirder(InputTranslationService* service, ControlGroup* group)
{
    FixedKeyMapping(group, kKeyEscape, true, "App.Pause");
    MouseMovement(group, DataFlag("Camera.InvertX"), InvertMouseY(false), "Camera.MouseMoved");
    FunctionKeys(group);
    CameraRotation(service, group);
    Mapped(service, group, "Input.OpenPanelPressed", "Input.OpenPanelPressed", nullptr);
    Mapped(service, group, "Input.AimUp", "Fly.Pitch.Up.Pressed", nullptr);
    Mapped(service, group, "Input.MoveForward", "Girder.Move.Forward.Pressed", "Girder.Move.Forward.Released");
    Mapped(service, group, "Input.MoveBackward", "Girder.Move.Backward.Pressed", "Girder.Move.Backward.Released");
    Mapped(service, group, "Input.MoveLeft", "Girder.Move.Left.Pressed", "Girder.Move.Left.Released");
    Mapped(service, group, "Input.MoveRight", "Girder.Move.Right.Pressed", "Girder.Move.Right.Released");
    // The two view controls change the girder's height in this group; BuildCameraSelect sends
    // their ordinary messages.
    Mapped(service, group, "Input.FirstPerson", "Girder.Raise.Pressed", "Girder.Raise.Released");
    Mapped(service, group, "Input.BlimpView", "Girder.Lower.Pressed", "Girder.Lower.Released");
    // Placing and cancelling happen once on the press, so neither has a release message.
    Mapped(service, group, "Input.Fire", "Girder.Place", nullptr);
    Mapped(service, group, "Input.Fire.Second", "Girder.Cancel", nullptr);
}

// Control joins name and ending without a separator, so the dot must stay: "Fly.Roll.Left."
// becomes "Fly.Roll.Left.Pressed". The lookup compares whole names, and the dot is part of what it
// seeks.
void BuildFlying(InputTranslationService* service, ControlGroup* group)
{
    // The roll controls' names end in a dot.
    Control(service, group, "Fly.Roll.Left.", "Pressed", "Released");
    Control(service, group, "Fly.Roll.Right.", "Pressed", "Released");
    Mapped(service, group, "Input.MoveForward", "Fly.Pitch.Up.Pressed", "Fly.Pitch.Up.Released");
    Mapped(service, group, "Input.MoveBackward", "Fly.Pitch.Down.Pressed", "Fly.Pitch.Down.Released");
    Mapped(service, group, "Input.MoveLeft", "Fly.Yaw.Left.Pressed", "Fly.Yaw.Left.Released");
    Mapped(service, group, "Input.MoveRight", "Fly.Yaw.Right.Pressed", "Fly.Yaw.Right.Released");
}

void BuildCameraSelect(InputTranslationService* service, ControlGroup* group)
{
    Control(service, group, "Input.FirstPerson", "Pressed", "Released");
    Control(service, group, "Input.BlimpView", "Pressed", "Released");
}

void BuildFire(InputTranslationService* service, ControlGroup* group)
{
    Mapped(service, group, "Input.TauntPressed", "Input.TauntPressed", nullptr);
    Control(service, group, "Input.Fire", "Pressed", "Released");
}

void BuildUtilityFire(InputTranslationService* service, ControlGroup* group)
{
    // With a utility in use, the main fire control works the utility and the second one sends the
    // ordinary fire messages, which BuildFire ties to the main control.
    Mapped(service, group, "Input.Fire", "Input.FireUtilPressed", "Input.FireUtilReleased");
    Mapped(service, group, "Input.Fire.Second", "Input.FirePressed", "Input.FireReleased");
}

void BuildCrateChuteRelease(InputTranslationService* service, ControlGroup* group)
{
    Mapped(service, group, "Input.Fire", "Crate.LooseChute", nullptr);
}

// The spectators' first seventeen steps (both spectator groups).
void SpectatorSteps(InputTranslationService* service, ControlGroup* group)
{
    // Spectators get the mouse without inversion on either axis, whatever the saved options and
    // switches say.
    MouseMovement(group, false, false, "SpectateCam.MouseMoved");
    Mapped(service, group, "Camera.MouseMiddle", "SpectateCam.MouseMiddlePressed", "SpectateCam.MouseMiddleReleased");
    Mapped(service, group, "Chat.ToggleConsole", "Chat.ToggleConsole", nullptr);
    FixedKeyMapping(group, kKeyEscape, true, "App.Pause");
    Mapped(service, group, "HUD.TogglePlayerNames", "HUD.TogglePlayerNames", nullptr);
    FixedKeyMapping(group, kKeyM, true, "Input.ToggleManualCamera");
    // The controls are those of the in-game camera, but the messages carry the SpectateCam prefix,
    // so listeners for the player's camera messages are not addressed. Backward and forward are
    // crossed below as they are in BuildInGame.
    Mapped(service, group, "Camera.RotateLeft", "SpectateCam.RotateLeftPressed", "SpectateCam.RotateLeftReleased");
    Mapped(service, group, "Camera.RotateRight", "SpectateCam.RotateRightPressed", "SpectateCam.RotateRightReleased");
    Mapped(service, group, "Camera.RotateUp", "SpectateCam.RotateUpPressed", "SpectateCam.RotateUpReleased");
    Mapped(service, group, "Camera.RotateDown", "SpectateCam.RotateDownPressed", "SpectateCam.RotateDownReleased");
    Mapped(service, group, "Camera.ZoomIn", "SpectateCam.ZoomInPressed", "SpectateCam.ZoomInReleased");
    Mapped(service, group, "Camera.ZoomOut", "SpectateCam.ZoomOutPressed", "SpectateCam.ZoomOutReleased");
    Mapped(service, group, "Input.BlimpView", "SpectateCam.BlimpViewPressed", "SpectateCam.BlimpViewReleased");
    Mapped(service, group, "Input.MoveBackward", "SpectateCam.ForwardPressed", "SpectateCam.ForwardReleased");
    Mapped(service, group, "Input.MoveForward", "SpectateCam.BackPressed", "SpectateCam.BackReleased");
    Mapped(service, group, "Input.MoveLeft", "SpectateCam.LeftPressed", "SpectateCam.LeftReleased");
    Mapped(service, group, "Input.MoveRight", "SpectateCam.RightPressed", "SpectateCam.RightReleased");
}

// Adds to the shared steps what the network spectator does not get: camera reset, releasing a
// crate's parachute and the local camera.
void BuildSpectator(InputTranslationService* service, ControlGroup* group)
{
    SpectatorSteps(service, group);
    Mapped(service, group, "Camera.ResetPressed", "SpectateCam.ResetPressed", nullptr);
    Mapped(service, group, "Input.Fire", "Crate.LooseChute", nullptr);
    if (ZoomOnWheel())
        group->Add("SpectateCam.MouseZoom", kCMK_MouseWheel);
    Mapped(service, group, "Camera.Local", "SpectateCam.LocalPressed", "SpectateCam.LocalReleased");
}

void BuildNetworkSpectator(InputTranslationService* service, ControlGroup* group)
{
    SpectatorSteps(service, group);
    if (ZoomOnWheel())
        group->Add("SpectateCam.MouseZoom", kCMK_MouseWheel);
}

// Uses fixed inputs alone and never asks the service, so leaving the attract game does not depend
// on the player's mapping.
void BuildAttractMode(InputTranslationService*, ControlGroup* group)
{
    const char* quit = "FCS.QuitAttractMode";
    FixedKeyMapping(group, kKeySpace, true, quit);
    FixedKeyMapping(group, kKeyEscape, true, quit);
    FixedKeyMapping(group, kKeyEnter, true, quit);
    const AppData* app = GetAppData();
    // One pad button differs with the control box setting, 9 with the new one and 11 otherwise;
    // buttons 0 to 3 below are the same for both.
    FixedPadButton(group, app != nullptr && app->NewControlBox ? 9 : 11, quit);
    for (uint32_t button : {0u, 3u, 2u, 1u})
        FixedPadButton(group, button, quit);
    FixedMouseButton(group, kMouseLeft, true, quit);
}

// Holds just the key that toggles the manual camera, the same key and message as in BuildInGame,
// so pressing it again can leave that camera.
void BuildManualCam(InputTranslationService*, ControlGroup* group)
{
    FixedKeyMapping(group, kKeyM, true, "Input.ToggleManualCamera");
}

// The message differs from the Input.QuitMovie pair of the menu group, so a listener for one does
// not hear the other. Escape pauses here instead of skipping.
void BuildMovie(InputTranslationService*, ControlGroup* group)
{
    FixedKeyMapping(group, kKeySpace, true, "Input.QuitEFMV");
    FixedPadButton(group, 0, "Input.QuitEFMV");
    FixedPadButton(group, 2, "Input.QuitEFMV");
    FixedKeyMapping(group, kKeyEscape, true, "App.Pause");
}

using GroupBuilder = void (*)(InputTranslationService*, ControlGroup*);

// In the group table's order; ControllerRemoved and XboxSignIn have none.
const GroupBuilder kGroupBuilders[ControlGroupTable::kGroupCount] = {
    &BuildMenu,
    &BuildInGame,
    &BuildGribAiming,
    &BuildGribFirstPersonAiming,
    &BuildGribMoving,
    &BuildGribRoping,
    &BuildUtilityGirder,
    &BuildFlying,
    &BuildCameraSelect,
    &BuildFire,
    &BuildUtilityFire,
    &BuildCrateChuteRelease,
    &BuildSpectator,
    &BuildNetworkSpectator,
    &BuildAttractMode,
    nullptr,
    &BuildManualCam,
    &BuildMovie,
    nullptr,
};

} // namespace

// The index is checked before the table is read. A null argument, an index out of range or a group
// without a builder leaves the group untouched and reports nothing. The group is not emptied
// first: the builder adds to whatever it already holds.
void ZNBuildControlGroup(InputTranslationService* service, ControlGroup* group, uint32_t index)
{
    if (service == nullptr || group == nullptr || index >= ControlGroupTable::kGroupCount ||
        kGroupBuilders[index] == nullptr)
        return;
    kGroupBuilders[index](service, group);
}

// Works in three stages: declare the messages to the replay store, find the control in the mapping
// record, then add entries for its bindings. It fails with E_POINTER without a group, and with
// E_FAIL when no name is given, the record is unusable or the control is absent. The declarations
// come first so that a failed lookup does not skip them.
ZefResult InputTranslationService::AddControlMappings(ControlGroup* group, const char* press, const char* release,
                                                      const char* control)
{
    if (group == nullptr)
        return E_POINTER;
    // Bound here or not, another player may have bound the action to a key, a mouse button or a
    // pad: his machine sends it in the shape of that binding, and this one takes it in each.
    for (const char* message : {press, release}) {
        // A null message and an unknown one both end up as -1 and are passed over; without that
        // test the cast below would turn -1 into the id 65535.
        const int32_t id = message != nullptr ? ZNFindMessageId(message) : -1;
        if (id == -1)
            continue;
        for (ReplayMessageStoreService::Kind kind :
             {ReplayMessageStoreService::kPlain, ReplayMessageStoreService::kFloat,
              ReplayMessageStoreService::kTwoFloat})
            ReplayMessageStoreService::DeclareInput(uint16_t(id), kind);
    }
    std::string sought;
    if (control != nullptr) {
        sought = control;
    } else if (press != nullptr && release != nullptr && std::string(press).find("Pressed") != std::string::npos) {
        // Without a control name, the stem of the pair is used: "Input.JumpPressed" with a release
        // message gives "Input.Jump". The builders in this file pass a name, so this serves other
        // callers.
        sought = std::string(press).substr(0, std::string(press).find("Pressed"));
    } else if (press != nullptr) {
        // A press message without a release, or without "Pressed" in it, is sought whole:
        // "Camera.ResetPressed" alone stays as it is, matching a control of that very name.
        sought = press;
    } else if (release != nullptr) {
        sought = release;
    } else {
        return E_FAIL;
    }
    // The class is tested before the cast below, since the holder may be empty or hold a record of
    // another class.
    XContainer* record = m_MappingData ? m_MappingData->GetContainer() : nullptr;
    if (record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass))
        return E_FAIL;
    const auto* mapping = static_cast<const InputMappingDetails*>(record);
    const InputEventMappingContainer* found = nullptr;
    // Stops at the first control whose message text equals the sought name exactly, upper and
    // lower case included; a later one of the same name is not used.
    for (uint32_t c = 0; c < mapping->m_InputEventMappings.GetCount() && found == nullptr; ++c) {
        const InputEventMappingContainer* candidate = mapping->m_InputEventMappings[c];
        if (candidate != nullptr && sought == candidate->GetMessage().GetText())
            found = candidate;
    }
    if (found == nullptr)
        return E_FAIL;
    // A control may have several bindings, and each usable one gets an entry per message: a key
    // and a pad button with both messages make four entries.
    for (uint32_t b = 0; b < found->m_InputMappings.GetCount(); ++b) {
        const InputDetailsContainer* binding = found->m_InputMappings[b];
        if (binding == nullptr)
            continue;
        for (const char* message : {press, release}) {
            if (message == nullptr)
                continue;
            // Compares the pointers, not the texts, so press and release must be passed as
            // different strings; the same pointer for both would mark both entries as presses.
            const uint8_t trigger = message == press ? 1 : 0;
            const uint32_t key = binding->m_Key;
            switch (binding->m_Type) {
            case kIM_Keyboard: {
                ControlMapping& mapped = group->Add(message, kCMK_Key);
                mapped.Code = key;
                mapped.Trigger = trigger;
                break;
            }
            case kIM_MouseButton:
                // Wheel directions make no entry here; the builders add wheel zoom on their own
                // after asking ZoomOnWheel.
                if (key != kWheelUp && key != kWheelDown) {
                    ControlMapping& mapped = group->Add(message, kCMK_MouseButton);
                    mapped.Code = key;
                    mapped.Trigger = trigger;
                }
                break;
            case kIM_JoystickButton: {
                ControlMapping& mapped = group->Add(message, kCMK_JoystickButton);
                mapped.Code = key;
                mapped.DeviceMask = kPadMask;
                mapped.Trigger = trigger;
                break;
            }
            case kIM_JoystickAxis: {
                ControlMapping& mapped = group->Add(message, kCMK_JoystickAxis);
                mapped.Code = key;
                mapped.DeviceMask = kPadMask;
                mapped.Trigger = trigger;
                // Side 0 is the positive crossing; a non-zero group takes the outer threshold.
                const int32_t side = binding->m_JoystickAxis != 0 ? 1 : 0;
                // Relies on the order of the axis types: the value just below each of the two must
                // be its negative counterpart. With group 0 and a non-zero m_JoystickAxis the
                // result is kAMT_AboveDeadZone minus 1; with a non-zero group and side 0 it is
                // kAMT_AboveHalf itself. Reordering that enumeration breaks this sum.
                mapped.AxisType = (found->m_Group != 0 ? kAMT_AboveHalf : kAMT_AboveDeadZone) - side;
                break;
            }
            default:
                break;
            }
        }
    }
    // Success means the control was found, not that something was added: a control without
    // bindings, or bound to the wheel alone, ends here too.
    return S_OK;
}
