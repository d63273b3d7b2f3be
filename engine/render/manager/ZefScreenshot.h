#pragma once
// Screenshots: the frame being drawn written as a 24-bit Windows BMP (ZefWriteImageBmp).
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <string>

class XImage;
class XOglWindow;
class XStorage;
class XStream;

// The folder screenshots go to: $ZEF_SCREENSHOT_DIR when set, else the program's user data
// folder ($XDG_DATA_HOME/brantle, or ~/.local/share/brantle), ending with '/'.
std::string ZefScreenshotFolder();
// Reads the window's frame into an image and writes it under name, or under the first
// "Screen%03d.bmp" from *counter on that does not exist yet; an existing file is never replaced.
ZefResult ZefWriteScreenshot(XOglWindow* window, const char* name, XStorage* storage, uint32_t* counter);
