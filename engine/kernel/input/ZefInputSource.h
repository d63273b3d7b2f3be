#pragma once
// The device layer that the input devices read: whoever owns the window and its event pump
// publishes it (the render manager), tests publish a fake. Not held; the publisher clears it
// before the source goes away.
class PlatInputSource;

void ZefSetInputSource(PlatInputSource* source);
PlatInputSource* ZefGetInputSource();
