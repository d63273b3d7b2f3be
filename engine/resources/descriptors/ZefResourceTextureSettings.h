#pragma once
// The fixed texture settings of the graphical resources: the texture-customisation pass that
// bitmap and mesh descriptors run over what they load.
class XCustomizeTexturesAction;

// Square power-of-two sizes, mip levels computed per map, the nearest and linear filters
// remapped to their mip-mapped forms, anisotropy held at 1.
void ZefApplyResourceTextureSettings(XCustomizeTexturesAction* action);
