/*
 * Registers the list class under XInteriorNode, adding no fields of its own.
 */
#include "code/brantle/land/QuickShapeList.h"

ZEF_IMPLEMENT_CLASS(QuickShapeList, XInteriorNode)
