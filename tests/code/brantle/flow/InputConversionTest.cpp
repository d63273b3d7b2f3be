/*
 * Checks how a binding becomes text for the player and how key codes and letters become
 * characters. The fixture's helper builds a single binding, has the conversion service name it and
 * returns the result. The naming test runs in two halves whose order matters: first with no texts
 * in the data banks, to see the fallbacks, then with texts added, to see them take over. The
 * character test needs neither bindings nor texts.
 */
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/player/InputDetailsContainer.h"
#include "code/brantle/flow/InputConversionService.h"

#include <string>

namespace {

class InputConversionTest : public FlowTest
{
protected:
    static std::string Name(InputMappingTypeEnum type, uint32_t key, uint32_t axis = 0)
    {
        ZefPtr<InputDetailsContainer> binding(
            static_cast<InputDetailsContainer*>(InputDetailsContainer::sClass.CreateInstance()));
        binding->m_Type = type;
        binding->m_Key = key;
        binding->m_JoystickAxis = axis;
        // A starting value that no name would produce, so a call that writes nothing can be told
        // from one that writes an empty name.
        std::string text = "unchanged";
        InputConversionService::GetBindingName(*binding, &text);
        return text;
    }
};

TEST_F(InputConversionTest, BindingsAreNamedFromTheirTextsOrTheirKeys)
{
    // Without the texts, keys show their characters and the rest their marks.
    EXPECT_EQ(Name(kIM_Keyboard, 30), "A"); // the default (US) layout: no video subsystem runs
    EXPECT_EQ(Name(kIM_Keyboard, 71), "7"); // the numeric pad answers from the table
    EXPECT_EQ(Name(kIM_Keyboard, 42), "<FETXT.UndefinedKey>");
    EXPECT_EQ(Name(kIM_Keyboard, 0xFFFFFFFFu), "<FETXT.UndefinedKey>");
    // Button codes count from 0 and the shown numbers from 1.
    EXPECT_EQ(Name(kIM_MouseButton, 0), "<FETXT.MouseButton>1");
    // The 1 is added in a wider type: 4294967295 becomes 4294967296 and does not wrap to 0.
    EXPECT_EQ(Name(kIM_JoystickButton, 0xFFFFFFFFu), "<FETXT.JoyButton>4294967296");
    EXPECT_EQ(Name(kIM_JoystickAxis, 1, 1), "FETXT.JoyAxis1 -");
    // A sensitivity is an option and has no binding to name, so the text is left alone.
    EXPECT_EQ(Name(kIM_MouseSensitivity, 3), "unchanged");

    AddValue("FETXT.KeyName30", "Key A");
    AddValue("FETXT.MouseButton", "Mouse ");
    // A button's own text replaces the whole name, so code 2 gives "Wheel" and not "Mouse 3".
    AddValue("FETXT.MouseButton2", "Wheel");
    AddValue("FETXT.JoyButton", "Button");
    AddValue("FETXT.JoyAxis1", "Stick");
    AddValue("FETXT.JoyPov", "Hat");
    AddValue("FETXT.UndefinedKey", "None");
    EXPECT_EQ(Name(kIM_Keyboard, 30), "Key A");
    EXPECT_EQ(Name(kIM_Keyboard, 42), "None");
    EXPECT_EQ(Name(kIM_MouseButton, 0), "Mouse 1");
    EXPECT_EQ(Name(kIM_MouseButton, 2), "Wheel");
    // The pad's text has no trailing space, unlike the mouse's, yet the number still stands apart
    // from it.
    EXPECT_EQ(Name(kIM_JoystickButton, 4), "Button 5");
    EXPECT_EQ(Name(kIM_JoystickAxis, 1, 0), "Stick +");
    EXPECT_EQ(Name(kIM_JoystickPov, 0), "Hat 1");
    EXPECT_EQ(Name(kIM_Undefined, 0), " <REd>None");
}

TEST_F(InputConversionTest, CharactersAreUpperCasedOnRequest)
{
    EXPECT_EQ(InputConversionService::ScanCodeToChar(30, false), u'a');
    EXPECT_EQ(InputConversionService::ScanCodeToChar(30, true), u'A');
    EXPECT_EQ(InputConversionService::ScanCodeToChar(156, true), char16_t(13));
    // Zero means that the key has no character.
    EXPECT_EQ(InputConversionService::ScanCodeToChar(59, true), char16_t(0));
    // Pairs of a letter and its expected capital. No single offset fits: 0xE9 moves by 0x20, 0x451
    // by 0x50, 0x101 by 1, and 0xFF goes up to 0x178. Capitals, digits and letters without a
    // capital here come back unchanged.
    for (const auto& c : {std::pair<char16_t, char16_t>{u'z', u'Z'},
                          {0xE9, 0xC9},
                          {0xFF, 0x178},
                          {0x3B1, 0x391},
                          {0x3C2, 0x3C2},
                          {0x436, 0x416},
                          {0x451, 0x401},
                          {0x101, 0x100},
                          {0x100, 0x100},
                          {0x142, 0x141}, // Polish l with stroke
                          {0x138, 0x138}, // kra has no capital
                          {0x161, 0x160}, // Czech s with caron
                          {0x17E, 0x17D},
                          {0x3AC, 0x386},
                          {0x3AF, 0x38A},
                          {0x3CE, 0x38F},
                          {u'7', u'7'}})
        EXPECT_EQ(InputConversionService::UpperCase(c.first), c.second) << int(c.first);
}

} // namespace
