#pragma once
// The frame resources of the border frames: forty custom graphical resources, each instance its
// own copy of an empty "BorderRoot" node to which the instance's builder adds one textured
// triangle list cut from a bitmap (the texels of ZNFE_BorderLayout.h, white vertex colours). The
// frames' layouts move the vertices later; the texture mapping never changes. The rows and the
// bitmaps they are cut from join the game's resource tables when the program starts.
#include "engine/resources/descriptors/XCustomDescriptor.h"

#include <cstdint>

struct ZefBitmapResourceRow;

// The forty rows, in table order; count set.
const ZefCustomResourceRow* ZNFE_GetBorderResourceRows(uint32_t* count);
// The bitmaps the frames are cut from; count set.
const ZefBitmapResourceRow* ZNFE_GetBorderBitmapRows(uint32_t* count);
