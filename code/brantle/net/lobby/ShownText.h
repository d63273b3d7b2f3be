#pragma once
// Text from other machines and servers (nicks, game titles, host names, the message of the day,
// chat) as the front end may show it. The front end expands "/*name*/" in what it shows into the
// named data value (a password typed, a login), so such text reaches a shown value or table only
// through here: "/*" becomes "/ *", which reads the same and names nothing.
//
//   SetUpSetText("ZNNET.Display.GameName", ShownAsText(title).c_str());
#include <string>
#include <string_view>

std::string ShownAsText(std::string_view text);
