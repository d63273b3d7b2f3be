#pragma once
// What a payload hands on when it ends or changes: the cluster generator that a payload with
// bomblets starts where it explodes, and the flying payload that replaces a payload whose fire
// press turns it into a steered flight. Both are made by class GUID and set up through the
// operations below; until their code registers the classes, creating them gives nothing and the
// payload simply ends (or flies on).
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XVector3.h"

#define ZN_CLASS_GUID_CLUSTER_GENERATOR "{baf227d1-d905-4946-b993-aa1a0d7c2cde}"
#define ZN_CLASS_GUID_FLYING_PAYLOAD "{b74397bf-2833-41ad-b586-485a487fd3db}"

namespace PayloadClass {
constexpr ZefGuid kClusterGenerator = ZefMakeGuid(ZN_CLASS_GUID_CLUSTER_GENERATOR);
constexpr ZefGuid kFlyingPayload = ZefMakeGuid(ZN_CLASS_GUID_FLYING_PAYLOAD);
} // namespace PayloadClass

// The set-up of the cluster generator, called before it is added as a task: the property record
// (by the weapon's inventory id string) and the place, velocity and surface normal of the explosion.
class PayloadClusterSetUp
{
public:
    virtual bool SetUpClusters(const char* weaponName, const XVector3& position, const XVector3& velocity,
                               const XVector3& normal) = 0;

protected:
    ~PayloadClusterSetUp() = default;
};
