#pragma once
// XMeshDescriptor: a three-dimensional model stored as an object file whose root is an
// XGraphSet: one geometry graph, optionally a clip library and animation info. Loading reads
// the file once and prepares the geometry graph for drawing with a fixed chain of actions
// (transparency, textures, skinning, lighting, clean-up, attribute sharing, bounds); mesh
// instances show the prepared graph and play its clips. The mesh flags are XMeshResource's.
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/instances/XMeshResource.h"
#include "engine/runtime/object/ZefPtr.h"

class XGraphSet;

using ZefMeshPostLoadFunction = ZefResult (*)(XGraphSet* graphSet);

// An object file held in memory.
struct ZefObjectImage
{
    const void* Bytes;
    uint32_t Size;
};

// A row of the game's mesh tables whose graph is an object file.
struct ZefMeshFileResourceRow
{
    const char* Name;
    SectionId Section;
    SceneBinIndex DefaultBin;
    const char* FileName;
    uint16_t MeshFlags;
    ZefMeshPostLoadFunction PostLoadFunction; // or null
};

// A row of the game's mesh tables whose graph is an object image in memory.
struct ZefMeshResourceRow
{
    const char* Name;
    SectionId Section;
    SceneBinIndex DefaultBin;
    const char* ImageName;
    const ZefObjectImage* Image;
    uint16_t MeshFlags;
    ZefMeshPostLoadFunction PostLoadFunction; // or null
};

class XMeshDescriptor : public XBaseResourceDescriptor, public XMeshResource
{
    ZEF_DECLARE_CLASS(XMeshDescriptor, XBaseResourceDescriptor, "{A8E8B2DB-0AC3-4BF0-A476-96F47CF924D2}")
    ZEF_DECLARE_INTERFACES()
public:
    // The types of the graph set's entries.
    static constexpr ZefGuid kGeometryGraphType = ZefMakeGuid("{E4DBE66A-86FA-456B-A73F-F9130E12DFEB}");
    static constexpr ZefGuid kClipLibraryType = ZefMakeGuid("{39BDE95C-E122-4F19-A266-D72A21D73D62}");
    static constexpr ZefGuid kExpandedAnimInfoType = ZefMakeGuid("{F6FC62BB-9F83-4DCB-8E83-6D1BE51B84C1}");
    static constexpr ZefGuid kAnimInfoType = ZefMakeGuid("{3D10D7FF-D39A-4A65-B079-6E21A698D1F8}");

    XMeshDescriptor();
    ~XMeshDescriptor() override;

    // The base fields, "GraphSet" (a reference) and "Flags".
    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    // Takes the registered default bin, file name and post-load function, and the geometry
    // graph of the graph set read; E_FAIL without one.
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindMesh; }
    const char* GetKindName() override { return "Mesh"; }
    // Reads the file (or the object image) and prepares its geometry graph.
    ZefResult Load() override;
    // Fog (mesh flag 0x40), then the row's post-load function.
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefInstancePool* GetPool() override;

    XGraphSet* GetGraphSet() override { return m_GraphSet.Get(); }
    XNode* GetGeometryGraph() override { return m_Root.Get(); }
    // The graph set's clip-library entry, or null; no reference added.
    XAnimClipLibrary* GetClipLibrary() override;
    XAnimInfo* GetAnimInfo() override { return m_AnimInfo.Get(); }
    XExpandedAnimInfo* GetExpandedAnimInfo() override { return m_ExpandedAnimInfo.Get(); }
    uint16_t GetMeshFlags() override { return m_MeshFlags; }

    // The duration of the first clip of that name; E_FAIL (out untouched) when there is none.
    virtual ZefResult GetAnimLength(const char* clipName, float* duration);

    // The settings of a file row, or of an image row; both clear the loaded flag.
    void SetFile(const char* fileName, uint16_t meshFlags, ZefMeshPostLoadFunction postLoad);
    void SetImage(const char* imageName, const ZefObjectImage* image, uint16_t meshFlags,
                  ZefMeshPostLoadFunction postLoad);
    const char* GetFileName() const { return m_FileName.c_str(); }

    static ZefInstancePool& Pool();

private:
    // The graph set read from the file or the image, or null (reported).
    ZefResult ReadGraphSet(ZefPtr<ZefObjectBase>* out);
    ZefResult Prepare();
    void TakeAnimInfo();
    void TakeClipLibrary();

    XString m_FileName;
    XString m_ImageName;
    const ZefObjectImage* m_pImage = nullptr;
    uint16_t m_MeshFlags = 0;
    ZefPtr<XGraphSet> m_GraphSet;
    ZefMeshPostLoadFunction m_PostLoad = nullptr;
    ZefPtr<XNode> m_Root;
    ZefPtr<XAnimClipLibrary> m_ClipLibrary;
    ZefPtr<XAnimInfo> m_AnimInfo;
    ZefPtr<XExpandedAnimInfo> m_ExpandedAnimInfo;
};
