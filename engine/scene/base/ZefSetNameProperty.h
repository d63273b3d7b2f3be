#pragma once
// ZefSetNameProperty: stores a text as the name-like string a field descriptor carries, its
// default text; the previous text is let go. Schemas call it to give a string field the empty
// string as its default.
#include "engine/runtime/text/XString.h"

class XField;

void ZefSetNameProperty(XField* field, const XString& text);
