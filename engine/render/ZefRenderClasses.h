#pragma once
// The render layer's classes are made by class GUID only, so nothing in a program names them
// and a static link would leave them out. A program that draws calls this once from its unit
// registration (before the runtime starts) to keep them.
#include "engine/runtime/base/ZefTypes.h"

ZefResult ZefRenderRegisterClasses();
