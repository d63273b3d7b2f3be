#pragma once
// The draw action's debug views: translucent spheres at every drawn shape's bound sphere, every
// texture replaced by a solid colour per mip level, every shader or every indexed triangle set
// replaced by an identification colour. The last three swap handlers in the draw action's own
// dispatch table: switching a view on removes the normal handler of its classes and adds the
// view's, switching it off does the reverse, and switching to the state it has does nothing.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class XAction;
class XContainer;
class XOglDrawAction;
class XOglTextureMap;
class XShape;
class XSimpleShader;

class XOglDebugViews
{
public:
    static constexpr uint32_t kMipViewSlots = 100;
    static constexpr uint32_t kMipLevelColours = 11;
    static constexpr uint32_t kPaletteSize = 125;
    // Sphere mesh: poles and 9 rings of 20 points; 360 triangles.
    static constexpr uint32_t kSpherePoints = 182;
    static constexpr uint32_t kSphereIndices = 1080;

    XOglDebugViews();
    ~XOglDebugViews();
    XOglDebugViews(const XOglDebugViews&) = delete;
    XOglDebugViews& operator=(const XOglDebugViews&) = delete;

    // Bytes R, G, B, A of mip level i's colour (i below kMipLevelColours).
    static const uint8_t kMipColours[kMipLevelColours][4];
    // Entry k of the identification palette: bytes (c 51, b 51, a 51, 255) for
    // k = 25 (a - 1) + 5 (b - 1) + (c - 1), in memory order, as a little-endian word.
    static uint32_t PaletteEntry(uint32_t k);
    // 10 floor(log2 width) + floor(log2 height) + 1; -1 for an empty size or a slot beyond the
    // cache (those textures are drawn as they are).
    static int MipViewSlot(uint32_t width, uint32_t height);
    // The sphere mesh of the bound-sphere view.
    static void BuildSpherePoints(float (*points)[3]);
    static void BuildSphereIndices(uint16_t* indices);

    // Colour of a key for the colour views: an entry that exists is marked used; a new one takes
    // the next index (0 to 124, then 0 again).
    uint32_t ColourIndexOf(uintptr_t key);
    // Frame start clears the used marks; frame end forgets the keys not drawn in the frame.
    void BeginFrame();
    void EndFrame();
    size_t GetColourEntryCount() const { return m_colourEntries.size(); }

    // The switches (the draw action forwards its operations here).
    void SetShowBoundSpheres(bool on) { m_showBoundSpheres = on; }
    bool GetShowBoundSpheres() const { return m_showBoundSpheres; }
    ZefResult SetShowMipLevels(XOglDrawAction* action, bool on);
    bool GetShowMipLevels() const { return m_showMipLevels; }
    ZefResult SetColourByShader(XOglDrawAction* action, bool on);
    bool GetColourByShader() const { return m_colourByShader; }
    ZefResult SetColourByGeometry(XOglDrawAction* action, bool on);
    bool GetColourByGeometry() const { return m_colourByGeometry; }

    // Bound spheres: one matrix per shape drawn, then the spheres at the end of the traversal.
    void RecordBoundSphere(const XMatrix4& modelView, const float centre[3], float radius);
    size_t GetRecordedSphereCount() const { return m_sphereMatrices.size(); }
    void DrawBoundSpheres(XOglDrawAction* action);

    // The view handlers.
    static ZefResult MipLevelView(XAction* action, XContainer* map);
    static ZefResult ColourByShaderView(XAction* action, XContainer* shader);
    static ZefResult ColourByGeometryView(XAction* action, XContainer* geometry);
    static ZefResult SkipShader(XAction* action, XContainer* shader);
    // Collision triangles in colour; always active.
    static ZefResult DrawCollisionGeometry(XAction* action, XContainer* geometry);
    static ZefResult DrawCollisionData(XAction* action, XContainer* data);

    // The copy of a texture map that the mip-level view draws in its place (made on first use).
    XOglTextureMap* MipViewMap(XOglTextureMap* map);
    // The shader of identification colour k (made on first use).
    XSimpleShader* ColourShader(uint32_t k);

private:
    struct ColourEntry
    {
        uintptr_t Key;
        uint32_t Index;
        bool Used;
    };
    void BuildPalette();
    XShape* SphereShape();

    bool m_showBoundSpheres = false;
    bool m_showMipLevels = false;
    bool m_colourByShader = false;
    bool m_colourByGeometry = false;
    ZefPtr<XShape> m_sphereShape;
    std::vector<XMatrix4> m_sphereMatrices;
    ZefPtr<XOglTextureMap> m_mipViewCache[kMipViewSlots];
    std::vector<uint32_t> m_palette;
    ZefPtr<XSimpleShader> m_colourShaders[kPaletteSize];
    std::vector<ColourEntry> m_colourEntries; // newest first
    uint32_t m_colourNext = 0;
};
