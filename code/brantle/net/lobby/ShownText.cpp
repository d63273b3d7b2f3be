#include "code/brantle/net/lobby/ShownText.h"

std::string ShownAsText(std::string_view text)
{
    std::string shown(text);
    // Each replacement leaves "/ *", which holds no "/*": the search goes on after it.
    for (size_t at = shown.find("/*"); at != std::string::npos; at = shown.find("/*", at + 3))
        shown.replace(at, 2, "/ *");
    return shown;
}
