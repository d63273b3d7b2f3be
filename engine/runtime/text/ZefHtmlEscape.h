#pragma once
// Text made safe to put into an HTML page or an XML document's text and attributes: & < > " '
// written as entities, control characters other than tab, line feed and carriage return left out.
#include <cstddef>
#include <string>

std::string ZefHtmlEscape(const char* text, size_t length);
inline std::string ZefHtmlEscape(const std::string& text)
{
    return ZefHtmlEscape(text.data(), text.size());
}
