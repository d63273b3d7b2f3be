#pragma once
// The front end's shared look tables: the text colour styles (a top and a bottom colour of a
// text's gradient), the background colours (a text's second colour, its outline), the text
// animation names, and the fitting of a text's size to a width. A value outside a table gives
// magenta, so a bad style shows rather than vanishes.
#include "engine/kernel/dataresources/DataResourceKind.h"

#include <cstdint>

void ZNFE_GetGradientColours(uint32_t style, Color4ub* top, Color4ub* bottom);
Color4ub ZNFE_GetBackgroundColour(uint32_t style);
// The text animation handed to the text instance ("High1,Low1"); "" for none.
const char* ZNFE_GetTextAnimName(uint32_t animation);

// The size that fits a text of textWidth (at size 1) into width, held between 2 and largest.
// A text without width (or a width that is no number) gets the largest size.
float ZNFE_FitFontSize(float textWidth, float width, float largest);
