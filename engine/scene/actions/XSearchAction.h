#pragma once
// XSearchAction: finds a node by its Name, or by a path of names separated by '|' ("arm|hand":
// a node named hand somewhere below a node named arm), and keeps the chain of nodes from the
// root down to it. The first match in depth-first order wins.
//
//   ZefPtr<XSearchAction> search(...);
//   search->SetSearchName("arm|hand");
//   if (search->Apply(root) == S_OK)
//       XNode* hand = search->GetFound();
#include "engine/runtime/text/XString.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>
#include <vector>

class XNode;

class XSearchAction : public XAction
{
    ZEF_DECLARE_CLASS(XSearchAction, XAction, "{9bd5d7af-aff8-43d1-8782-9285edd372b7}")
public:
    // Longest piece of a path, in bytes.
    static constexpr int kMaxPathPiece = 1023;

    // S_OK when the node was found, E_FAIL when the walk ended without it, or the walk's error.
    ZefResult Apply(XContainer* root) override;
    // A text without '|' is a plain name; otherwise its pieces form a path. E_INVALIDARG for a
    // piece longer than kMaxPathPiece (the previous search is kept).
    virtual ZefResult SetSearchName(const char* text);
    virtual XNode* GetFound() const { return m_found; }
    // The nodes from the root down to the found node; count receives their number.
    virtual XNode* const* GetChain(uint32_t* count) const;
    // Appends the search text to out as it was set (a path with its empty pieces).
    virtual ZefResult GetSearchName(XString* out) const;
    ZefResult PreApply(XContainer* root) override;

    bool IsPathMode() const { return m_pathMode; }

    // One search with a fresh action: the node found below (or at) root, or null. Animation
    // instances find their nodes with it once the action system runs.
    static XNode* FindNode(XNode* root, const char* nameOrPath);

    // Handlers.
    static ZefResult VisitNode(XAction* action, XContainer* node);
    static ZefResult VisitInterior(XAction* action, XContainer* node);
    static ZefResult VisitSkin(XAction* action, XContainer* node);

private:
    static constexpr ZefResult kDeeper = ZefResult(1); // the node matched a path piece before the last
    ZefResult Match(XNode* node);
    ZefResult VisitChildrenOf(XNode* node, ZefResult matched);

    XString m_name;
    std::vector<XString> m_pathNames;
    bool m_pathMode = false;
    uint32_t m_depth = 0;
    XNode* m_found = nullptr;
    std::vector<XNode*> m_chain;
};
