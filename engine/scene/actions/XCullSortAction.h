#pragma once
// XCullSortAction: turns scene graphs into one flat draw stream per frame. It walks a graph
// under a camera, keeps the model-view matrix while descending through transforms, tests
// bound spheres against the view frustum (whole subtrees outside are skipped, testing stops
// below nodes wholly inside) and files every visible shape into a render bin with its matrix,
// projection, light scope and sort key. GetDrawStream sorts every bin by its mode and writes
// the bins in order into an XDisplayList, repeating a projection, matrix or light scope only
// when it changes. One frame:
//
//   cull->SetTime(seconds);
//   cull->Reset();
//   for each layer: cull->SetCamera(camera, nullptr); cull->Apply(sceneBin);
//   drawAction->Apply(cull->GetDrawStream());
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <vector>

class XCamera;
class XDisplayList;
class XLightScope;
class XMatrixEntry;
class XProjectionMatrixEntry;
struct XBoundSphere;

// Sort modes of a render bin.
enum XCullSortMode : uint32_t
{
    kCullSortByState = 0,     // ascending state key (shader, then image)
    kCullSortAscendingZ = 1,  // ascending view-space z: farthest first (the view looks down -z)
    kCullSortDescendingZ = 2, // descending view-space z: nearest first
    kCullSortHidden = 3,      // takes nothing; bin selectors choosing it hide their subtree
};

// Results of TestBound.
enum XCullTest : int
{
    kCullOutside = 0,
    kCullIntersecting = 1,
    kCullInside = 2,
};

class XCullSortAction : public XAction
{
    ZEF_DECLARE_CLASS(XCullSortAction, XAction, "{3a5bbd27-489d-4c23-90f3-9fc75cf9ce62}")
public:
    XCullSortAction();
    ~XCullSortAction() override;

    ZefResult PreApply(XContainer* root) override;
    ZefResult PostApply(XContainer* root) override;
    virtual ZefResult ReserveStream(uint32_t count);
    // Holds the camera; the second argument is not used.
    virtual ZefResult SetCamera(XCamera* camera, void* unused);
    virtual XCamera* GetCamera();
    // Recorded only: the stream is always built as a display list.
    virtual ZefResult SetUnfiltered(uint32_t on);
    virtual ZefResult Reserved();
    // The stream (not AddRef'ed), rebuilt when a traversal ran since the last call.
    virtual XDisplayList* GetDrawStream();
    virtual ZefResult Reset();
    virtual ZefResult SetBinCount(uint32_t count);
    virtual uint32_t GetBinCount();
    // E_INVALIDARG for a bin at or beyond the count or a mode above 3.
    virtual ZefResult SetBinSortMode(uint32_t bin, uint32_t mode);
    virtual uint32_t GetBinSortMode(uint32_t bin);
    // which 0: the opaque bin used outside any bin selector; 1: the transparent one.
    virtual ZefResult SetDefaultBin(uint32_t which, uint32_t bin);
    virtual ZefResult SetCullingEnabled(bool on);
    virtual bool GetCullingEnabled();
    virtual uint32_t GetDefaultBin(uint32_t which);
    virtual ZefResult SetTime(float seconds);
    virtual float GetTime();
    // Tests a sphere (in the current model space) against the frustum; sets the testing state.
    virtual int TestBound(const XBoundSphere& sphere);

    // The frustum planes of the last traversal, a*x + b*y + c*z + d >= 0 inside, normalised.
    const float* GetPlane(int index) const { return m_planes[index]; }
    // Shapes filed since the last Reset, over every bin.
    uint32_t GetFiledCount() const;

    // Handlers (the class's method table).
    static ZefResult CullInterior(XAction* action, XContainer* node);
    static ZefResult CullGroup(XAction* action, XContainer* node);
    static ZefResult CullCore(XAction* action, XContainer* core);
    static ZefResult CullMatrix(XAction* action, XContainer* core);
    static ZefResult CullLightScope(XAction* action, XContainer* core);
    static ZefResult CullBone(XAction* action, XContainer* node);
    static ZefResult CullSkin(XAction* action, XContainer* node);
    static ZefResult CullDetailSwitch(XAction* action, XContainer* core);
    static ZefResult CullChildSelector(XAction* action, XContainer* core);
    static ZefResult CullBinSelector(XAction* action, XContainer* node);
    static ZefResult CullBinModifier(XAction* action, XContainer* node);
    static ZefResult CullShape(XAction* action, XContainer* node);
    static ZefResult KeyShader(XAction* action, XContainer* shader);
    static ZefResult KeyMultiTexShader(XAction* action, XContainer* shader);
    static ZefResult KeyImage(XAction* action, XContainer* image);
    static ZefResult CheckSpriteSet(XAction* action, XContainer* geometry);
    static ZefResult FileCollision(XAction* action, XContainer* node);
    static ZefResult Nothing(XAction* action, XContainer* container);

private:
    struct Entry
    {
        uint32_t StateKey;
        float Z;
        XContainer* Shape;
        uint32_t Matrix;
        uint16_t LightScope;
        uint8_t Projection;
    };
    struct Bin
    {
        std::vector<Entry> Entries;
        uint32_t Mode = kCullSortByState;
    };

    // Tests the node's bound when testing is on; false when it lies outside.
    bool TestNode(const XBoundSphere& sphere);
    void File(XContainer* shape, const XBoundSphere& bound, uint32_t bin);
    ZefResult WithMatrix(const XMatrix4& matrix);
    ZefResult GroupBehaviour(XContainer* node);
    void SortBin(Bin& bin);
    bool BinExists(uint32_t bin);

    float m_time = 0.0f;
    int32_t m_testing = 0;
    uint32_t m_generation = 0;
    int64_t m_entryGeneration = -1;
    XMatrix4 m_matrix = XMatrix4::Identity;
    XMatrixEntry* m_lastEntry = nullptr;
    uint8_t m_cullingEnabled = 1;
    uint8_t m_updateSkeletons = 1;
    float m_planes[6][4] = {};
    uint32_t m_unfiltered = 0;
    XLightScope* m_currentScope = nullptr;
    ZefPtr<XLightScope> m_defaultScope;
    ZefPtr<XCamera> m_camera;
    ZefPtr<XDisplayList> m_stream;
    std::vector<ZefPtr<XMatrixEntry>> m_matrixPool;
    std::vector<ZefPtr<XProjectionMatrixEntry>> m_projectionPool;
    uint32_t m_matrixCount = 0;
    uint32_t m_projectionCount = 0;
    uint32_t m_stateKey = 0;
    uint32_t m_projectionIndex = 0;
    std::vector<XLightScope*> m_lightScopes;
    uint16_t m_lightScopeIndex = 0;
    uint8_t m_dirty = 0;
    std::vector<Bin> m_bins;
    uint8_t m_opaqueBin = 1;
    uint8_t m_transparentBin = 2;
    uint32_t m_inHiddenBin = 0;
    bool m_binReported = false;
};
