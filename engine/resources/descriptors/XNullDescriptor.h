#pragma once
// XNullDescriptor: a resource with no content; its instances are bare transforms used as
// attachment points. Loading needs no file.
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"

// A row of the game's null-resource table.
struct ZefNullResourceRow
{
    const char* Name;
    SectionId Section;
    SceneBinIndex DefaultBin;
};

class XNullDescriptor : public XBaseResourceDescriptor
{
    ZEF_DECLARE_CLASS(XNullDescriptor, XBaseResourceDescriptor, "{4B8E936F-864D-4227-B6E4-1914FC17D7C0}")
public:
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindNull; }
    const char* GetKindName() override { return "Null"; }
    ZefResult Load() override;
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    // From the pool; an empty pool fails without a message.
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefInstancePool* GetPool() override;

    static ZefInstancePool& Pool();
};
