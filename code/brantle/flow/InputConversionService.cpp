#include "code/brantle/flow/InputConversionService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputDetailsContainer.h"
#include "engine/kernel/input/ZefKeyCharacter.h"
#include "engine/runtime/text/XString.h"

ZEF_IMPLEMENT_CLASS(InputConversionService, Service)

namespace {

// The text of a data value; false when there is none.
bool InputConversionText(const std::string& name, std::string* text)
{
    const char* value = nullptr;
    if (ZefFailed(ZNGetDataString(name.c_str(), &value)) || value == nullptr)
        return false;
    *text = value;
    return true;
}

// The text of the value, or the name in angle brackets when there is none.
std::string InputConversionTextOrMark(const char* name)
{
    std::string text;
    return InputConversionText(name, &text) ? text : std::string("<") + name + ">";
}

// Keys the layout may leave without a character (the numeric pad with num lock off).
char16_t InputConversionFixedKey(uint32_t scanCode)
{
    static const struct
    {
        uint32_t ScanCode;
        char16_t Character;
    } kInputConversionFixedKeys[] = {{55, u'*'}, {71, u'7'}, {72, u'8'}, {73, u'9'},  {74, u'-'}, {75, u'4'},
                                     {76, u'5'}, {77, u'6'}, {78, u'+'}, {79, u'1'},  {80, u'2'}, {81, u'3'},
                                     {82, u'0'}, {83, u'.'}, {156, 13},  {181, u'/'}, {211, 127}};
    for (const auto& row : kInputConversionFixedKeys)
        if (row.ScanCode == scanCode)
            return row.Character;
    return 0;
}

} // namespace

ZefResult InputConversionService::HandleMessage(TaskMessage* message)
{
    return ZefFailed(Service::HandleMessage(message)) ? E_FAIL : S_OK;
}

char16_t InputConversionService::UpperCase(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return char16_t(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 0x50);
    // Latin Extended-A pairs its letters upper then lower: upper on even code points up to
    // U+0137, on odd ones from U+0139 to U+0148 and from U+0179, on even ones again between.
    const bool oddLower = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool evenLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((oddLower && (c & 1) != 0) || (evenLower && (c & 1) == 0))
        return char16_t(c - 1);
    // Greek vowels with the tonos.
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return char16_t(c - 0x25);
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return char16_t(c - 0x3F);
    return c;
}

char16_t InputConversionService::ScanCodeToChar(uint32_t scanCode, bool upper)
{
    const uint32_t typed = ZefGetKeyCharacter(scanCode);
    // One 16-bit unit only: surrogates and characters beyond the basic plane give none.
    if (typed != 0 && typed != 1 && typed <= 0xFFFF && (typed < 0xD800 || typed > 0xDFFF))
        return upper ? UpperCase(char16_t(typed)) : char16_t(typed);
    return InputConversionFixedKey(scanCode);
}

std::string InputConversionService::GetKeyCharName(uint32_t scanCode)
{
    const char16_t character = ScanCodeToChar(scanCode, true);
    if (character == 0)
        return InputConversionTextOrMark("FETXT.UndefinedKey");
    char bytes[4];
    int length = 0;
    ZefEncodeUtf8(character, &length, bytes);
    return std::string(bytes, size_t(length));
}

void InputConversionService::GetBindingName(const InputDetailsContainer& binding, std::string* text)
{
    if (text == nullptr)
        return;
    const uint32_t n = binding.m_Key;
    const std::string next = std::to_string(uint64_t(n) + 1);
    std::string found;
    switch (binding.m_Type) {
    case kIM_Keyboard:
        *text = InputConversionText("FETXT.KeyName" + std::to_string(n), &found) ? found : GetKeyCharName(n);
        break;
    case kIM_MouseButton:
        if (InputConversionText("FETXT.MouseButton" + std::to_string(n), &found))
            *text = found;
        else
            *text = InputConversionTextOrMark("FETXT.MouseButton") + next;
        break;
    case kIM_JoystickButton:
        *text = InputConversionText("FETXT.JoyButton", &found) ? found + " " + next : "<FETXT.JoyButton>" + next;
        break;
    case kIM_JoystickAxis: {
        const std::string name = "FETXT.JoyAxis" + std::to_string(n);
        *text = (InputConversionText(name, &found) ? found : name) + (binding.m_JoystickAxis != 0 ? " -" : " +");
        break;
    }
    case kIM_JoystickPov:
        *text = (InputConversionText("FETXT.JoyPov", &found) ? found : std::string()) + " " + next;
        break;
    case kIM_Undefined:
        *text = InputConversionText("FETXT.UndefinedKey", &found) ? " <REd>" + found : "<FETXT.UndefinedKey>";
        break;
    default:
        break; // no name for this kind
    }
}
