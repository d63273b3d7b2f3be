/*
 * Stores records in a tree of pooled nodes addressed by index, one name character per level. A
 * name is first translated to small codes ending in kEnd, and the codes before it pick the
 * children. A node holds a record whose name is longer than the node's depth only while it has no
 * children; when another path needs the node, MoveDown pushes that record one level. Insert relies
 * on this when it moves a record into a child slot it takes to be free.
 */
#include "engine/resources/manager2/ZefResourceTrie.h"

#include "engine/resources/manager2/XBaseResourceDescriptor2.h"

#include <cstring>

// Letters get codes 0 to 25, digits 26 to 35 and the separators 36, so the codes of a valid name,
// kEnd aside, fit the 37 child slots. Node 499 becomes the root and is never freed.
ZefResourceTrie::ZefResourceTrie()
{
    for (uint32_t c = 0; c < 256; ++c)
        m_Map[c] = kInvalid;
    for (uint32_t c = 0; c < 26; ++c) {
        m_Map['a' + c] = uint8_t(c);
        m_Map['A' + c] = uint8_t(c);
    }
    for (uint32_t c = 0; c < 10; ++c)
        m_Map['0' + c] = uint8_t(26 + c);
    m_Map[uint8_t('.')] = m_Map[uint8_t(' ')] = m_Map[uint8_t('_')] = 36;
    m_Map[0] = kEnd;
    m_Free.reserve(kNodeCount);
    for (uint32_t i = kNodeCount; i-- > 0;)
        m_Free.push_back(uint16_t(kNodeCount - 1 - i)); // index 499 on top
    m_Root = Allocate();
}

bool ZefResourceTrie::Translate(const char* name, std::vector<uint8_t>* codes) const
{
    codes->clear();
    if (name == nullptr)
        return false;
    for (uint32_t i = 0;; ++i) {
        // Index 255 may still hold the terminator, so 255 characters pass and 256 do not.
        if (i > kMaxNameLength)
            return false;
        const uint8_t code = m_Map[uint8_t(name[i])];
        if (code == kInvalid)
            return false;
        codes->push_back(code);
        if (code == kEnd)
            return true;
    }
}

// Being static it cannot read m_Map and repeats its ranges. The two must change together, or a
// record would move down to a child where Find does not look.
uint8_t ZefResourceTrie::CodeAt(const XBaseResourceDescriptor2* record, uint32_t position)
{
    // Only records whose names translated are in the trie, so the character maps.
    const char c = record->m_Name.c_str()[position];
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 'a');
    if (c >= 'A' && c <= 'Z')
        return uint8_t(c - 'A');
    if (c >= '0' && c <= '9')
        return uint8_t(26 + c - '0');
    return c == 0 ? kEnd : 36;
}

uint16_t ZefResourceTrie::Allocate()
{
    if (m_Free.empty())
        return kNone;
    const uint16_t index = m_Free.back();
    m_Free.pop_back();
    if (GetNodesInUse() > m_MostInUse)
        m_MostInUse = GetNodesInUse();
    Node& node = m_Nodes[index];
    node.Record = nullptr;
    node.ChildCount = 0;
    for (uint16_t& child : node.Children)
        child = kNone;
    return index;
}

void ZefResourceTrie::FreeSubtree(uint16_t index)
{
    Node& node = m_Nodes[index];
    for (uint16_t& child : node.Children)
        if (child != kNone) {
            FreeSubtree(child);
            child = kNone;
        }
    node.ChildCount = 0;
    node.Record = nullptr;
    m_Free.push_back(index);
}

void ZefResourceTrie::MoveDown(uint16_t index, uint32_t position)
{
    // Needs a held name longer than position and a free node. At the name's end the code would be
    // kEnd (38), past the child array.
    XBaseResourceDescriptor2* moved = m_Nodes[index].Record;
    const uint8_t code = CodeAt(moved, position);
    const uint16_t child = Allocate();
    m_Nodes[index].Children[code] = child;
    ++m_Nodes[index].ChildCount;
    m_Nodes[child].Record = moved;
    m_Nodes[index].Record = nullptr;
}

ZefResult ZefResourceTrie::Insert(XBaseResourceDescriptor2* record)
{
    if (record == nullptr)
        return E_POINTER;
    std::vector<uint8_t> codes;
    if (!Translate(record->m_Name.c_str(), &codes))
        return E_INVALIDARG;
    // Each level takes at most two new nodes (the record moved down and the new path).
    if (m_Free.size() < 2 * codes.size())
        return E_OUTOFMEMORY;
    // From here on Allocate cannot run dry: "car" gives 4 codes, so at least 8 nodes were free.
    uint16_t index = m_Root;
    // With only "cab" in the trie, held at the root, inserting "car" moves "cab" down through c
    // and a to b, then adds r beside it: five nodes in use.
    for (uint32_t i = 0;;) {
        Node& node = m_Nodes[index];
        const uint8_t code = codes[i];
        if (code == kEnd) {
            if (node.Record != nullptr) {
                // Equal length at the end of the same path means the same name, perhaps in another
                // spelling: "a_b" meets "A.B" here. The held record has by then moved to the end
                // of its path.
                if (std::strlen(node.Record->m_Name.c_str()) == i)
                    return E_FAIL;
                MoveDown(index, i);
            }
            m_Nodes[index].Record = record;
            return S_OK;
        }
        // An empty leaf takes the record early, without nodes for the rest of the name.
        if (node.ChildCount == 0 && node.Record == nullptr) {
            node.Record = record;
            return S_OK;
        }
        if (node.Children[code] == kNone) {
            // A record whose name ends at this depth stays; only a longer one has to give way.
            if (node.Record != nullptr && std::strlen(node.Record->m_Name.c_str()) > i) {
                MoveDown(index, i);
                continue; // the same position again: the moved record may share this code
            }
            const uint16_t child = Allocate();
            m_Nodes[index].Children[code] = child;
            ++m_Nodes[index].ChildCount;
        }
        index = m_Nodes[index].Children[code];
        ++i;
    }
}

XBaseResourceDescriptor2* ZefResourceTrie::Find(const char* name) const
{
    std::vector<uint8_t> codes;
    if (!Translate(name, &codes))
        return nullptr;
    uint16_t index = m_Root;
    for (uint32_t i = 0; codes[i] != kEnd; ++i) {
        const uint16_t child = m_Nodes[index].Children[codes[i]];
        if (child == kNone) {
            XBaseResourceDescriptor2* held = m_Nodes[index].Record;
            // The walk stopped early, so the path says nothing about the rest of the held name;
            // only an exact match counts.
            return held != nullptr && std::strcmp(held->m_Name.c_str(), name) == 0 ? held : nullptr;
        }
        index = child;
    }
    // The path of a longer name passes through here: only a record of this length is this name
    // (in another spelling).
    XBaseResourceDescriptor2* held = m_Nodes[index].Record;
    // With "cab" and "dog" held one level down, looking up "c" ends on "cab": length 3 against 1,
    // so null.
    return held != nullptr && std::strlen(held->m_Name.c_str()) == codes.size() - 1 ? held : nullptr;
}

bool ZefResourceTrie::RemoveBelow(uint16_t index, const std::vector<uint8_t>& codes, uint32_t position,
                                  XBaseResourceDescriptor2* record)
{
    Node& node = m_Nodes[index];
    const uint8_t code = codes[position];
    // kEnd is tested first because it lies outside Children.
    if (code == kEnd || node.ChildCount == 0 || node.Children[code] == kNone) {
        // The path ends here: the record must be the one held.
        if (node.Record != record)
            return false;
        node.Record = nullptr;
        return true;
    }
    const uint16_t child = node.Children[code];
    if (!RemoveBelow(child, codes, position + 1, record))
        return false;
    // Emptied nodes go back to the pool on the way up the recursion. A sibling left alone is not
    // moved up again.
    if (m_Nodes[child].ChildCount == 0 && m_Nodes[child].Record == nullptr) {
        FreeSubtree(child);
        m_Nodes[index].Children[code] = kNone;
        --m_Nodes[index].ChildCount;
    }
    return true;
}

ZefResult ZefResourceTrie::Remove(XBaseResourceDescriptor2* record)
{
    if (record == nullptr)
        return E_POINTER;
    std::vector<uint8_t> codes;
    if (!Translate(record->m_Name.c_str(), &codes))
        return E_INVALIDARG;
    return RemoveBelow(m_Root, codes, 0, record) ? S_OK : E_FAIL;
}
