#pragma once
// The engine's own units, declared low down so that any part of the runtime can add its
// initialisers to them (ZEF_UNIT_INITIALIZER); each is defined once in the file that starts it.
#include "engine/runtime/object/ZefUnit.h"

ZEF_DECLARE_UNIT(XBase) // the runtime: defined with the start-up in ZefBaseUnit.cpp
ZEF_DECLARE_UNIT(XCtr)  // containers and container classes: XContainerClass.cpp
ZEF_DECLARE_UNIT(XXml)  // the XML object archive: XXmlObjectOut.cpp
