/*
 * Measures a land column by running one trajectory sweep and then reading the outcome back from
 * the landscape's shared query.
 */
#include "code/brantle/ai/PathingColumnProbe.h"

#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeLogicEntity.h"

namespace {
class LandColumnProbe final : public PathingColumnProbe
{
public:
    PathingSweepHit SweepDown(const XVector3& start, const XVector3& velocity, uint32_t steps) override
    {
        PathingSweepHit result;
        TrajectorySweep(start, velocity, {0, 0, 0}, steps, true, 0, 0);
        const LandCollisionQuery& query = GetLandCollisionQuery();
        if (!query.IsHit(steps))
            return result;
        result.Hit = true;
        result.Height = query.HitPoint.y;
        XVector3 normal = GetLandContactNormal();
        // A zero normal cannot be normalised; it is left alone and NormalY becomes 0, not the
        // default 1.
        if (normal.LengthSquared() > 0.0f)
            normal.Normalise();
        result.NormalY = normal.y;
        // Objects and the heightmap are never slippy; other land frames are looked up.
        result.Slippy =
            !query.HitIsObject && query.HitFrame != kHeightmapFrameIndex && IsLandFrameSlippy(query.HitFrame);
        return result;
    }
};
LandColumnProbe gLandColumnProbe;
} // namespace

PathingColumnProbe& GetLandColumnProbe()
{
    return gLandColumnProbe;
}
