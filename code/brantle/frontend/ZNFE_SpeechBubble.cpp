/*
 * Builds a resizable bubble from sprites that each show one frame of a shared edge image, laid
 * over a paper background. Layout does the building: it makes a container, has EnsureFrames cut
 * the image into frames, then places and attaches the edge pieces and the paper. SetPointer relies
 * on the half size and container that Layout left. Layout also releases the pointer sprites, so a
 * caller who wants a pointer sets it again after each layout.
 */
#include "code/brantle/frontend/ZNFE_SpeechBubble.h"

#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <algorithm>

namespace {

constexpr const char* kSpeechBubbleEdge = "ZNFE.Speech.Border.Edge";

// The row is both sprite slot and frame number: 0 to 3 are the corners, 4 to 7 the sides, 8 and 9
// the top and bottom strips, 10 and 11 the pointers. The places in Layout follow the same order.
const float kSpeechBubbleFrames[ZNFE_SpeechBubble::kSprites][4] = {
    {63, 78, 38, 76}, {109, 78, 38, 76}, {63, 178, 38, 76},   {109, 178, 38, 76},
    {3, 0, 13, 256},  {19, 0, 13, 256},  {32, 0, 13, 256},    {47, 0, 13, 256},
    {66, 4, 135, 32}, {66, 42, 135, 32}, {201, 128, 48, 120}, {149, 128, 48, 120},
};

void SpeechBubblePlace(XGraphicalInstanceCore* piece, float x, float y, float sx, float sy)
{
    if (piece == nullptr)
        return;
    (void)piece->SetPosition(x, y, 0.0f, false); // a live instance takes it
    (void)piece->SetScale(sx, sy, 0.0f, false);  // as above
}

} // namespace

ZNFE_SpeechBubble::ZNFE_SpeechBubble(SceneBinIndex bin) : ZNFE_GfxHandle(nullptr, bin), m_SceneBin(bin) {}

void ZNFE_SpeechBubble::GetFrameRect(uint32_t frame, float out[4])
{
    const float* rect = kSpeechBubbleFrames[std::min<uint32_t>(frame, kSprites - 1)];
    std::copy(rect, rect + 4, out);
}

void ZNFE_SpeechBubble::EnsureFrames()
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(kSpeechBubbleEdge) : nullptr;
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return;
    auto* bitmap = static_cast<XBitmapDescriptor*>(found);
    if (bitmap->GetFrameCount() == kSprites || ZefFailed(bitmap->SetFrameCount(kSprites)))
        return;
    ZefVec2f* coords = bitmap->GetFrameCoords();
    ZefVec2f* sizes = bitmap->GetFrameSizes();
    if (coords == nullptr || sizes == nullptr)
        return;
    for (uint32_t i = 0; i < kSprites; ++i) {
        // Frame 0, with left 63, top 78, width 38 and height 76, gets the origin (63/256, 102/256)
        // and the size (38/256, 76/256).
        const float* r = kSpeechBubbleFrames[i];
        // Fractions of the image, the vertical origin at the bottom.
        coords[i] = {r[0] / 256.0f, 1.0f - r[1] / 256.0f - r[3] / 256.0f};
        sizes[i] = {r[2] / 256.0f, r[3] / 256.0f};
    }
}

void ZNFE_SpeechBubble::Layout(float w, float h, float margin, bool exact)
{
    if (margin < 16.0f)
        margin = 16.0f;
    if (!exact) {
        w += margin;
        h += margin;
    }
    m_HalfSize = {w, h, 0.0f};
    // Held locally until it exists: when this fails, the old container and its sprites stay in
    // place.
    GraphicalInstanceHolder container;
    if (ZefFailed(ZNSetGraphicalInstance("NULL", &container, kDefaultSceneBin)))
        return; // no display, or no null resource: the bubble stays unseen
    for (GraphicalInstanceHolder& sprite : m_Sprites)
        sprite.Reset();
    m_Background.Reset();
    m_Container = container;
    (void)m_Container->SetPosition(0.0f, 0.0f, 0.0f, false); // a live instance takes it
    EnsureFrames();
    // The half height left beside a corner piece, which is 38 high. For h = 100, d is 62: the
    // upper side piece is centred at 31 with half height 31 and spans 0 to 62, where the corner
    // takes over up to 100. The lower one mirrors it.
    const float d = h - 38.0f;
    const float places[kPieces][4] = {
        {-w + 19.0f, h - 19.0f, 19.0f, 19.0f},     {w - 19.0f, h - 19.0f, 19.0f, 19.0f},
        {-w + 19.0f, -h + 19.0f, 19.0f, 19.0f},    {w - 19.0f, -h + 19.0f, 19.0f, 19.0f},
        {-w + 4.5f, d - d / 2.0f, 6.5f, d / 2.0f}, {-w + 5.5f, -h + 38.0f + d / 2.0f, 6.5f, d / 2.0f},
        {w - 9.5f, d - d / 2.0f, 6.5f, d / 2.0f},  {w - 9.5f, -h + 38.0f + d / 2.0f, 6.5f, d / 2.0f},
        {0.0f, h - 8.0f, w - 38.0f, 8.0f},         {0.0f, -h + 7.0f, w - 38.0f, 8.0f},
    };
    for (uint32_t i = 0; i < kPieces; ++i) {
        // A piece that can't be made leaves its slot empty, and the others are still built.
        if (ZefFailed(ZNSetGraphicalInstance(kSpeechBubbleEdge, &m_Sprites[i], SceneBinIndex(m_SceneBin + 1))))
            continue;
        if (m_Sprites[i]->GetKind() == kResourceKindBitmap)
            (void)static_cast<XBitmapInstance*>(m_Sprites[i].Get())->SetFrame(uint8_t(i)); // frames were set
        SpeechBubblePlace(m_Sprites[i].Get(), places[i][0], places[i][1], places[i][2], places[i][3]);
        (void)m_Container->AttachChild(m_Sprites[i].Get(), nullptr); // a refused piece stays loose
    }
    if (ZefSucceeded(ZNSetGraphicalInstance("ZNFE.Paper.Border.Back", &m_Background, m_SceneBin))) {
        // The paper's rim ends beneath the edge strips: with h = 100 it reaches 91, inside the top
        // strip's 84 to 100.
        SpeechBubblePlace(m_Background.Get(), 0.0f, 0.0f, w - 8.5f, h - 9.0f);
        (void)m_Container->AttachChild(m_Background.Get(), nullptr); // as above
    }
}

void ZNFE_SpeechBubble::SetPointer(float offset, bool onLeft)
{
    if (!m_Container)
        return;
    const float w = m_HalfSize.x;
    const float h = m_HalfSize.y;
    const uint32_t wanted = onLeft ? 10 : 11;
    const uint32_t other = onLeft ? 11 : 10;
    if (m_Sprites[other]) {
        (void)m_Container->DetachChild(m_Sprites[other].Get()); // it goes either way
        m_Sprites[other].Reset();
    }
    GraphicalInstanceHolder& pointer = m_Sprites[wanted];
    if (!pointer) {
        if (ZefFailed(ZNSetGraphicalInstance(kSpeechBubbleEdge, &pointer, SceneBinIndex(m_SceneBin + 2))))
            return;
        if (pointer->GetKind() == kResourceKindBitmap)
            (void)static_cast<XBitmapInstance*>(pointer.Get())->SetFrame(uint8_t(wanted)); // as in Layout
        (void)m_Container->AttachChild(pointer.Get(), nullptr);                            // as above
    }
    // std::clamp needs a low bound not above the high one, hence the floor of 0. A half height of
    // 100 allows 50 either way; at 50 or less the pointer stays in the middle.
    const float limit = std::max(h - 50.0f, 0.0f);
    const float y = std::clamp(offset, -limit, limit);
    SpeechBubblePlace(pointer.Get(), onLeft ? -w + 5.0f : w - 9.0f, y, 24.0f, 24.0f);
    (void)pointer->SetScale(24.0f, 24.0f, 1.0f, false); // the pointer's depth scale is 1
}
