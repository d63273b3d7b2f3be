#pragma once
// The texts the front end takes from outside: menu names with an animation digit in front, values
// written from text by their kind, and the display templates of the language banks. (Two texts
// of one message are read with ZNReadTwoTexts, TwoTextMessage.h.) Menus and language banks are data a modder writes, so
// every form is checked here before anything is written or formatted. Main thread only.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A menu name that may start with the digit of its incoming animation: the name without the
// digits and the selector (the first digit's value, 0 without one). A second digit is dropped too.
std::string ZNFE_SplitMenuSelector(const char* name, int32_t* selector);

// Writes the named data value from text by its kind: integers as decimal numbers, floats as
// decimal numbers, vectors as three comma-separated numbers, texts as they stand. E_FAIL, with
// the value unchanged and one log line, for a missing value, another kind or text that is not a
// number of that kind (out of range, trailing characters, fewer than three vector parts).
ZefResult ZNFE_SetDataFromText(const char* name, const char* value);

// A value for a display template: a text (%s) or a number (%d, %i, %u).
struct ZNTemplateArg
{
    const char* Text = nullptr; // a text argument when set
    int32_t Number = 0;
};

// Fills a display template from a language bank: only %s for text arguments, %d, %i and %u for
// numbers (flags and up to four width or precision characters) and %% are accepted, one for each
// argument in order and of its kind. False, with out holding an empty text, for any other
// template; the result is cut to the buffer.
bool ZNFillTextTemplate(char* out, size_t size, const char* format, const ZNTemplateArg* args, size_t count);
// The template of the named text value filled in; when the value is missing or does not take
// exactly these arguments, the fallback filled in (fallback comes from code).
std::string ZNFillNamedTemplate(const char* textName, const char* fallback, const ZNTemplateArg* args, size_t count);

// A challenge record: holder, " - " and the time as h:mm:ss, or m:ss below an hour.
std::string ZNFormatRecordText(const char* holder, uint32_t seconds);

// Compares two texts without regard to ASCII case.
bool ZNEqualsNoCase(const char* a, const char* b);
