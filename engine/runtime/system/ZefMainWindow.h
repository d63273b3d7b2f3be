#pragma once
// The main window handle: recorded by the window layer when it opens the display, cleared when
// it closes it, read by whoever needs the window (null while there is none).
void* ZefGetMainWindow();
void ZefSetMainWindow(void* window);
