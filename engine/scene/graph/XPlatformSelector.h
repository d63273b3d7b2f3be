#pragma once
// XPlatformSelector: an interior node whose subtree exists only on the platforms named by the
// bits of Platform. This engine is the PC build (bit 0).
#include "engine/scene/graph/XInteriorNode.h"

enum PlatformEnum : uint32_t
{
    kPlatformNone = 0,
    kPlatformPC = 1,
    kPlatformPS2 = 2,
    kPlatformPC_PS2 = 3,
    kPlatformXbox = 4,
    kPlatformPC_Xbox = 5,
    kPlatformPS2_Xbox = 6,
    kPlatformAll = 7,
};

// The platform bit of this build.
constexpr uint32_t kPlatformThis = kPlatformPC;

class XPlatformSelector : public XInteriorNode
{
    ZEF_DECLARE_CLASS(XPlatformSelector, XInteriorNode, "{cb936d86-7c8b-4c6b-9183-be29146c0a37}")
public:
    uint32_t m_Platform = kPlatformAll;

    bool IsForThisPlatform() const { return (m_Platform & kPlatformThis) != 0; }

    static const XEnumInfo kPlatformEnum;
};
