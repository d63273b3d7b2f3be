/*
 * Walks a graph depth first and compares each visited node's name with one wanted text, either a
 * plain name or the current piece of a path. Match sets the found node and returns
 * ZEF_E_STOPTRAVERSAL, which unwinds through the handlers until Apply turns it into S_OK. On the
 * way down, nodes are pushed on m_chain and m_depth moves to the next path piece; both are undone
 * only when a subtree ends without a match. At the stop the chain therefore still holds the way
 * from the root to the result. SetSearchName has to come before Apply.
 */
#include "engine/scene/actions/XSearchAction.h"

#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XSkin.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XSearchAction, XAction)

namespace {
// Groups count as interior nodes here: a search never enters a core.
const XActionMethodRow kSearchRows[] = {
    {&XNode::kClassGuid, &XSearchAction::VisitNode, kActionModeExact, 0},
    {&XInteriorNode::kClassGuid, &XSearchAction::VisitInterior, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XSearchAction::VisitInterior, kActionModeExact, 0},
    {&XBone::kClassGuid, &XSearchAction::VisitInterior, kActionModeExact, 0},
    {&XBinSelector::kClassGuid, &XSearchAction::VisitInterior, kActionModeExact, 0},
    {&XBinModifier::kClassGuid, &XSearchAction::VisitInterior, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XSearchAction::VisitInterior, kActionModeExact, 0},
    {&XSkin::kClassGuid, &XSearchAction::VisitSkin, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(XSearchAction, kSearchRows)

ZefResult XSearchAction::SetSearchName(const char* text)
{
    if (text == nullptr)
        text = "";
    if (std::strchr(text, '|') == nullptr) {
        m_name = text;
        m_pathNames.clear();
        m_pathMode = false;
        return S_OK;
    }
    // Pieces are collected in a local vector, so a piece that is too long leaves the earlier name,
    // path and mode untouched. "arm|hand" gives lengths 3 and 4; "a||b" gives three pieces, the
    // middle one empty.
    std::vector<XString> pieces;
    for (const char* piece = text;;) {
        const char* end = std::strchr(piece, '|');
        const size_t length = end != nullptr ? size_t(end - piece) : std::strlen(piece);
        if (length > size_t(kMaxPathPiece))
            return E_INVALIDARG;
        pieces.emplace_back(piece, int(length));
        if (end == nullptr)
            break;
        piece = end + 1;
    }
    m_name = text;
    m_pathNames = std::move(pieces);
    m_pathMode = true;
    return S_OK;
}

ZefResult XSearchAction::GetSearchName(XString* out) const
{
    if (out == nullptr)
        return E_INVALIDARG;
    // The text as it was set, empty pieces included: an empty piece matches an unnamed node, so
    // dropping it would make the name read back find something else.
    return out->Append(m_name);
}

// Points into the action's own vector, so it is valid only until the next search or the action's
// end. Use it after Apply returned S_OK: a walk that failed can leave nodes behind.
XNode* const* XSearchAction::GetChain(uint32_t* count) const
{
    if (count != nullptr)
        *count = uint32_t(m_chain.size());
    return m_chain.data();
}

ZefResult XSearchAction::PreApply(XContainer*)
{
    m_found = nullptr;
    m_depth = 0;
    m_chain.clear();
    return S_OK;
}

ZefResult XSearchAction::Apply(XContainer* root)
{
    ZefResult result = XAction::Apply(root);
    // The early stop counts as a failure code, so it must be tested before ZefFailed, or a
    // successful search would be returned as an error.
    if (result == ZEF_E_STOPTRAVERSAL)
        return m_found != nullptr ? S_OK : E_FAIL;
    if (ZefFailed(result))
        return result;
    return m_found != nullptr ? S_OK : E_FAIL;
}

// A walk error and a missing node both come back as null. The node is returned without an added
// reference.
XNode* XSearchAction::FindNode(XNode* root, const char* nameOrPath)
{
    if (root == nullptr || nameOrPath == nullptr)
        return nullptr;
    ZefPtr<XSearchAction> search(static_cast<XSearchAction*>(sClass.CreateInstance()));
    if (search.Get() == nullptr || ZefFailed(search->SetSearchName(nameOrPath)))
        return nullptr;
    return search->Apply(root) == S_OK ? search->GetFound() : nullptr;
}

ZefResult XSearchAction::Match(XNode* node)
{
    // m_depth stays below the number of pieces, because only a match before the last piece moves
    // it on. For "arm|hand", depth 0 compares with "arm"; below a match, depth 1 compares with
    // "hand", and nodes in between may have other names.
    const XString& wanted = m_pathMode ? m_pathNames[m_depth] : m_name;
    if (std::strcmp(node->m_Name.GetText(), wanted.GetText()) != 0)
        return S_OK;
    if (m_pathMode && m_depth + 1 < m_pathNames.size())
        return kDeeper;
    m_found = node;
    m_chain.push_back(node);
    // Every enclosing handler passes the early stop on; Apply turns it into success.
    return ZEF_E_STOPTRAVERSAL;
}

ZefResult XSearchAction::VisitNode(XAction* action, XContainer* node)
{
    return static_cast<XSearchAction*>(action)->Match(static_cast<XNode*>(node));
}

// Runs with node on the chain (and one path piece deeper when it matched one); a failure or
// the early stop leaves the chain as it is.
ZefResult XSearchAction::VisitChildrenOf(XNode* node, ZefResult matched)
{
    m_chain.push_back(node);
    // Only a node that matched a piece moves its subtree to the next one. The same amount is taken
    // off afterwards, so siblings are compared with the piece this node was.
    const uint32_t deeper = m_pathMode && matched == kDeeper ? 1 : 0;
    m_depth += deeper;
    ZefResult result = XAction::TraverseChildren(this, node);
    if (ZefFailed(result))
        return result;
    m_depth -= deeper;
    m_chain.pop_back();
    return S_OK;
}

ZefResult XSearchAction::VisitInterior(XAction* action, XContainer* container)
{
    auto* search = static_cast<XSearchAction*>(action);
    auto* node = static_cast<XNode*>(container);
    ZefResult matched = search->Match(node);
    if (ZefFailed(matched))
        return matched;
    return search->VisitChildrenOf(node, matched);
}

// Searches the skeleton before the skin's children. With a skeleton the skin is matched here and
// again in VisitInterior; depth and chain are restored in between, so both matches give the same
// answer.
ZefResult XSearchAction::VisitSkin(XAction* action, XContainer* container)
{
    auto* search = static_cast<XSearchAction*>(action);
    auto* skin = static_cast<XSkin*>(container);
    if (skin->m_Skeleton != nullptr) {
        ZefResult matched = search->Match(skin);
        if (ZefFailed(matched))
            return matched;
        // The skeleton hangs below the skin: the skin is on the chain while it is searched.
        search->m_chain.push_back(skin);
        const uint32_t deeper = search->m_pathMode && matched == kDeeper ? 1 : 0;
        search->m_depth += deeper;
        if (!action->EnterLevel())
            return E_FAIL;
        ZefResult result = action->Dispatch(skin->m_Skeleton);
        action->LeaveLevel();
        if (ZefFailed(result))
            return result;
        search->m_depth -= deeper;
        search->m_chain.pop_back();
    }
    return VisitInterior(action, container);
}
