/*
 * Declares one flat record of 36 fields for the water surface. The field list is a macro that
 * takes the macros to apply to its entries, so the class declaration here and the implementation
 * in the .cpp expand the same entries and cannot drift apart. The layers exist only in the names
 * and the numbering: there is no layer type, and each colour is a field of its own.
 */
#pragma once
// WaterPlaneTweaks: the look of the water surface: five layers (glint, shadow, blend, detail, extra
// glint) of five colours each (centre, inner, middle, outer, rim), texture resources and scales. The
// water graphics read the value named by "Water.TweakName" ("FE.Water" outside a game).
#include "code/brantle/data/records/GameRecord.h"

// The first 25 entries follow layer * 5 + ring, with the layers in the order glint, shadow, blend,
// detail, extra glint and the rings from centre 0 to rim 4: DetailOuterColor is 3 * 5 + 3 = 18.
// Keep names and indices in step when editing. The colour values stand in parentheses because the
// preprocessor splits arguments at commas inside braces; without them FIELD would receive 3 + 4 +
// 4 = 11 arguments instead of 5. A // comment must not be put inside the list, since the joined
// lines would make it swallow all later entries.
#define ZN_WATER_PLANE_TWEAKS_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(0, GlintCentreColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                               \
    FIELD(1, GlintInnerColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                \
    FIELD(2, GlintMiddleColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                               \
    FIELD(3, GlintOuterColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                \
    FIELD(4, GlintRimColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                  \
    FIELD(5, ShadowCentreColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                              \
    FIELD(6, ShadowInnerColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                               \
    FIELD(7, ShadowMiddleColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                              \
    FIELD(8, ShadowOuterColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                               \
    FIELD(9, ShadowRimColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                 \
    FIELD(10, BlendCentreColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                              \
    FIELD(11, BlendInnerColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                               \
    FIELD(12, BlendMiddleColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                              \
    FIELD(13, BlendOuterColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                               \
    FIELD(14, BlendRimColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                 \
    FIELD(15, DetailCentreColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                             \
    FIELD(16, DetailInnerColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                              \
    FIELD(17, DetailMiddleColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                             \
    FIELD(18, DetailOuterColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                              \
    FIELD(19, DetailRimColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                \
    FIELD(20, ExtraGlintCentreColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                         \
    FIELD(21, ExtraGlintInnerColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                          \
    FIELD(22, ExtraGlintMiddleColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                         \
    FIELD(23, ExtraGlintOuterColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                          \
    FIELD(24, ExtraGlintRimColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                            \
    FIELD(25, GlintResource, XString, "", "")                                                                          \
    FIELD(26, ShadowResource, XString, "", "")                                                                         \
    FIELD(27, SkyBlendResource, XString, "", "")                                                                       \
    FIELD(28, DetailResource, XString, "", "")                                                                         \
    FIELD(29, SkyBlendColor, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                 \
    FIELD(30, GlintTextureScaleA, float, 0.0f, 0.0f)                                                                   \
    FIELD(31, GlintTextureScaleB, float, 0.0f, 0.0f)                                                                   \
    FIELD(32, ShadowTextureScaleA, float, 0.0f, 0.0f)                                                                  \
    FIELD(33, ShadowTextureScaleB, float, 0.0f, 0.0f)                                                                  \
    FIELD(34, DetailTextureScaleA, float, 0.0f, 0.0f)                                                                  \
    FIELD(35, DetailTextureScaleB, float, 0.0f, 0.0f)

// The layers are not equally equipped after index 24. Glint, shadow and detail each have a texture
// resource and a pair of scales, A and B. The sky blend has a resource and one further colour but
// no scales, and the extra glint has neither resource nor scales of its own.
class WaterPlaneTweaks : public XContainer
{
    // The class name, the base and the field list given here are repeated in the .cpp, so a rename
    // has to be made in both places.
    ZN_DECLARE_RECORD(WaterPlaneTweaks, XContainer, "{A7EFF5DC-D474-43EF-9351-FE812BB7C0EF}",
                      ZN_WATER_PLANE_TWEAKS_FIELDS)
};
