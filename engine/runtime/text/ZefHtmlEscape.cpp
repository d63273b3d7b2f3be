/*
 * Builds the escaped copy in a single pass over the input, so the ampersands of inserted entities
 * are not escaped again.
 */
#include "engine/runtime/text/ZefHtmlEscape.h"

std::string ZefHtmlEscape(const char* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Without the cast, bytes from 0x80 up could be negative and would be dropped, losing
            // UTF-8 text.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += c;
        }
    }
    return out;
}
