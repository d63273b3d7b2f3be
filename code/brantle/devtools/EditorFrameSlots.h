#pragma once
// EditorFrameSlots: the editor interface service's table of land frame slots. A slot is a run of
// the shared voxel space handed to one of the editor's frames: slots are handed out in index
// order at cumulative offsets and never shrink; a slot nobody references any more is taken over
// by a frame strictly smaller than it. Each slot counts the editor's references to its frame and
// the references that keep it visible, and remembers the version of the data last applied.
#include <cstdint>
#include <vector>

class EditorFrameSlots
{
public:
    static constexpr uint32_t kSlots = 1024;
    // Above this many voxel units the editor is told that the space overflows.
    static constexpr uint32_t kSpaceLimit = 38535;
    static constexpr int32_t kNoVersion = -1;
    static constexpr int32_t kTakenOut = -1;

    struct Allocation
    {
        bool Given = false; // false: every slot is in use and none can be taken over
        uint16_t Index = 0;
        bool Overflow = false; // the space overflows (the slot is handed out all the same)
    };

    EditorFrameSlots() { Clear(); }
    // Every slot unused, every version forgotten, nothing handed out.
    void Clear();

    Allocation Allocate(uint16_t size);
    bool IsUsed(uint16_t index) const { return index < kSlots && m_Size[index] != 0; }
    // One reference fewer; true when that was the last (the frame is then taken out of the world).
    // A frame without references keeps none.
    bool Release(uint16_t index);
    void AddRef(uint16_t index);
    // One visibility reference more (at least 1: a frame taken out comes back).
    void AddVisRef(uint16_t index);
    // One fewer, never below 0: a frame at 0 is taken out by the next TakeOutHidden.
    void RemoveVisRef(uint16_t index);
    // The frames with references but no visibility references: marked taken out and answered.
    std::vector<uint16_t> TakeOutHidden();

    // Whether the frame's data at that version is the data applied last.
    bool IsCurrent(uint16_t index, int32_t version) const { return m_Known[index] && m_Version[index] == version; }
    void SetVersion(uint16_t index, int32_t version)
    {
        m_Version[index] = version;
        m_Known[index] = true;
    }
    // The game changed the frame: its next update is applied whatever its version (a flag, not a
    // version number the editor could send too).
    void Invalidate(uint16_t index);
    void ForgetVersions();

    uint16_t GetSize(uint16_t index) const { return m_Size[index]; }
    uint32_t GetOffset(uint16_t index) const { return m_Offset[index]; }
    int32_t GetFrameRefs(uint16_t index) const { return m_FrameRefs[index]; }
    int32_t GetVisRefs(uint16_t index) const { return m_VisRefs[index]; }
    // The version applied last, kNoVersion when none is.
    int32_t GetVersion(uint16_t index) const { return m_Known[index] ? m_Version[index] : kNoVersion; }
    uint32_t GetTotalSize() const { return m_TotalSize; }

private:
    std::vector<uint16_t> m_Size;
    std::vector<uint32_t> m_Offset;
    std::vector<int32_t> m_Version;
    std::vector<bool> m_Known;
    std::vector<int32_t> m_FrameRefs;
    std::vector<int32_t> m_VisRefs;
    uint32_t m_TotalSize = 0;
};
