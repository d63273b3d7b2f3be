#pragma once
// Names of the player's controls for menus and help texts: the display text of one binding of the
// controller set-up (key, mouse button, joystick button, axis or hat), and the character that the
// player's keyboard layout gives a key. Plain operations: the game makes no instance of the
// service class, which is registered for the object model only. Main thread only.
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <string>

class InputDetailsContainer;

class InputConversionService : public Service
{
    ZEF_DECLARE_CLASS(InputConversionService, Service, "{d8da2ac0-f249-4788-af4e-afebbdad0cc3}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return -1; } // holds nothing to update

    // The display text of the binding written into text; a binding of a kind that has no name
    // (sensitivity, inversions, vibration, other) leaves the text as it was.
    static void GetBindingName(const InputDetailsContainer& binding, std::string* text);
    // The character the layout gives the key code with no modifier held, upper-cased when asked;
    // the numeric pad and a few other keys answer from a fixed table when the layout gives none;
    // 0 when the key types nothing.
    static char16_t ScanCodeToChar(uint32_t scanCode, bool upper);
    // The key's upper-case character as UTF-8, or the undefined-key text.
    static std::string GetKeyCharName(uint32_t scanCode);
    // The upper case of a character of the Latin, Greek and Cyrillic alphabets; others unchanged.
    static char16_t UpperCase(char16_t character);
};
