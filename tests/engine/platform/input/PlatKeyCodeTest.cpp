/*
 * Checks the mapping between SDL scancodes and the engine's key codes, along with key names and
 * the characters keys type. A table of literal codes pins chosen keys in both directions, and a
 * sweep over the whole code range then checks that names and scancodes agree for the rest. Several
 * scancodes may share one key, so a round trip is guaranteed only when it starts from a key. The
 * tests call free functions and share no state, so their order doesn't matter.
 */
#include "engine/platform/input/PlatKeyCode.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {
struct KeyCase
{
    const char* label;
    int scancode;
    uint32_t key;
};

// Numbers written out: these are the codes the game's data stores, so they must not move.
const KeyCase kKeyCases[] = {
    {"Escape", SDL_SCANCODE_ESCAPE, 1},
    {"Digit1", SDL_SCANCODE_1, 2},
    {"Digit5", SDL_SCANCODE_5, 6},
    {"Digit0", SDL_SCANCODE_0, 11},
    {"Return", SDL_SCANCODE_RETURN, 28},
    {"A", SDL_SCANCODE_A, 30},
    {"M", SDL_SCANCODE_M, 50},
    {"Q", SDL_SCANCODE_Q, 16},
    {"Z", SDL_SCANCODE_Z, 44},
    {"Space", SDL_SCANCODE_SPACE, 57},
    {"LeftShift", SDL_SCANCODE_LSHIFT, 42},
    {"RightShift", SDL_SCANCODE_RSHIFT, 54},
    {"LeftControl", SDL_SCANCODE_LCTRL, 29},
    {"RightControl", SDL_SCANCODE_RCTRL, 157},
    {"RightAlt", SDL_SCANCODE_RALT, 184},
    {"F1", SDL_SCANCODE_F1, 59},
    {"F10", SDL_SCANCODE_F10, 68},
    {"F11", SDL_SCANCODE_F11, 87},
    {"Keypad7", SDL_SCANCODE_KP_7, 71},
    {"KeypadMinus", SDL_SCANCODE_KP_MINUS, 74},
    {"Keypad0", SDL_SCANCODE_KP_0, 82},
    {"KeypadPeriod", SDL_SCANCODE_KP_PERIOD, 83},
    {"KeypadEnter", SDL_SCANCODE_KP_ENTER, 156},
    {"KeypadDivide", SDL_SCANCODE_KP_DIVIDE, 181},
    {"KeypadMultiply", SDL_SCANCODE_KP_MULTIPLY, 55},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN, 183},
    {"Pause", SDL_SCANCODE_PAUSE, 197},
    {"Home", SDL_SCANCODE_HOME, 199},
    {"Up", SDL_SCANCODE_UP, 200},
    {"PageUp", SDL_SCANCODE_PAGEUP, 201},
    {"Left", SDL_SCANCODE_LEFT, 203},
    {"Right", SDL_SCANCODE_RIGHT, 205},
    {"End", SDL_SCANCODE_END, 207},
    {"Down", SDL_SCANCODE_DOWN, 208},
    {"PageDown", SDL_SCANCODE_PAGEDOWN, 209},
    {"Delete", SDL_SCANCODE_DELETE, 211},
    {"Mute", SDL_SCANCODE_MUTE, 160},
    {"Calculator", SDL_SCANCODE_CALCULATOR, 161},
    {"VolumeDown", SDL_SCANCODE_VOLUMEDOWN, 174},
    {"VolumeUp", SDL_SCANCODE_VOLUMEUP, 176},
    {"WebHome", SDL_SCANCODE_AC_HOME, 178},
    {"Sleep", SDL_SCANCODE_SLEEP, 223},
    {"WebSearch", SDL_SCANCODE_AC_SEARCH, 229},
    {"WebFavourites", SDL_SCANCODE_AC_BOOKMARKS, 230},
    {"WebStop", SDL_SCANCODE_AC_STOP, 232},
    {"Mail", SDL_SCANCODE_MAIL, 236},
};
} // namespace

TEST(PlatKeyCode, ScancodesGiveTheEngineKeyCodes)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.label);
        // Both directions are checked, so keys that look alike must stay apart: Return is 28 and
        // KeypadEnter is 156, and each must lead back to its own scancode.
        EXPECT_EQ(PlatKeyFromScancode(c.scancode), c.key);
        EXPECT_EQ(PlatScancodeFromKey(c.key), c.scancode);
        EXPECT_NE(PlatKeyName(c.key), nullptr);
    }
}

TEST(PlatKeyCode, ScancodesWithoutAKeyGiveNone)
{
    const struct
    {
        const char* label;
        // A plain int, so the cases can include values outside SDL's enumeration. Those must give
        // NoKey just like valid scancodes that have no key, which means an index has to be
        // range-checked before any lookup.
        int scancode;
    } cases[] = {
        {"unknown", SDL_SCANCODE_UNKNOWN},
        {"F24 (no such key)", SDL_SCANCODE_F24},
        {"keypad hexadecimal", SDL_SCANCODE_KP_HEXADECIMAL},
        {"negative", -1},
        {"one past SDL's range", SDL_NUM_SCANCODES},
        {"far outside", 1 << 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PlatKeyFromScancode(c.scancode), PlatKey::NoKey);
    }
}

TEST(PlatKeyCode, EveryKeyMapsBackToAScancodeThatGivesIt)
{
    int keys = 0;
    for (uint32_t key = 0; key < PlatKey::Count; ++key) {
        const int scancode = PlatScancodeFromKey(key);
        // Gaps in the code range are allowed, but a code without a scancode must have no name
        // either. Adding a key therefore means supplying both.
        if (scancode == SDL_SCANCODE_UNKNOWN) {
            EXPECT_EQ(PlatKeyName(key), nullptr) << key;
            continue;
        }
        ++keys;
        EXPECT_EQ(PlatKeyFromScancode(scancode), key);
        ASSERT_NE(PlatKeyName(key), nullptr) << key;
        EXPECT_GT(std::strlen(PlatKeyName(key)), 0u) << key;
    }
    // A lower bound, so the sweep can't pass merely because nearly every code was skipped as a
    // gap.
    EXPECT_GT(keys, 120);
    EXPECT_EQ(PlatScancodeFromKey(PlatKey::NoKey), SDL_SCANCODE_UNKNOWN);
    // 256 must be refused by both lookups, with the unknown scancode and a null name.
    EXPECT_EQ(PlatScancodeFromKey(256), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(PlatKeyName(256), nullptr);
    EXPECT_STREQ(PlatKeyName(PlatKey::Keypad7), "Keypad 7");
}

TEST(PlatKeyCode, IsoKeysShareTheirAnsiCodes)
{
    // Two scancodes lead to Backslash, but the way back gives only SDL_SCANCODE_BACKSLASH. SysReq
    // shares PrintScreen's code in the same way, and the table above expects that code to return
    // SDL_SCANCODE_PRINTSCREEN.
    EXPECT_EQ(PlatKeyFromScancode(SDL_SCANCODE_NONUSHASH), PlatKey::Backslash);
    EXPECT_EQ(PlatKeyFromScancode(SDL_SCANCODE_SYSREQ), PlatKey::PrintScreen);
    EXPECT_EQ(PlatScancodeFromKey(PlatKey::Backslash), SDL_SCANCODE_BACKSLASH);
}

TEST(PlatKeyCode, KeysTypeTheCharactersOfTheDefaultLayout)
{
    // No video subsystem runs here: SDL's default layout (US) answers.
    const struct
    {
        uint32_t key;
        // The unshifted character, so A gives 'a', or 0 when the key types nothing. Return must
        // give 0 although SDL's keycode for it is a carriage return, and Keypad7 gives 0 rather
        // than a digit. NoKey and the out-of-range 256 also give 0.
        uint32_t character;
    } cases[] = {{PlatKey::A, 'a'},       {PlatKey::Digit1, '1'}, {PlatKey::Space, ' '},
                 {PlatKey::LeftShift, 0}, {PlatKey::F1, 0},       {PlatKey::Keypad7, 0},
                 {PlatKey::Return, 0},    {PlatKey::NoKey, 0},    {256, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PlatKeyCharacter(c.key), c.character) << c.key;
}
