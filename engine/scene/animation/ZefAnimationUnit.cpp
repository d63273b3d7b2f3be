/*
 * Defines the unit under the identifier its header declares.
 */
#include "engine/scene/animation/ZefAnimationUnit.h"

ZEF_DEFINE_UNIT(XSAnim, "XSAnim", "{5D926D9D-FE12-4F9C-8ECE-EFC31BF4ACAC}", true)
