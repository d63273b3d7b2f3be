/*
 * Hands out slots by a linear search in which size 0 marks a slot never used. Release only lowers
 * the count and keeps size and offset, which lets Allocate give the slot away again. Visibility is
 * counted apart, and TakeOutHidden reports a frame once until AddVisRef brings it back.
 */
#include "code/brantle/devtools/EditorFrameSlots.h"

void EditorFrameSlots::Clear()
{
    m_Size.assign(kSlots, 0);
    m_Offset.assign(kSlots, 0);
    ForgetVersions();
    m_FrameRefs.assign(kSlots, 0);
    m_VisRefs.assign(kSlots, 0);
    m_TotalSize = 0;
}

EditorFrameSlots::Allocation EditorFrameSlots::Allocate(uint16_t size)
{
    Allocation a;
    for (uint32_t i = 0; i < kSlots; ++i) {
        if (m_Size[i] == 0) {
            // A new slot right after the last one handed out.
            a.Given = true;
            a.Index = uint16_t(i);
            a.Overflow = i == kSlots - 1;
            m_Size[i] = size;
            // Sizes 100 and 50 in slots 0 and 1 put slot 2 at offset 150.
            m_Offset[i] = i == 0 ? 0 : m_Offset[i - 1] + m_Size[i - 1];
            m_TotalSize += size;
            a.Overflow = a.Overflow || m_TotalSize > kSpaceLimit;
            m_FrameRefs[i] = 1;
            return a;
        }
        // Only a strictly larger free slot is taken over, as it is.
        if (m_FrameRefs[i] == 0 && m_Size[i] > size) {
            // Size, offset and total stay as they were, since the run is already counted.
            a.Given = true;
            a.Index = uint16_t(i);
            m_FrameRefs[i] = 1;
            return a;
        }
    }
    // Every slot is handed out and none can be taken over: no slot, and the space overflows.
    a.Overflow = true;
    return a;
}

bool EditorFrameSlots::Release(uint16_t index)
{
    if (m_FrameRefs[index] <= 0)
        return false;
    return --m_FrameRefs[index] == 0;
}

void EditorFrameSlots::AddRef(uint16_t index)
{
    ++m_FrameRefs[index];
}

void EditorFrameSlots::AddVisRef(uint16_t index)
{
    // From kTakenOut (-1) a plain increment would give 0, still hidden, so the result is raised to
    // 1.
    m_VisRefs[index] = m_VisRefs[index] + 1 < 1 ? 1 : m_VisRefs[index] + 1;
}

void EditorFrameSlots::RemoveVisRef(uint16_t index)
{
    if (m_VisRefs[index] > 0)
        --m_VisRefs[index];
}

std::vector<uint16_t> EditorFrameSlots::TakeOutHidden()
{
    std::vector<uint16_t> hidden;
    for (uint32_t i = 0; i < kSlots; ++i)
        if (m_FrameRefs[i] > 0 && m_VisRefs[i] == 0) {
            // The mark differs from 0, so the next call skips this frame.
            m_VisRefs[i] = kTakenOut;
            hidden.push_back(uint16_t(i));
        }
    return hidden;
}

void EditorFrameSlots::Invalidate(uint16_t index)
{
    if (index < kSlots)
        m_Known[index] = false;
}

void EditorFrameSlots::ForgetVersions()
{
    m_Version.assign(kSlots, kNoVersion);
    m_Known.assign(kSlots, false);
}
