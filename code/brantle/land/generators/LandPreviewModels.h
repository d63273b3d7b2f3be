#pragma once
// What a generator asks of its turning preview: a model for each laid-out piece, standing where
// the piece's land will. The preview is presentation, made by its class name; the generator is
// match logic and reaches it only through this.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XVector3.h"

class XGraphicalInstanceCore;

class LandPreviewModels
{
public:
    // Whether models can be made: the preview has its root.
    virtual bool HasModelRoot() const = 0;
    // The named model under the preview's root at the place, turned by the angles and sized; the
    // caller holds the reference it gets. Fails when the model cannot be made (the creation says
    // why) or cannot be hung under the root.
    virtual ZefResult MakePieceModel(const char* resource, const XVector3& at, const XVector3& angles,
                                     const XVector3& size, XGraphicalInstanceCore** made) = 0;

protected:
    ~LandPreviewModels() = default;
};
