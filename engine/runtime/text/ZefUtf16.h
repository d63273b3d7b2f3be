#pragma once
// UTF-8 to 16-bit text for drawing and measuring: every byte sequence decodes, never reading
// past the given length. An ill-formed sequence becomes one U+FFFD for each of its maximal
// parts that could begin a character (the practice Unicode recommends, which Python's
// "replace" error handler follows too); characters above U+FFFF become surrogate pairs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr char16_t kZefReplacementCharacter = 0xFFFD;

struct ZefUtf8Step
{
    char32_t Code;   // the character, or U+FFFD for an ill-formed sequence
    uint32_t Length; // bytes taken: 1 to 4, 0 only at the end of the text
    bool Valid;
};

// The character at the start of text (length bytes long).
ZefUtf8Step ZefNextUtf8(const char* text, size_t length);
// The whole text as 16-bit units; *replaced (when given) counts the ill-formed sequences.
std::u16string ZefUtf8ToUtf16(std::string_view text, uint32_t* replaced = nullptr);
// Appends the character as one unit, or as a surrogate pair above U+FFFF.
void ZefAppendUtf16(char32_t code, std::u16string& out);
