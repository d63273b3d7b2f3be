#pragma once
// The pre-converted twin of a picture file: "<name>.zef" beside it, an object file holding the
// picture as an XImage, which is taken in its place when there is one.
#include "engine/runtime/object/ZefPtr.h"

class XImage;

// The twin's image, or null when there is none (its absence is no error and is not reported),
// when it holds something else, or when the name is too long to have one.
ZefPtr<XImage> ZefLoadPreconvertedImage(const char* name);
