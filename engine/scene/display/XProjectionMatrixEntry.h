#pragma once
// XProjectionMatrixEntry: a matrix entry that carries a projection matrix.
#include "engine/scene/display/XMatrixEntry.h"

class XProjectionMatrixEntry : public XMatrixEntry
{
    ZEF_DECLARE_CLASS(XProjectionMatrixEntry, XMatrixEntry, "{6fb60c8c-6d1d-4e7f-92c2-b5eca14e48e9}")
};
