#pragma once
// The chat server's key/value text: "\value\value..." lists in the key replies, and the broadcast
// "b_" pairs found anywhere in a "BCAST" answer. The text is the server's and is read as hostile:
// every value is bounded by it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A value is the text after a '\' up to the next '\' or the end; false (nothing consumed) when
// the text does not start with '\'.
bool ChatReadValue(std::string_view* text, std::string* value);
// Every "b_" key with its value, in order: the key runs to the next '\', the value from there to
// the following '\' or the end.
std::vector<std::pair<std::string, std::string>> ChatBroadcastPairs(std::string_view text);
// A key name as a key list writes it: every '\' becomes '/'.
std::string ChatKeyListName(std::string_view key);
