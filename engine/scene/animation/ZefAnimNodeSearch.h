#pragma once
// How an animation instance finds the nodes of its attribute map: by a node name, or by a path
// of names separated by '|' (a node named like the last piece anywhere below nodes named like
// the pieces before it, in order). The first match in depth-first order wins; group cores are
// not entered, and a skin's skeleton is searched before its children.
//
// The action layer may install its search action in place of the built-in walk (the scene's
// order keeps this folder from reaching the actions).
class XNode;

// The node found below (or at) root, or null.
using ZefAnimNodeSearch = XNode* (*)(XNode* root, const char* nameOrPath);

// The built-in depth-first walk.
XNode* ZefFindAnimNode(XNode* root, const char* nameOrPath);

// The search new attaches use when none was given; null restores the built-in walk.
void ZefSetAnimNodeSearch(ZefAnimNodeSearch search);
ZefAnimNodeSearch ZefGetAnimNodeSearch();
