/*
 * Works out how far labels must rise so that they do not cover one another. Labels report a box
 * per slot and ask for their raise; RaiseOf gathers the reported boxes and has GribLabelRaises
 * place them from the lowest up. The answer thus depends on what other slots last reported, and a
 * label must report its own box before asking.
 */
#include "code/brantle/hud/GribLabelStack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

bool GribLabelBoxUsable(const GribLabelBox& b)
{
    return std::isfinite(b.X) && std::isfinite(b.Y) && std::isfinite(b.HalfWidth) && std::isfinite(b.HalfHeight) &&
           b.HalfWidth >= 0.0f && b.HalfHeight >= 0.0f;
}

struct GribLabelPlaced
{
    float X, HalfWidth, Bottom, Top;
};

} // namespace

std::vector<float> GribLabelRaises(const std::vector<GribLabelBox>& boxes, float gap)
{
    std::vector<float> raises(boxes.size(), 0.0f);
    if (!std::isfinite(gap) || gap < 0.0f)
        gap = 0.0f;
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&boxes](size_t a, size_t b) {
        // A NaN in the comparison would break the ordering that the sort relies on, so such a
        // height sorts as 0; the box is skipped later.
        const float ya = std::isfinite(boxes[a].Y) ? boxes[a].Y : 0.0f;
        const float yb = std::isfinite(boxes[b].Y) ? boxes[b].Y : 0.0f;
        return ya < yb;
    });
    std::vector<GribLabelPlaced> placed;
    placed.reserve(boxes.size());
    for (size_t i : order) {
        const GribLabelBox& b = boxes[i];
        if (!GribLabelBoxUsable(b))
            continue;
        const float height = 2.0f * b.HalfHeight;
        const float own = b.Y - b.HalfHeight;
        float bottom = own;
        // Each move clears one placed box for good (the bottom only rises), so this ends.
        for (size_t pass = 0; pass <= placed.size(); ++pass) {
            bool moved = false;
            for (const GribLabelPlaced& p : placed) {
                const bool side = std::fabs(b.X - p.X) < b.HalfWidth + p.HalfWidth;
                // Two boxes at the same X with half height 5, at Y 0 and 4, gap 2: the first spans
                // -5 to 5, the second starts at -1, moves to 7 and is raised by 8. After a move
                // the placed boxes are gone through again, as the new place may meet one checked
                // earlier.
                if (side && bottom < p.Top + gap && bottom + height + gap > p.Bottom) {
                    bottom = p.Top + gap;
                    moved = true;
                }
            }
            if (!moved)
                break;
        }
        raises[i] = bottom - own;
        placed.push_back({b.X, b.HalfWidth, bottom, bottom + height});
    }
    return raises;
}

GribLabelStack& GribLabelStack::Get()
{
    static GribLabelStack stack;
    return stack;
}

void GribLabelStack::Report(int32_t slot, const GribLabelBox& box)
{
    if (slot < 0 || slot >= kSlots)
        return;
    m_Boxes[slot] = box;
    m_Reported[slot] = true;
}

void GribLabelStack::Forget(int32_t slot)
{
    if (slot >= 0 && slot < kSlots)
        m_Reported[slot] = false;
}

void GribLabelStack::Clear()
{
    std::fill(std::begin(m_Reported), std::end(m_Reported), false);
}

float GribLabelStack::RaiseOf(int32_t slot) const
{
    if (slot < 0 || slot >= kSlots || !m_Reported[slot])
        return 0.0f;
    std::vector<GribLabelBox> boxes;
    size_t mine = 0;
    for (int32_t s = 0; s < kSlots; ++s) {
        if (!m_Reported[s])
            continue;
        // Slots without a label are left out, so the index shifts: with 2, 5 and 9 reported, slot
        // 5 is at 1.
        if (s == slot)
            mine = boxes.size();
        boxes.push_back(m_Boxes[s]);
    }
    return GribLabelRaises(boxes, kGap)[mine];
}
