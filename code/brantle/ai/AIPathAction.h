#pragma once
// The moves a computer player's Grib follows: points to walk to and jumps. The path search fills
// it; following it (the Grib commands, stall detection, repathing) belongs to the action queue.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

struct PathMove
{
    int32_t Kind = 0;
    XVector3 Position = {0, 0, 0};
};

class AIPathAction
{
public:
    void AddMove(const XVector3& position, int32_t kind) { m_Moves.push_back({kind, position}); }
    void InsertMoveAtFront(const XVector3& position, int32_t kind)
    {
        m_Moves.insert(m_Moves.begin(), {kind, position});
    }
    void RemoveLastMove()
    {
        if (!m_Moves.empty())
            m_Moves.pop_back();
    }
    void ClearMoves() { m_Moves.clear(); }
    int32_t GetMoveCount() const { return int32_t(m_Moves.size()); }
    XVector3 GetLastPoint() const { return m_Moves.empty() ? XVector3{0, 0, 0} : m_Moves.back().Position; }
    XVector3 GetPoint(int32_t i) const
    {
        return i >= 0 && i < GetMoveCount() ? m_Moves[size_t(i)].Position : XVector3{0, 0, 0};
    }
    const std::vector<PathMove>& GetMoves() const { return m_Moves; }

private:
    std::vector<PathMove> m_Moves;
};
