#pragma once
// ZefResourceTrie: the second resource manager's records by name, in a trie whose paths ignore
// letter case and treat '.', ' ' and '_' alike. A record sits at the shallowest node that tells
// it from the others and moves down one level when another name shares its path. The node pool
// is bounded: an insert that might not find the nodes it needs is refused before it changes
// anything.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <vector>

class XBaseResourceDescriptor2;

class ZefResourceTrie
{
public:
    static constexpr uint32_t kNodeCount = 500;
    // Longest name the trie takes, without the terminating zero.
    static constexpr uint32_t kMaxNameLength = 255;

    ZefResourceTrie();

    // E_FAIL when the name exists, E_INVALIDARG for a name outside the character map (or too
    // long), E_OUTOFMEMORY when the pool could run out.
    ZefResult Insert(XBaseResourceDescriptor2* record);
    // The record of that name, or null. Another spelling (case, '.', ' ', '_') finds the record
    // once it sits at the end of its path.
    XBaseResourceDescriptor2* Find(const char* name) const;
    // Takes this record out; E_INVALIDARG for an invalid name, E_FAIL when the trie does not
    // hold this record under its name.
    ZefResult Remove(XBaseResourceDescriptor2* record);

    uint32_t GetNodesInUse() const { return kNodeCount - uint32_t(m_Free.size()); }
    uint32_t GetMostNodesInUse() const { return m_MostInUse; }

private:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint8_t kChildCodes = 37;
    static constexpr uint8_t kEnd = 38;
    static constexpr uint8_t kInvalid = 0xFF;

    struct Node
    {
        XBaseResourceDescriptor2* Record = nullptr;
        uint16_t Children[kChildCodes];
        uint8_t ChildCount = 0;
    };

    // The codes of a name ending with kEnd; false for an invalid or too long name.
    bool Translate(const char* name, std::vector<uint8_t>* codes) const;
    static uint8_t CodeAt(const XBaseResourceDescriptor2* record, uint32_t position);
    uint16_t Allocate();
    void FreeSubtree(uint16_t node);
    // Moves the node's record into a new child for the record's code at position.
    void MoveDown(uint16_t node, uint32_t position);
    // Removes the record below node (at depth position); true when found.
    bool RemoveBelow(uint16_t node, const std::vector<uint8_t>& codes, uint32_t position,
                     XBaseResourceDescriptor2* record);

    Node m_Nodes[kNodeCount];
    std::vector<uint16_t> m_Free;
    uint32_t m_MostInUse = 0;
    uint8_t m_Map[256];
    uint16_t m_Root = kNone;
};
