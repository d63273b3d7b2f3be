#pragma once
// The debug page "XImage_View": an image's levels as an HTML page of BMP pictures, and each
// level (or its alpha) as a BMP file. Images are found by the opaque id under which the debug
// servers published them, through a lookup they install; a number from a request is never
// taken for an address.
//
// Paths after the page name: "/index.html"; "/ID.html" (the page); "/ID.bmp", "/a/ID.bmp",
// "/L/ID.bmp", "/L/a/ID.bmp" (level L, 0-9, default 0; "a" for the alpha of A8R8G8B8).
#include "engine/runtime/base/ZefTypes.h"

class XImage;
class XStream;

// The image published under id, or null. The image is lent for the page's call.
using ZefImageViewLookup = XImage* (*)(const char* id, void* user);
void ZefSetImageViewLookup(ZefImageViewLookup lookup, void* user);

// Writes the answer for path to output. E_FAIL (nothing written) for a path of no known form,
// an id of characters other than letters, digits and '_', or an id the lookup does not know;
// S_OK and nothing written for an extension other than ".html" and ".bmp".
ZefResult ZefImageViewPage(const char* path, XStream* output);
