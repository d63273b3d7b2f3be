#pragma once
// Keeps the labels of Gribs that stand close apart on the screen: each Grib's label tells where
// its name and health would stand (one box in the screen camera's view) and is raised just above
// the labels below it that it would cover. The labels of one match share one stack. Main thread
// only.
#include <cstdint>
#include <vector>

// A label's place on the screen: its centre and half sizes, y up, in the screen camera's units.
struct GribLabelBox
{
    float X = 0.0f;
    float Y = 0.0f;
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
};

// How far each box is raised so that no two overlap and at least gap lies between them one above
// the other: the boxes are placed from the lowest up (equal heights in the order given), each at
// its own height or just above the placed boxes it would cover. A box of a non-finite or negative
// size is left where it is and covers nothing.
std::vector<float> GribLabelRaises(const std::vector<GribLabelBox>& boxes, float gap);

class GribLabelStack
{
public:
    static constexpr int32_t kSlots = 16;
    static constexpr float kGap = 2.0f;

    static GribLabelStack& Get();
    // The label of the Grib in that slot stands at the box this frame; slots outside 0-15 are
    // ignored.
    void Report(int32_t slot, const GribLabelBox& box);
    // The label shows nothing (or is gone): it neither covers nor is raised.
    void Forget(int32_t slot);
    void Clear();
    // The slot's raise among the labels last reported; 0 for one not reported.
    float RaiseOf(int32_t slot) const;

private:
    GribLabelBox m_Boxes[kSlots];
    bool m_Reported[kSlots] = {};
};
