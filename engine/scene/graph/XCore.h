#pragma once
// XCore: the base of every group core. A core holds no children: it decides what a traversal
// does with the children of the group that carries it.
#include "engine/scene/base/ZefSceneClass.h"

class XCore : public XContainer
{
    ZEF_DECLARE_CLASS(XCore, XContainer, "{342a9484-87c8-4d47-b5a2-76a71267e169}")
};
