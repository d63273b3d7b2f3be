#pragma once
// The asset-conversion unit "XSAux": the conversion actions, the RTG reader and the mesh builder
// belong to it.
#include "engine/runtime/object/ZefUnit.h"

ZEF_DECLARE_UNIT(XSAux)
