#pragma once
// The engine's hook into the window's messages: close, show, hide and focus changes go to the
// application as engine messages; pointer records go to the input service. 1 when the message
// was taken, else 0 (the window then handles it itself).
#include <cstdint>

struct PlatWindowMessage;

int32_t ZefWndProc(void* window, const PlatWindowMessage& message);

// Focus messages reach the application only while this is on (it is at start; a movie player
// turns it off while it plays).
void ZefSetFocusMessagesEnabled(bool on);
bool ZefGetFocusMessagesEnabled();

// Whether the game's window has the focus, as the display last changed for it (true at start);
// the movie player ends a movie when it is lost.
void ZefSetProgramHasFocus(bool hasFocus);
bool ZefProgramHasFocus();
