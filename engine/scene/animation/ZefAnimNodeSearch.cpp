#include "engine/scene/animation/ZefAnimNodeSearch.h"

#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XNode.h"
#include "engine/scene/graph/XSkin.h"

#include <string>
#include <vector>

namespace {
ZefAnimNodeSearch gSearch = nullptr;

// The pieces of a path; a name without '|' is one piece.
std::vector<std::string> SplitPath(const char* path)
{
    std::vector<std::string> pieces(1);
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '|')
            pieces.emplace_back();
        else
            pieces.back() += *p;
    }
    return pieces;
}

// depth: the number of pieces matched by the nodes above this one.
XNode* Visit(XNode* node, const std::vector<std::string>& pieces, size_t depth, int level)
{
    // Scene graphs are trees of modest depth; a cycle made by hand must not exhaust the stack.
    constexpr int kMaxLevel = 4096;
    if (node == nullptr || level > kMaxLevel)
        return nullptr;
    const bool match = node->m_Name == pieces[depth].c_str();
    if (match && depth + 1 == pieces.size())
        return node;
    if (!node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return nullptr;
    const size_t below = match ? depth + 1 : depth;
    if (node->GetClass()->IsDerivedFrom(&XSkin::sClass))
        if (XNode* found = Visit(static_cast<XSkin*>(node)->m_Skeleton, pieces, below, level + 1))
            return found;
    const XInteriorNode* interior = static_cast<XInteriorNode*>(node);
    for (uint32_t i = 0; i < interior->GetChildCount(); ++i)
        if (XNode* found = Visit(interior->GetChild(i), pieces, below, level + 1))
            return found;
    return nullptr;
}
} // namespace

XNode* ZefFindAnimNode(XNode* root, const char* nameOrPath)
{
    if (root == nullptr || nameOrPath == nullptr)
        return nullptr;
    return Visit(root, SplitPath(nameOrPath), 0, 0);
}

void ZefSetAnimNodeSearch(ZefAnimNodeSearch search)
{
    gSearch = search;
}

ZefAnimNodeSearch ZefGetAnimNodeSearch()
{
    return gSearch != nullptr ? gSearch : &ZefFindAnimNode;
}
