#pragma once
// XBinModifier: a group that shifts the current bins for its subtree (8-bit, wrapping).
#include "engine/scene/graph/XGroup.h"

class XBinModifier : public XGroup
{
    ZEF_DECLARE_CLASS(XBinModifier, XGroup, "{e23bc99b-df77-4542-9f75-be560952b306}")
public:
    int8_t m_OpaqueModifier = 0;
    int8_t m_TransparentModifier = 0;

    // A bin moved by a modifier, wrapping within 0-255.
    static uint8_t Modify(uint8_t bin, int8_t modifier) { return uint8_t(uint32_t(bin) + uint32_t(int32_t(modifier))); }
};
