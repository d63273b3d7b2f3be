/*
 * Registers the class without a Schema, as it adds no fields.
 */
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBillboardSpriteSet, XSpriteSet)
