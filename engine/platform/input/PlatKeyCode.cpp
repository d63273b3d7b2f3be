/*
 * Translates between SDL scancodes and the engine's key codes, and gives each key code an English
 * name and the character it types. One hand-written list of rows is the single source: it is
 * folded at compile time into three lookup tables, one indexed by scancode and two by key code, so
 * the public lookups are a range check and an array read. The character lookup builds on the
 * key-to-scancode one, then asks SDL's current layout, or a built-in US layout when SDL has no
 * answer. Nothing here changes at run time, and zero or null stands for "none" throughout.
 */
#include "engine/platform/input/PlatKeyCode.h"

#include "engine/platform/process/PlatSdlLibrary.h"

#include <array>

namespace {

// One pairing of a physical key with an engine code. Several rows may share a key code, and their
// order then matters, but a scancode should appear once: a second row for it would replace the
// first in the scancode table.
struct KeyRow
{
    SDL_Scancode scancode;
    // Must be below PlatKey::Count, because it indexes the tables, and not NoKey, because a stored
    // 0 reads as "no key".
    uint32_t key;
    const char* name;
};

// SDL scancodes are positional (USB usage ids), as the engine's codes are, so a key keeps
// its code whatever the keyboard layout. Where two scancodes give one code, the first row
// is the one PlatScancodeFromKey answers.
constexpr KeyRow kKeyRows[] = {
    {SDL_SCANCODE_ESCAPE, PlatKey::Escape, "Escape"},
    {SDL_SCANCODE_1, PlatKey::Digit1, "1"},
    {SDL_SCANCODE_2, PlatKey::Digit2, "2"},
    {SDL_SCANCODE_3, PlatKey::Digit3, "3"},
    {SDL_SCANCODE_4, PlatKey::Digit4, "4"},
    {SDL_SCANCODE_5, PlatKey::Digit5, "5"},
    {SDL_SCANCODE_6, PlatKey::Digit6, "6"},
    {SDL_SCANCODE_7, PlatKey::Digit7, "7"},
    {SDL_SCANCODE_8, PlatKey::Digit8, "8"},
    {SDL_SCANCODE_9, PlatKey::Digit9, "9"},
    {SDL_SCANCODE_0, PlatKey::Digit0, "0"},
    {SDL_SCANCODE_MINUS, PlatKey::Minus, "Minus"},
    {SDL_SCANCODE_EQUALS, PlatKey::Equals, "Equals"},
    {SDL_SCANCODE_BACKSPACE, PlatKey::Backspace, "Backspace"},
    {SDL_SCANCODE_TAB, PlatKey::Tab, "Tab"},
    {SDL_SCANCODE_Q, PlatKey::Q, "Q"},
    {SDL_SCANCODE_W, PlatKey::W, "W"},
    {SDL_SCANCODE_E, PlatKey::E, "E"},
    {SDL_SCANCODE_R, PlatKey::R, "R"},
    {SDL_SCANCODE_T, PlatKey::T, "T"},
    {SDL_SCANCODE_Y, PlatKey::Y, "Y"},
    {SDL_SCANCODE_U, PlatKey::U, "U"},
    {SDL_SCANCODE_I, PlatKey::I, "I"},
    {SDL_SCANCODE_O, PlatKey::O, "O"},
    {SDL_SCANCODE_P, PlatKey::P, "P"},
    {SDL_SCANCODE_LEFTBRACKET, PlatKey::LeftBracket, "Left Bracket"},
    {SDL_SCANCODE_RIGHTBRACKET, PlatKey::RightBracket, "Right Bracket"},
    {SDL_SCANCODE_RETURN, PlatKey::Return, "Return"},
    {SDL_SCANCODE_LCTRL, PlatKey::LeftControl, "Left Ctrl"},
    {SDL_SCANCODE_A, PlatKey::A, "A"},
    {SDL_SCANCODE_S, PlatKey::S, "S"},
    {SDL_SCANCODE_D, PlatKey::D, "D"},
    {SDL_SCANCODE_F, PlatKey::F, "F"},
    {SDL_SCANCODE_G, PlatKey::G, "G"},
    {SDL_SCANCODE_H, PlatKey::H, "H"},
    {SDL_SCANCODE_J, PlatKey::J, "J"},
    {SDL_SCANCODE_K, PlatKey::K, "K"},
    {SDL_SCANCODE_L, PlatKey::L, "L"},
    {SDL_SCANCODE_SEMICOLON, PlatKey::Semicolon, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, PlatKey::Apostrophe, "Apostrophe"},
    {SDL_SCANCODE_GRAVE, PlatKey::Grave, "Grave"},
    {SDL_SCANCODE_LSHIFT, PlatKey::LeftShift, "Left Shift"},
    {SDL_SCANCODE_BACKSLASH, PlatKey::Backslash, "Backslash"},
    // The key left of Return on ISO keyboards sits where Backslash does on ANSI ones.
    {SDL_SCANCODE_NONUSHASH, PlatKey::Backslash, "Backslash"},
    {SDL_SCANCODE_Z, PlatKey::Z, "Z"},
    {SDL_SCANCODE_X, PlatKey::X, "X"},
    {SDL_SCANCODE_C, PlatKey::C, "C"},
    {SDL_SCANCODE_V, PlatKey::V, "V"},
    {SDL_SCANCODE_B, PlatKey::B, "B"},
    {SDL_SCANCODE_N, PlatKey::N, "N"},
    {SDL_SCANCODE_M, PlatKey::M, "M"},
    {SDL_SCANCODE_COMMA, PlatKey::Comma, "Comma"},
    {SDL_SCANCODE_PERIOD, PlatKey::Period, "Period"},
    {SDL_SCANCODE_SLASH, PlatKey::Slash, "Slash"},
    {SDL_SCANCODE_RSHIFT, PlatKey::RightShift, "Right Shift"},
    {SDL_SCANCODE_KP_MULTIPLY, PlatKey::KeypadMultiply, "Keypad *"},
    {SDL_SCANCODE_LALT, PlatKey::LeftAlt, "Left Alt"},
    {SDL_SCANCODE_SPACE, PlatKey::Space, "Space"},
    {SDL_SCANCODE_CAPSLOCK, PlatKey::CapsLock, "Caps Lock"},
    {SDL_SCANCODE_F1, PlatKey::F1, "F1"},
    {SDL_SCANCODE_F2, PlatKey::F2, "F2"},
    {SDL_SCANCODE_F3, PlatKey::F3, "F3"},
    {SDL_SCANCODE_F4, PlatKey::F4, "F4"},
    {SDL_SCANCODE_F5, PlatKey::F5, "F5"},
    {SDL_SCANCODE_F6, PlatKey::F6, "F6"},
    {SDL_SCANCODE_F7, PlatKey::F7, "F7"},
    {SDL_SCANCODE_F8, PlatKey::F8, "F8"},
    {SDL_SCANCODE_F9, PlatKey::F9, "F9"},
    {SDL_SCANCODE_F10, PlatKey::F10, "F10"},
    {SDL_SCANCODE_NUMLOCKCLEAR, PlatKey::NumLock, "Num Lock"},
    {SDL_SCANCODE_SCROLLLOCK, PlatKey::ScrollLock, "Scroll Lock"},
    {SDL_SCANCODE_KP_7, PlatKey::Keypad7, "Keypad 7"},
    {SDL_SCANCODE_KP_8, PlatKey::Keypad8, "Keypad 8"},
    {SDL_SCANCODE_KP_9, PlatKey::Keypad9, "Keypad 9"},
    {SDL_SCANCODE_KP_MINUS, PlatKey::KeypadMinus, "Keypad -"},
    {SDL_SCANCODE_KP_4, PlatKey::Keypad4, "Keypad 4"},
    {SDL_SCANCODE_KP_5, PlatKey::Keypad5, "Keypad 5"},
    {SDL_SCANCODE_KP_6, PlatKey::Keypad6, "Keypad 6"},
    {SDL_SCANCODE_KP_PLUS, PlatKey::KeypadPlus, "Keypad +"},
    {SDL_SCANCODE_KP_1, PlatKey::Keypad1, "Keypad 1"},
    {SDL_SCANCODE_KP_2, PlatKey::Keypad2, "Keypad 2"},
    {SDL_SCANCODE_KP_3, PlatKey::Keypad3, "Keypad 3"},
    {SDL_SCANCODE_KP_0, PlatKey::Keypad0, "Keypad 0"},
    {SDL_SCANCODE_KP_PERIOD, PlatKey::KeypadPeriod, "Keypad ."},
    {SDL_SCANCODE_NONUSBACKSLASH, PlatKey::NonUsBackslash, "ISO Backslash"},
    {SDL_SCANCODE_F11, PlatKey::F11, "F11"},
    {SDL_SCANCODE_F12, PlatKey::F12, "F12"},
    {SDL_SCANCODE_F13, PlatKey::F13, "F13"},
    {SDL_SCANCODE_F14, PlatKey::F14, "F14"},
    {SDL_SCANCODE_F15, PlatKey::F15, "F15"},
    {SDL_SCANCODE_INTERNATIONAL2, PlatKey::Kana, "Kana"},
    {SDL_SCANCODE_INTERNATIONAL1, PlatKey::Ro, "Ro"},
    {SDL_SCANCODE_INTERNATIONAL4, PlatKey::Convert, "Convert"},
    {SDL_SCANCODE_INTERNATIONAL5, PlatKey::NoConvert, "No Convert"},
    {SDL_SCANCODE_INTERNATIONAL3, PlatKey::Yen, "Yen"},
    {SDL_SCANCODE_KP_EQUALS, PlatKey::KeypadEquals, "Keypad ="},
    {SDL_SCANCODE_AUDIOPREV, PlatKey::PreviousTrack, "Previous Track"},
    {SDL_SCANCODE_AUDIONEXT, PlatKey::NextTrack, "Next Track"},
    {SDL_SCANCODE_KP_ENTER, PlatKey::KeypadEnter, "Keypad Enter"},
    {SDL_SCANCODE_RCTRL, PlatKey::RightControl, "Right Ctrl"},
    {SDL_SCANCODE_MUTE, PlatKey::Mute, "Mute"},
    {SDL_SCANCODE_AUDIOMUTE, PlatKey::Mute, "Mute"},
    {SDL_SCANCODE_CALCULATOR, PlatKey::Calculator, "Calculator"},
    {SDL_SCANCODE_AUDIOPLAY, PlatKey::PlayPause, "Play/Pause"},
    {SDL_SCANCODE_AUDIOSTOP, PlatKey::MediaStop, "Media Stop"},
    {SDL_SCANCODE_VOLUMEDOWN, PlatKey::VolumeDown, "Volume Down"},
    {SDL_SCANCODE_VOLUMEUP, PlatKey::VolumeUp, "Volume Up"},
    {SDL_SCANCODE_AC_HOME, PlatKey::WebHome, "Web Home"},
    {SDL_SCANCODE_KP_COMMA, PlatKey::KeypadComma, "Keypad ,"},
    {SDL_SCANCODE_KP_DIVIDE, PlatKey::KeypadDivide, "Keypad /"},
    {SDL_SCANCODE_PRINTSCREEN, PlatKey::PrintScreen, "Print Screen"},
    {SDL_SCANCODE_SYSREQ, PlatKey::PrintScreen, "Print Screen"},
    {SDL_SCANCODE_RALT, PlatKey::RightAlt, "Right Alt"},
    {SDL_SCANCODE_PAUSE, PlatKey::Pause, "Pause"},
    {SDL_SCANCODE_HOME, PlatKey::Home, "Home"},
    {SDL_SCANCODE_UP, PlatKey::Up, "Up"},
    {SDL_SCANCODE_PAGEUP, PlatKey::PageUp, "Page Up"},
    {SDL_SCANCODE_LEFT, PlatKey::Left, "Left"},
    {SDL_SCANCODE_RIGHT, PlatKey::Right, "Right"},
    {SDL_SCANCODE_END, PlatKey::End, "End"},
    {SDL_SCANCODE_DOWN, PlatKey::Down, "Down"},
    {SDL_SCANCODE_PAGEDOWN, PlatKey::PageDown, "Page Down"},
    {SDL_SCANCODE_INSERT, PlatKey::Insert, "Insert"},
    {SDL_SCANCODE_DELETE, PlatKey::Delete, "Delete"},
    {SDL_SCANCODE_LGUI, PlatKey::LeftWindows, "Left Windows"},
    {SDL_SCANCODE_RGUI, PlatKey::RightWindows, "Right Windows"},
    {SDL_SCANCODE_APPLICATION, PlatKey::Menu, "Menu"},
    {SDL_SCANCODE_POWER, PlatKey::Power, "Power"},
    {SDL_SCANCODE_SLEEP, PlatKey::Sleep, "Sleep"},
    {SDL_SCANCODE_AC_SEARCH, PlatKey::WebSearch, "Web Search"},
    {SDL_SCANCODE_AC_BOOKMARKS, PlatKey::WebFavourites, "Web Favourites"},
    {SDL_SCANCODE_AC_REFRESH, PlatKey::WebRefresh, "Web Refresh"},
    {SDL_SCANCODE_AC_STOP, PlatKey::WebStop, "Web Stop"},
    {SDL_SCANCODE_AC_FORWARD, PlatKey::WebForward, "Web Forward"},
    {SDL_SCANCODE_AC_BACK, PlatKey::WebBack, "Web Back"},
    {SDL_SCANCODE_COMPUTER, PlatKey::MyComputer, "My Computer"},
    {SDL_SCANCODE_MAIL, PlatKey::Mail, "Mail"},
    {SDL_SCANCODE_MEDIASELECT, PlatKey::MediaSelect, "Media Select"},
};

// The lookup form of kKeyRows. The empty initialisers matter: any slot no row fills stays 0 or
// nullptr, which the lookups hand back directly as NoKey, SDL_SCANCODE_UNKNOWN or no name.
struct KeyTables
{
    // A byte is enough because key codes stay below 256.
    std::array<uint8_t, SDL_NUM_SCANCODES> keyOfScancode{};
    // Needs 16 bits, since some scancodes lie above 255, SDL_SCANCODE_AUDIOMUTE (262) for one.
    std::array<uint16_t, PlatKey::Count> scancodeOfKey{};
    std::array<const char*, PlatKey::Count> nameOfKey{};
};

// Walks the rows once in order, filling both directions together. Backslash shows the result:
// SDL_SCANCODE_BACKSLASH (49) and SDL_SCANCODE_NONUSHASH (50) both map to 0x2B, while 0x2B maps
// back only to 49, whose row comes first.
constexpr KeyTables BuildTables()
{
    KeyTables t{};
    for (const KeyRow& row : kKeyRows) {
        t.keyOfScancode[row.scancode] = uint8_t(row.key);
        // Zero marks a slot still free, which works because no row uses SDL_SCANCODE_UNKNOWN (0).
        // Without this test the last row would win instead of the first.
        if (t.scancodeOfKey[row.key] == 0)
            t.scancodeOfKey[row.key] = uint16_t(row.scancode);
        if (t.nameOfKey[row.key] == nullptr)
            t.nameOfKey[row.key] = row.name;
    }
    return t;
}

// Being constexpr, the tables are ready before any code runs, and a row whose scancode or key code
// falls outside its array stops the build instead of writing out of bounds.
constexpr KeyTables kTables = BuildTables();

// Guards the narrowing to uint16_t in BuildTables: every scancode below SDL_NUM_SCANCODES must
// fit.
static_assert(SDL_NUM_SCANCODES <= 0xFFFF);

// The unshifted character a US keyboard gives a scancode, letters in lower case as SDL's own key
// codes have them. Keys not listed, keypad and ISO extra keys included, give SDLK_UNKNOWN.
SDL_Keycode UsLayoutCharacter(SDL_Scancode scancode)
{
    // SDL numbers the letters consecutively, so the offset from A carries over: SDL_SCANCODE_C is
    // 2 past A and gives 'a' + 2, which is 'c'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return SDL_Keycode('a' + (scancode - SDL_SCANCODE_A));
    // Stops at 9 because SDL places the 0 key after 9, not before 1; the same sum would turn it
    // into ':' so it has its own case below.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return SDL_Keycode('1' + (scancode - SDL_SCANCODE_1));
    switch (scancode) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_SPACE:
        return ' ';
    case SDL_SCANCODE_MINUS:
        return '-';
    case SDL_SCANCODE_EQUALS:
        return '=';
    case SDL_SCANCODE_LEFTBRACKET:
        return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
        return ']';
    case SDL_SCANCODE_BACKSLASH:
        return '\\';
    case SDL_SCANCODE_SEMICOLON:
        return ';';
    case SDL_SCANCODE_APOSTROPHE:
        return '\'';
    case SDL_SCANCODE_GRAVE:
        return '`';
    case SDL_SCANCODE_COMMA:
        return ',';
    case SDL_SCANCODE_PERIOD:
        return '.';
    case SDL_SCANCODE_SLASH:
        return '/';
    default:
        return SDLK_UNKNOWN;
    }
}
} // namespace

uint32_t PlatKeyFromScancode(int scancode)
{
    // The test is made on the signed value, before the cast to size_t would turn a negative number
    // into a huge index.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return PlatKey::NoKey;
    return kTables.keyOfScancode[size_t(scancode)];
}

int PlatScancodeFromKey(uint32_t key)
{
    // The key is unsigned, so one upper bound covers every bad value. NoKey passes and reads slot
    // 0, which no row fills, so it gives SDL_SCANCODE_UNKNOWN too.
    if (key >= PlatKey::Count)
        return SDL_SCANCODE_UNKNOWN;
    return kTables.scancodeOfKey[key];
}

const char* PlatKeyName(uint32_t key)
{
    if (key >= PlatKey::Count)
        return nullptr;
    // Points at a string literal from the rows, so it stays valid for the whole run and the caller
    // must not free it. Codes without a row, such as 0x54, give nullptr.
    return kTables.nameOfKey[key];
}

uint32_t PlatKeyCharacter(uint32_t key)
{
    // For a code shared by several scancodes, the layout is asked about the first row's key only.
    const int scancode = PlatScancodeFromKey(key);
    // Ends the search for NoKey, unassigned codes and codes out of range alike, so the steps below
    // have a real scancode.
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return 0;
    // Before the video subsystem fills SDL's keymap every key reads as unknown: the US layout
    // answers then (without opening SDL in a program that shows nothing).
    SDL_Keycode code =
        PlatSdlWasInit(SDL_INIT_VIDEO) != 0 ? PlatSdl().GetKeyFromScancode(SDL_Scancode(scancode)) : SDLK_UNKNOWN;
    // Also reached with video running, when SDL's keymap has no entry for the key.
    if (code == SDLK_UNKNOWN)
        code = UsLayoutCharacter(SDL_Scancode(scancode));
    // Keys without a character carry the scancode mask; control characters type nothing shown.
    if (code <= 0 || (code & SDLK_SCANCODE_MASK) != 0 || code < 0x20 || code == 0x7F || code > 0x10FFFF)
        return 0;
    // What is left is a printable code point. With video running, Return (13) and Delete (0x7F)
    // were turned away above as control characters, and F1 by its scancode mask.
    return uint32_t(code);
}
