// The player's controls as a fresh user gets them ("InputMapping" of the default save, and
// "DefInputMapping", which the controller pages restore): one row per control in the order the
// controller pages count them, each with its keyboard or mouse binding and, for the match's main
// controls, a pad binding after it. The menus' own keys are fixed by the input translation, so the
// menu controls start on the pad only (a key there would send the menus' messages twice). The
// English texts name keys, mouse buttons and pad inputs, and caption the controller pages.
#include "tools/databanks/InputMappingValues.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "tools/databanks/DataBank.h"

#include <string>

namespace {

struct DefaultBindingRow
{
    InputMappingTypeEnum Type;
    uint32_t Key;
    uint32_t Side; // a pad axis: 0 the positive side, 1 the negative one
};

constexpr DefaultBindingRow kNoDefaultBinding = {kIM_LAST, 0, 0};

DefaultBindingRow DefaultKey(uint32_t code)
{
    return {kIM_Keyboard, code, 0};
}
DefaultBindingRow DefaultMouse(uint32_t button)
{
    return {kIM_MouseButton, button, 0};
}
DefaultBindingRow DefaultPadButton(uint32_t button)
{
    return {kIM_JoystickButton, button, 0};
}
DefaultBindingRow DefaultPadAxis(uint32_t axis, uint32_t side)
{
    return {kIM_JoystickAxis, axis, side};
}
DefaultBindingRow DefaultOption(InputMappingTypeEnum type, uint32_t value)
{
    return {type, value, 0};
}

// The keyboard's scan codes of the defaults.
enum : uint32_t
{
    kScanTab = 15,
    kScanQ = 16,
    kScanW = 17,
    kScanE = 18,
    kScanR = 19,
    kScanT = 20,
    kScanI = 23,
    kScanEnter = 28,
    kScanA = 30,
    kScanS = 31,
    kScanD = 32,
    kScanF = 33,
    kScanL = 38,
    kScanZ = 44,
    kScanX = 45,
    kScanC = 46,
    kScanB = 48,
    kScanN = 49,
    kScanSpace = 57,
    kScanPad8 = 72,
    kScanPad4 = 75,
    kScanPad6 = 77,
    kScanPad2 = 80,
    kScanF12 = 88,
    kScanUp = 200,
    kScanLeft = 203,
    kScanRight = 205,
    kScanDown = 208,
    kScanMinus = 12,
};

struct DefaultControlRow
{
    const char* Message;
    const char* Label;
    uint8_t Group; // the menus' controls are a group of their own (and take the pad's outer threshold)
    DefaultBindingRow First;
    DefaultBindingRow Pad;
    DefaultBindingRow Second = kNoDefaultBinding; // between the first and the pad's
};

// The controller pages count the controls by these places: page 1 holds 0-6 and 23, page 2 7-12,
// 36 and 38, page 3 13-18, 22 and 35, page 4 19, 20, 27 and 37, page 5 39-44, page 6 21 and 32-34;
// the rest are on no page.
const DefaultControlRow kDefaultControls[] = {
    {"Input.MoveForward", "FETXT.Control.Forwards", 0, DefaultKey(kScanW), DefaultPadAxis(1, 1)},
    {"Input.MoveBackward", "FETXT.Control.Backwards", 0, DefaultKey(kScanS), DefaultPadAxis(1, 0)},
    {"Input.MoveLeft", "FETXT.Control.Left", 0, DefaultKey(kScanA), DefaultPadAxis(0, 1)},
    {"Input.MoveRight", "FETXT.Control.Right", 0, DefaultKey(kScanD), DefaultPadAxis(0, 0)},
    {"Input.Jump", "FETXT.Control.Jump", 0, DefaultKey(kScanEnter), DefaultPadButton(1)},
    {"Fly.Roll.Left.", "FETXT.Control.RollLeft", 0, DefaultKey(kScanQ), DefaultPadButton(4)},
    {"Fly.Roll.Right.", "FETXT.Control.RollRight", 0, DefaultKey(kScanE), DefaultPadButton(5)},
    {"Input.AimUp", "FETXT.Control.AimUp", 0, DefaultKey(kScanUp), DefaultPadAxis(3, 1)},
    {"Input.AimDown", "FETXT.Control.AimDown", 0, DefaultKey(kScanDown), DefaultPadAxis(3, 0)},
    {"Input.TurnLeft", "FETXT.Control.AimLeft", 0, DefaultKey(kScanLeft), DefaultPadAxis(2, 1)},
    {"Input.TurnRight", "FETXT.Control.AimRight", 0, DefaultKey(kScanRight), DefaultPadAxis(2, 0)},
    {"Input.Fire", "FETXT.Control.Fire", 0, DefaultKey(kScanSpace), DefaultPadButton(0)},
    {"Input.Fire.Second", "FETXT.Control.Secondry", 0, DefaultKey(kScanX), DefaultPadButton(2)},
    {"Camera.RotateLeft", "FETXT.Control.LookLeft", 0, DefaultKey(kScanPad4), kNoDefaultBinding},
    {"Camera.RotateRight", "FETXT.Control.LookRight", 0, DefaultKey(kScanPad6), kNoDefaultBinding},
    {"Camera.RotateUp", "FETXT.Control.LookUp", 0, DefaultKey(kScanPad8), kNoDefaultBinding},
    {"Camera.RotateDown", "FETXT.Control.LookDown", 0, DefaultKey(kScanPad2), kNoDefaultBinding},
    {"Camera.ZoomIn", "FETXT.Control.ZoomIn", 0, DefaultMouse(9), kNoDefaultBinding},
    {"Camera.ZoomOut", "FETXT.Control.ZoomOut", 0, DefaultMouse(10), kNoDefaultBinding},
    {"Input.FirstPerson", "FETXT.Control.1stPerson", 0, DefaultKey(kScanF), DefaultPadButton(6)},
    {"Input.BlimpView", "FETXT.Control.Blimp", 0, DefaultKey(kScanB), DefaultPadButton(7)},
    {"", "FETXT.Control.Sensitivity", 0, DefaultOption(kIM_MouseSensitivity, 50), kNoDefaultBinding},
    {"Camera.Local", "FETXT.Control.LocalCam", 0, DefaultKey(kScanL), kNoDefaultBinding},
    {"", "FETXT.Control.Backflip", 0, DefaultOption(kIM_BackFlip, 0), kNoDefaultBinding},
    {"", "FETXT.Control.Vibration", 0, DefaultOption(kIM_Vibration, 1), kNoDefaultBinding},
    {"HUD.TogglePlayerNames", "FETXT.Control.Names", 0, DefaultKey(kScanN), kNoDefaultBinding},
    {"Camera.ToggleDistance", "FETXT.Control.Distance", 0, DefaultKey(kScanZ), kNoDefaultBinding},
    // The weapon panel opens from the keyboard as from the mouse; the key is the one the
    // controller page shows and changes.
    {"Input.OpenPanelPressed", "FETXT.Control.Inventory", 0, DefaultKey(kScanI), DefaultPadButton(3), DefaultMouse(2)},
    {"Chat.ToggleConsole", "FETXT.Control.ToggleChat", 0, DefaultKey(kScanF12), kNoDefaultBinding},
    {"Camera.MouseMiddle", "FETXT.Control.BlimpPan", 0, DefaultMouse(1), kNoDefaultBinding},
    // The first-person view's zoom, which has no page of its own.
    {"Input.ZoomOut", "", 0, DefaultKey(kScanMinus), kNoDefaultBinding},
    // A free place, so that the pages' places after it stay where the pages count them.
    {"", "", 0, kNoDefaultBinding, kNoDefaultBinding},
    {"", "FETXT.Control.InvertX", 0, DefaultOption(kIM_InvertX, 0), kNoDefaultBinding},
    {"", "FETXT.Control.InvertY", 0, DefaultOption(kIM_InvertY, 0), kNoDefaultBinding},
    {"", "FETXT.Control.InvertYFP", 0, DefaultOption(kIM_InvertYFP, 0), kNoDefaultBinding},
    {"Camera.ResetPressed", "FETXT.Control.CenterGrib", 0, DefaultKey(kScanC), kNoDefaultBinding},
    {"Input.Fuse", "FETXT.Control.Fuse", 0, DefaultKey(kScanR), kNoDefaultBinding},
    {"Input.GribSelectPressed", "FETXT.Control.GribSelect", 0, DefaultKey(kScanTab), kNoDefaultBinding},
    {"Input.TauntPressed", "FETXT.Control.Taunt", 0, DefaultKey(kScanT), kNoDefaultBinding},
    {"Input.Menu.Up", "FETXT.Control.MenuUp", 1, DefaultPadAxis(1, 1), kNoDefaultBinding},
    {"Input.Menu.Down", "FETXT.Control.MenuDown", 1, DefaultPadAxis(1, 0), kNoDefaultBinding},
    {"Input.Menu.Left", "FETXT.Control.MenuLeft", 1, DefaultPadAxis(0, 1), kNoDefaultBinding},
    {"Input.Menu.Right", "FETXT.Control.MenuRight", 1, DefaultPadAxis(0, 0), kNoDefaultBinding},
    {"Input.Menu.Select", "FETXT.Control.MenuSelect", 1, DefaultPadButton(0), kNoDefaultBinding},
    {"Input.Menu.Cancel", "FETXT.Control.MenuCancel", 1, DefaultPadButton(1), kNoDefaultBinding},
};
static_assert(sizeof kDefaultControls / sizeof kDefaultControls[0] == kDefaultControlCount);

void AppendDefaultBinding(InputEventMappingContainer* control, const DefaultBindingRow& row)
{
    ZefPtr<InputDetailsContainer> binding(
        static_cast<InputDetailsContainer*>(InputDetailsContainer::sClass.CreateInstance()));
    binding->m_Type = row.Type;
    binding->m_Key = row.Key;
    binding->m_JoystickAxis = row.Side;
    (void)control->m_InputMappings.Append(binding.Get()); // a fresh list always takes one
}

// Names of the keys that type no character (the others are named by the player's layout).
const struct
{
    uint32_t Code;
    const char* Name;
} kDefaultKeyNames[] = {
    {1, "Escape"},       {14, "Backspace"},   {15, "Tab"},
    {28, "Enter"},       {29, "Left Ctrl"},   {42, "Left Shift"},
    {54, "Right Shift"}, {55, "Keypad *"},    {56, "Left Alt"},
    {57, "Space"},       {58, "Caps Lock"},   {59, "F1"},
    {60, "F2"},          {61, "F3"},          {62, "F4"},
    {63, "F5"},          {64, "F6"},          {65, "F7"},
    {66, "F8"},          {67, "F9"},          {68, "F10"},
    {69, "Num Lock"},    {70, "Scroll Lock"}, {71, "Keypad 7"},
    {72, "Keypad 8"},    {73, "Keypad 9"},    {74, "Keypad -"},
    {75, "Keypad 4"},    {76, "Keypad 5"},    {77, "Keypad 6"},
    {78, "Keypad +"},    {79, "Keypad 1"},    {80, "Keypad 2"},
    {81, "Keypad 3"},    {82, "Keypad 0"},    {83, "Keypad ."},
    {87, "F11"},         {88, "F12"},         {156, "Keypad Enter"},
    {157, "Right Ctrl"}, {181, "Keypad /"},   {184, "Right Alt"},
    {197, "Pause"},      {199, "Home"},       {200, "Up"},
    {201, "Page Up"},    {203, "Left"},       {205, "Right"},
    {207, "End"},        {208, "Down"},       {209, "Page Down"},
    {210, "Insert"},     {211, "Delete"},
};

// The controller pages' captions of the controls, by their capture request.
const struct
{
    const char* Request;
    const char* Caption;
} kDefaultControlCaptions[] = {
    {"Up", "Forwards"},
    {"Down", "Backwards"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Jump", "Jump"},
    {"RollLeft", "Roll left"},
    {"RollRight", "Roll right"},
    {"AimUp", "Aim up"},
    {"AimDown", "Aim down"},
    {"AimLeft", "Aim left"},
    {"AimRight", "Aim right"},
    {"Fire", "Fire"},
    {"Fire2", "Second fire"},
    {"LookLeft", "Look left"},
    {"LookRight", "Look right"},
    {"LookUp", "Look up"},
    {"LookDown", "Look down"},
    {"ZoomIn", "Zoom in"},
    {"ZoomOut", "Zoom out"},
    {"1stPerson", "First person"},
    {"Blimp", "Blimp view"},
    {"Inventory", "Weapons"},
    {"Fuse", "Fuse"},
    {"LocalCam", "Local camera"},
    {"Taunt", "Taunt"},
    {"CenterGrib", "Centre Grib"},
    {"GribSelect", "Next Grib"},
    {"Sensitivity", "Mouse sensitivity"},
    {"InvertX", "Invert X"},
    {"InvertY", "Invert Y"},
    {"InvertYFP", "Invert Y (first person)"},
    {"Backflip", "Jump direction"},
    {"MenuUp", "Menu up"},
    {"MenuDown", "Menu down"},
    {"MenuLeft", "Menu left"},
    {"MenuRight", "Menu right"},
    {"MenuSelect", "Menu select"},
    {"MenuCancel", "Menu back"},
};

} // namespace

void FillPlayerInputMapping(InputMappingDetails* mapping)
{
    for (const DefaultControlRow& row : kDefaultControls) {
        ZefPtr<InputEventMappingContainer> control(
            static_cast<InputEventMappingContainer*>(InputEventMappingContainer::sClass.CreateInstance()));
        control->m_Message = row.Message;
        control->m_FEResourceID = row.Label;
        control->m_Group = row.Group;
        if (row.First.Type != kIM_LAST)
            AppendDefaultBinding(control.Get(), row.First);
        if (row.Second.Type != kIM_LAST)
            AppendDefaultBinding(control.Get(), row.Second);
        if (row.Pad.Type != kIM_LAST)
            AppendDefaultBinding(control.Get(), row.Pad);
        (void)mapping->m_InputEventMappings.Append(control.Get()); // likewise
    }
}

void FillControlTexts(Bank& bank)
{
    // The controls' binding names, written when the bindings are published.
    for (const DefaultControlRow& row : kDefaultControls)
        if (row.Label[0] != '\0')
            bank.Add(row.Label, "");
    for (const char* name :
         {"Button.Movement", "Button.Camera", "Button.Aim", "FETXT.Control.FuseUp", "FETXT.Control.Ninja.Lengthen",
          "FETXT.Control.Ninja.Shorten", "FETXT.Control.Ninja.Forwards", "FETXT.Control.Ninja.Backwards"})
        bank.Add(name, "");
    for (const auto& row : kDefaultKeyNames)
        bank.Add("FETXT.KeyName" + std::to_string(row.Code), row.Name);
    bank.Add("FETXT.MouseButton0", "Left mouse button");
    bank.Add("FETXT.MouseButton1", "Middle mouse button");
    bank.Add("FETXT.MouseButton2", "Right mouse button");
    bank.Add("FETXT.MouseButton9", "Mouse wheel up");
    bank.Add("FETXT.MouseButton10", "Mouse wheel down");
    bank.Add("FETXT.MouseButton", "Mouse button ");
    bank.Add("FETXT.Mouse", "Mouse");
    bank.Add("FETXT.JoyButton", "Pad button");
    bank.Add("FETXT.JoyPov", "Pad hat");
    static const char* const kDefaultPadAxes[] = {"Left stick X", "Left stick Y", "Right stick X", "Right stick Y",
                                                  "Pad axis 5",   "Pad axis 6",   "Pad axis 7",    "Pad axis 8"};
    for (uint32_t axis = 0; axis < 8; ++axis)
        bank.Add("FETXT.JoyAxis" + std::to_string(axis), kDefaultPadAxes[axis]);
    bank.Add("FETXT.UndefinedKey", "Unbound");
}

void FillControlCaptions(Bank& bank)
{
    bank.Add("FETXT.MainMenu.Controls", "Controls");
    bank.Add("FETXT.Controls.Title", "Controls");
    bank.Add("FETXT.Controls.PreviousPage", "Previous page");
    bank.Add("FETXT.Controls.NextPage", "Next page");
    bank.Add("FETXT.Controls.Defaults", "Defaults");
    bank.Add("FETXT.Controls.Accept", "Accept");

    for (const auto& row : kDefaultControlCaptions)
        bank.Add(std::string("FETXT.ControlCaption.") + row.Request, row.Caption);
}
