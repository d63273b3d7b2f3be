#pragma once
// The chat connection's text forms: lines are 8-bit (UTF-8 from the peer module), handlers get
// UTF-16. Bytes that are not UTF-8 become U+FFFD, so a hostile line cannot produce a bad string.
#include <string>
#include <string_view>

std::u16string ChatTextToUtf16(std::string_view text);
std::string ChatTextToUtf8(std::u16string_view text);
// The text cut to at most size - 1 bytes, as a bounded field keeps it.
std::string ChatTextBounded(const char* text, size_t size);
