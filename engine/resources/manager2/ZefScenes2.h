#pragma once
// The fixed sizes of the second resource manager, and the scene roots its instances hang in.
#include <cstdint>

class XBinSelector;
class XNode;

constexpr uint32_t kSceneCount2 = 64;
constexpr uint32_t kBundleSlotCount2 = 32;

// The scene root of the live, initialised second manager; null otherwise or past the last scene.
XBinSelector* ZefGetSceneRoot2(uint32_t scene);
// Takes node out of the children of the scene's root; nothing where it does not hang there.
void ZefRemoveFromScene2(uint32_t scene, XNode* node);
