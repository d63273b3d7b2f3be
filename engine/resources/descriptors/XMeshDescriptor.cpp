/*
 * Turns an object file, or an object image in memory, into a geometry graph ready for drawing, and
 * keeps the graph set with its clip library and animation info. SetFile or SetImage chooses the
 * source, Load reads it, checks its shape and runs Prepare, and PostLoad adds fog and calls the
 * row's function. A descriptor read from a stream goes through Read and then Adopt instead, which
 * takes the graph as stored and does not run Prepare. All descriptors share one set of action
 * objects, so a setting made on an action for one mesh has to be undone before the next uses it.
 */
#include "engine/resources/descriptors/XMeshDescriptor.h"

#include "engine/resources/ZefGraphShapeCheck.h"
#include "engine/resources/ZefResourceTextures.h"
#include "engine/resources/convert/XConvertSkeletonAction.h"
#include "engine/resources/convert/XToPalettedSkinningAction.h"
#include "engine/resources/descriptors/XMeshPreparationActions.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalInstanceServices.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/actions/XFlattenAction.h"
#include "engine/scene/actions/XOptimizeAttributesAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInfo.h"
#include "engine/scene/animation/XExpandedAnimInfo.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/graph/XNode.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kMaxSkinWeights = 3;

// The preparation objects all mesh descriptors share: made at the first load, let go with the
// last descriptor.
struct MeshPreparation
{
    ZefPtr<XUpdateTransparencyAction> UpdateTransparency;
    ZefPtr<XInitTransparencyAction> InitTransparency;
    ZefPtr<XAction> PalettedSkinning;
    ZefPtr<XAction> ConvertSkeleton;
    // ShareAttributes and RemoveMaterials are two objects of one class because an excluded class,
    // once added, stays on the action; with a single object the material exclusion would also
    // apply to the sharing step.
    ZefPtr<XOptimizeAttributesAction> ShareAttributes;
    ZefPtr<XOptimizeAttributesAction> RemoveMaterials;
    ZefPtr<XFlattenAction> Flatten;
    ZefPtr<XBoundAction> Bound;
    ZefPtr<XMeshLightingAction> Lighting;
    ZefPtr<XMeshFogAction> Fog;
};

uint32_t s_DescriptorCount = 0;
MeshPreparation* s_pPreparation = nullptr;

template <class T> ZefPtr<T> NewAction()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

ZefPtr<XAction> NewActionByGuid(const ZefGuid& guid)
{
    return ZefPtr<XAction>(static_cast<XAction*>(ZefCreateInstance(guid)));
}

// The shared objects, made when first needed; null when an action class cannot be set up.
MeshPreparation* Preparation()
{
    if (s_pPreparation != nullptr)
        return s_pPreparation;
    // Built aside and stored in s_pPreparation only when complete and configured. A failed attempt
    // therefore leaves the global null, and the next call tries again.
    auto* p = new MeshPreparation;
    p->UpdateTransparency = NewAction<XUpdateTransparencyAction>();
    p->InitTransparency = NewAction<XInitTransparencyAction>();
    p->PalettedSkinning = NewActionByGuid(XToPalettedSkinningAction::kClassGuid);
    p->ConvertSkeleton = NewActionByGuid(XConvertSkeletonAction::kClassGuid);
    p->ShareAttributes = NewAction<XOptimizeAttributesAction>();
    p->RemoveMaterials = NewAction<XOptimizeAttributesAction>();
    p->Flatten = NewAction<XFlattenAction>();
    p->Bound = NewAction<XBoundAction>();
    p->Lighting = NewAction<XMeshLightingAction>();
    p->Fog = NewAction<XMeshFogAction>();
    if (!p->UpdateTransparency || !p->InitTransparency || !p->PalettedSkinning || !p->ConvertSkeleton ||
        !p->ShareAttributes || !p->RemoveMaterials || !p->Flatten || !p->Bound || !p->Lighting || !p->Fog) {
        delete p;
        ZefReportError("The mesh preparation actions could not be created\n");
        return nullptr;
    }
    // Configuring an action cannot fail.
    (void)static_cast<XToPalettedSkinningAction*>(p->PalettedSkinning.Get())->SetMaxWeights(kMaxSkinWeights);
    (void)p->RemoveMaterials->AddExcludedClass(&XMaterial::sClass);
    s_pPreparation = p;
    return p;
}

// A shared lighting attribute with the given Enable.
ZefPtr<XAttribute> SharedLighting(bool enable)
{
    // If the attribute cannot be created the result is null, and a lighting action given null
    // leaves the shaders as they are.
    ZefPtr<XLightingEnable> lighting(static_cast<XLightingEnable*>(XLightingEnable::sClass.CreateInstance()));
    if (!lighting)
        return nullptr;
    lighting->SetEnable(enable);
    return ZefPtr<XAttribute>(ZefShareAttribute(lighting.Get()));
}

// The first entry filed under the type, provided it really is a T. The entry's class comes from
// loaded data, so it is checked before the cast; a missing graph set, a missing entry and an entry
// of another class all give null.
template <class T> ZefPtr<T> EntryOfClass(XGraphSet* graphSet, const ZefGuid& type)
{
    ZefObjectBase* entry = nullptr;
    if (graphSet == nullptr || ZefFailed(graphSet->FindByType(type, 0, &entry)) || entry == nullptr)
        return nullptr;
    ZefPtr<ZefObjectBase> held;
    // Takes over the reference that FindByType handed out, so it is released on both returns
    // below; the pointer returned holds its own.
    held.Attach(entry);
    if (!entry->GetClass()->IsDerivedFrom(&T::sClass))
        return nullptr;
    return ZefPtr<T>(static_cast<T*>(entry));
}

} // namespace

ZEF_IMPLEMENT_CLASS(XMeshDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XMeshDescriptor)
ZEF_INTERFACE_ENTRY(XMeshDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XMeshDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XMeshDescriptor, XResourceDescriptor)
ZEF_INTERFACE_ENTRY(XMeshDescriptor, XMeshResource)
ZEF_END_INTERFACE_MAP()

XMeshDescriptor::XMeshDescriptor()
{
    ++s_DescriptorCount;
}

XMeshDescriptor::~XMeshDescriptor()
{
    // The count covers every living descriptor, loaded or not. With two descriptors, destroying
    // one takes it from 2 to 1 and keeps the actions; destroying the other reaches 0 and deletes
    // them. The pointer must go back to null, because Preparation takes any non-null value as
    // ready for use.
    if (--s_DescriptorCount == 0) {
        delete s_pPreparation;
        s_pPreparation = nullptr;
    }
}

ZefInstancePool& XMeshDescriptor::Pool()
{
    static ZefInstancePoolOf<XMeshInstance> pool;
    return pool;
}

ZefInstancePool* XMeshDescriptor::GetPool()
{
    return &Pool();
}

void XMeshDescriptor::SetFile(const char* fileName, uint16_t meshFlags, ZefMeshPostLoadFunction postLoad)
{
    // ReadGraphSet and Load tell a file from an image by whether m_FileName is empty, so each
    // setter clears the other source's fields.
    m_FileName = fileName != nullptr ? fileName : "";
    m_ImageName = "";
    m_pImage = nullptr;
    m_MeshFlags = meshFlags;
    m_PostLoad = postLoad;
    m_Loaded = false;
}

void XMeshDescriptor::SetImage(const char* imageName, const ZefObjectImage* image, uint16_t meshFlags,
                               ZefMeshPostLoadFunction postLoad)
{
    m_FileName = "";
    m_ImageName = imageName != nullptr ? imageName : "";
    // Only the pointer is kept, so the image and its bytes must stay valid for as long as Load may
    // be called.
    m_pImage = image;
    m_MeshFlags = meshFlags;
    m_PostLoad = postLoad;
    m_Loaded = false;
}

ZefResult XMeshDescriptor::Write(XObjectOutputStream* stream)
{
    // The field order, base then GraphSet then Flags, has to match Read.
    ZefResult r = XBaseResourceDescriptor::Write(stream);
    if (ZefSucceeded(r))
        r = stream->WriteReference(m_GraphSet.Get(), "GraphSet");
    if (ZefSucceeded(r))
        r = stream->WriteUint16(m_MeshFlags, "Flags", false);
    return r;
}

ZefResult XMeshDescriptor::Read(XObjectInputStream* stream)
{
    // Fills only the base fields, the graph set and the flags. The geometry root, clip library and
    // animation info are looked up later, in Adopt.
    ZefResult r = XBaseResourceDescriptor::Read(stream);
    if (ZefFailed(r))
        return r;
    ZefObjectBase* object = nullptr;
    if (ZefFailed(r = stream->ReadReference(&object, "GraphSet")))
        return r;
    ZefPtr<ZefObjectBase> held;
    held.Attach(object); // the read's reference
    // A null reference is accepted here and leaves the graph set empty; Adopt then finds no
    // geometry graph and returns E_FAIL.
    m_GraphSet.Reset();
    if (object != nullptr && ZefFailed(object->QueryInterface(XGraphSet::kIid, m_GraphSet.PutVoid()))) {
        ZefReportErrorF("The mesh %s holds no graph set\n", m_Name.c_str());
        return E_NOINTERFACE;
    }
    return stream->ReadUint16(&m_MeshFlags, "Flags");
}

ZefResult XMeshDescriptor::Adopt(XResourceDescriptor* registered)
{
    XMeshResource* answer = nullptr;
    if (registered == nullptr ||
        ZefFailed(registered->QueryInterface(XMeshResource::kIid, reinterpret_cast<void**>(&answer))))
        return E_INVALIDARG;
    const auto* source = static_cast<XMeshDescriptor*>(answer);
    // The mesh flags are not taken from the registered descriptor: those read from the stream stay
    // in force.
    m_DefaultBin = source->m_DefaultBin;
    m_FileName = source->m_FileName;
    m_PostLoad = source->m_PostLoad;
    answer->Release();
    // With the image cleared, a later Load has only the registered file name to read from.
    m_ImageName = "";
    m_pImage = nullptr;
    m_Loaded = true;
    TakeAnimInfo();
    TakeClipLibrary();
    m_Root = EntryOfClass<XNode>(m_GraphSet.Get(), kGeometryGraphType);
    if (!m_Root)
        return E_FAIL;
    // A bundle is a file like any other: its graph is walked only when the walks can take it.
    if (ZefFailed(ZefCheckGraphShape(m_Root.Get(), m_Name.c_str()))) {
        ZefCutGraph(m_Root.Get());
        m_Root.Reset();
        m_Loaded = false;
        return E_FAIL;
    }
    return S_OK;
}

// Hands over an object of any class; the caller checks that it is a graph set. A non-empty file
// name decides for the file, otherwise the image is used.
ZefResult XMeshDescriptor::ReadGraphSet(ZefPtr<ZefObjectBase>* out)
{
    ZefObjectBase* object = nullptr;
    if (!m_FileName.IsEmpty()) {
        if (ZefFailed(ZefLoadObject(m_FileName.c_str(), &object)) || object == nullptr) {
            ZefReportErrorF("Failed to load mesh resource : %s\n", m_FileName.c_str());
            return E_FAIL;
        }
        out->Attach(object);
        return S_OK;
    }
    if (m_pImage == nullptr || m_pImage->Bytes == nullptr || m_pImage->Size == 0) {
        ZefReportErrorF("Failed to load mesh resource : %s\n", m_ImageName.c_str());
        return E_FAIL;
    }
    // The image is copied into a memory stream so that the same binary reader can take it. The
    // chain stops at its first failure, and the seek back to 0 is needed because writing leaves
    // the position at the end of the data.
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    uint32_t written = 0;
    if (!memory || !reader || ZefFailed(memory->Write(m_pImage->Bytes, m_pImage->Size, &written)) ||
        ZefFailed(memory->Seek(0, kZefSeekSet, nullptr)) || ZefFailed(reader->SetStream(memory.Get())) ||
        ZefFailed(reader->ReadReference(&object, nullptr)) || object == nullptr ||
        ZefFailed(ZefRefuseObjectCycle(&object, m_ImageName.c_str()))) {
        ZefReportErrorF("Failed to load mesh resource : %s\n", m_ImageName.c_str());
        return E_FAIL;
    }
    out->Attach(object);
    return S_OK;
}

ZefResult XMeshDescriptor::Load()
{
    const bool fromFile = !m_FileName.IsEmpty();
    ZefPtr<ZefObjectBase> object;
    if (ZefFailed(ReadGraphSet(&object)))
        return E_FAIL;
    // The old graph set is dropped only after the new object has been read, so a failed read
    // leaves the previous one in place.
    m_GraphSet.Reset();
    if (ZefFailed(object->QueryInterface(XGraphSet::kIid, m_GraphSet.PutVoid()))) {
        if (fromFile)
            ZefReportErrorF("File \"%s\" does not contain a graph set.\n", m_FileName.c_str());
        else
            ZefReportError("Stream does not contain a graph set.\n");
        return E_FAIL;
    }
    m_Root = EntryOfClass<XNode>(m_GraphSet.Get(), kGeometryGraphType);
    if (!m_Root) {
        if (fromFile)
            ZefReportErrorF("File \"%s\" does not contain a geometry graph.\n", m_FileName.c_str());
        else
            ZefReportError("Stream does not contain a geometry graph.\n");
        m_GraphSet.Reset();
        return E_FAIL;
    }
    // A copy, so the separators change only in the root's name: "meshes\tree" becomes
    // "meshes/tree" there, while m_FileName keeps its own form for reading and messages.
    std::string name = fromFile ? m_FileName.c_str() : m_ImageName.c_str();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // Has to come before Prepare, whose actions walk the whole graph. A refused graph is cut and
    // both references to it are dropped.
    if (ZefFailed(ZefCheckGraphShape(m_Root.Get(), name.c_str()))) {
        ZefCutGraph(m_Root.Get());
        m_Root.Reset();
        m_GraphSet.Reset();
        return E_FAIL;
    }
    m_Root->m_Name = name.c_str();
    // Must precede Prepare, which treats the mesh as animated or static by whether m_ClipLibrary
    // is set.
    TakeClipLibrary();
    const ZefResult r = Prepare();
    if (ZefFailed(r)) {
        // The preparation's failure is the answer.
        (void)Unload();
        return r;
    }
    TakeAnimInfo();
    m_Loaded = true;
    return S_OK;
}

ZefResult XMeshDescriptor::Prepare()
{
    MeshPreparation* p = Preparation();
    if (p == nullptr)
        return E_OUTOFMEMORY;
    XNode* root = m_Root.Get();
    // Every step runs; the first that fails is the answer, and the mesh is not loaded (Load
    // unloads it). Configuring the actions cannot fail.
    ZefResult result = S_OK;
    (void)p->UpdateTransparency->SetForceTransparent((m_MeshFlags & kFlagTransparent) != 0);
    // Forcing is on only when the mesh has kFlagTransparent and is switched off right after, as
    // the action is shared; left on, it would carry over to the next mesh.
    ZefKeepFirstFailure(result, p->UpdateTransparency->Apply(root));
    (void)p->UpdateTransparency->SetForceTransparent(false);
    ZefKeepFirstFailure(result, p->InitTransparency->Apply(root));
    ZefKeepFirstFailure(result, ZefCustomizeResourceTextures(root));
    ZefKeepFirstFailure(result, p->PalettedSkinning->Apply(root));
    ZefKeepFirstFailure(result, p->ConvertSkeleton->Apply(root));

    // A lit mesh gets an enabling lighting attribute on its shaders; an unlit one loses its
    // materials instead. The attribute is taken off the shared action again once the walk is done.
    if (m_MeshFlags & kFlagLit) {
        SharedLighting(false); // both shared attributes exist from the first lit mesh on
        (void)p->Lighting->SetLighting(SharedLighting(true).Get());
        ZefKeepFirstFailure(result, p->Lighting->Apply(root));
        (void)p->Lighting->SetLighting(nullptr);
    } else {
        ZefKeepFirstFailure(result, p->RemoveMaterials->Apply(root));
    }

    // Made anew for each mesh, unlike the other actions, so its flags and marks start clean.
    // Without it the remaining steps are skipped and E_OUTOFMEMORY is returned at once.
    ZefPtr<XMeshCleanupAction> cleanup = NewAction<XMeshCleanupAction>();
    if (!cleanup)
        return E_OUTOFMEMORY;
    (void)cleanup->SetMeshFlags(m_MeshFlags);
    // Runs after the lighting step, so the lighting attributes it meets include those just
    // appended. These are enabled and do not count as lighting switched off.
    ZefKeepFirstFailure(result, cleanup->Apply(root));

    (void)p->ShareAttributes->SetMarkDefaults(true);
    // Marking defaults is wanted for this pass alone, so the shared action is set back afterwards.
    ZefKeepFirstFailure(result, p->ShareAttributes->Apply(root));
    (void)p->ShareAttributes->SetMarkDefaults(false);

    // A mesh with clips keeps its node structure, since flattening would bake in matrices that the
    // clips are to move.
    if (m_ClipLibrary) {
        (void)p->Bound->SetMode(XBoundAction::kStaticGeometry | XBoundAction::kStaticShapes);
    } else {
        // A static mesh is flattened; its named nodes stay where they are, as children are
        // attached to them. A graph that cannot be flattened is drawn as it was loaded.
        (void)p->Flatten->SetFlattenMode(XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes |
                                         XFlattenAction::kKeepNamedNodes);
        // The one step whose failure is reported but not kept in result, so the mesh still loads.
        if (ZefFailed(p->Flatten->Apply(root)))
            ZefReportErrorF("The mesh %s could not be flattened; it is kept as loaded\n", m_Name.c_str());
        (void)p->Bound->SetMode(15);
    }
    // Bounds come last, so they are computed from the geometry as the earlier steps left it.
    ZefKeepFirstFailure(result, p->Bound->Apply(root));
    if (ZefFailed(result))
        ZefReportErrorF("XMeshDescriptor: the mesh '%s' could not be prepared for drawing\n", GetName());
    return ZefFailed(result) ? result : S_OK;
}

void XMeshDescriptor::TakeAnimInfo()
{
    // The expanded info wins: the plain one is looked up only when there is no expanded entry. At
    // most one of the two pointers is therefore set, and both are null for a mesh without
    // animation info.
    m_ExpandedAnimInfo = EntryOfClass<XExpandedAnimInfo>(m_GraphSet.Get(), kExpandedAnimInfoType);
    m_AnimInfo.Reset();
    if (!m_ExpandedAnimInfo)
        m_AnimInfo = EntryOfClass<XAnimInfo>(m_GraphSet.Get(), kAnimInfoType);
}

void XMeshDescriptor::TakeClipLibrary()
{
    m_ClipLibrary = EntryOfClass<XAnimClipLibrary>(m_GraphSet.Get(), kClipLibraryType);
}

XAnimClipLibrary* XMeshDescriptor::GetClipLibrary()
{
    return m_ClipLibrary.Get();
}

ZefResult XMeshDescriptor::GetAnimLength(const char* clipName, float* duration)
{
    if (clipName == nullptr || duration == nullptr || !m_ClipLibrary)
        return E_FAIL;
    // Names are compared exactly, so "Walk" does not find "walk". Clips without info are passed
    // over, and with duplicate names the lowest index wins.
    for (uint32_t i = 0; i < m_ClipLibrary->GetClipCount(); ++i) {
        const XAnimClipInfo* info = m_ClipLibrary->GetClipInfo(i);
        if (info != nullptr && std::strcmp(info->Name.c_str(), clipName) == 0) {
            *duration = info->Duration;
            return S_OK;
        }
    }
    return E_FAIL;
}

ZefResult XMeshDescriptor::PostLoad()
{
    if (!m_Loaded) {
        if (!m_FileName.IsEmpty())
            ZefReportErrorF("Failed to load mesh '%s'\n", m_FileName.c_str());
        else
            ZefReportError("Failed to load mesh from stream\n");
        return E_FAIL;
    }
    ZefResult result = S_OK;
    // Fog waits until this stage because it comes from the graphical instance services and not
    // from the mesh. Without services the action gets a null fog and changes nothing.
    if (m_MeshFlags & kFlagFog) {
        ZefPtr<XNode> geometry = EntryOfClass<XNode>(m_GraphSet.Get(), kGeometryGraphType);
        MeshPreparation* p = Preparation();
        if (!geometry) {
            ZefReportError("Trying to add fog attributes to a mesh but it does not contain a geometry graph.\n");
            // The failure is remembered, not returned, so the row's function below still runs.
            result = E_FAIL;
        } else if (p != nullptr) {
            ZefGraphicalInstanceServices* services = ZefGetGraphicalInstanceServices();
            // Configuring the action cannot fail; a fog it cannot add leaves the geometry without it.
            (void)p->Fog->SetFog(services != nullptr ? services->GetFog() : nullptr);
            (void)p->Fog->Apply(geometry.Get());
            (void)p->Fog->SetFog(nullptr);
        }
    }
    if (m_PostLoad != nullptr) {
        // A failure here replaces an earlier fog failure, while a success leaves that failure as
        // the answer.
        const ZefResult r = m_PostLoad(m_GraphSet.Get());
        if (ZefFailed(r))
            result = r;
    }
    return result;
}

ZefResult XMeshDescriptor::Unload()
{
    // The source, flags and post-load function are kept, so Load can read the mesh again. Load
    // also uses this to clear up after a failed Prepare.
    m_Loaded = false;
    m_GraphSet.Reset();
    m_Root.Reset();
    m_ClipLibrary.Reset();
    m_AnimInfo.Reset();
    m_ExpandedAnimInfo.Reset();
    return S_OK;
}

ZefResult XMeshDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    return CreatePooled("mesh", out, bin, realTime);
}
