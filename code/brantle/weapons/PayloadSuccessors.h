#pragma once
// What a payload hands on when it changes: the flying payload that replaces a payload whose fire
// press turns it into a steered flight. It is made by class GUID; until its code registers the
// class, creating it gives nothing and the payload flies on.
#include "engine/runtime/base/ZefTypes.h"

#define ZN_CLASS_GUID_FLYING_PAYLOAD "{b74397bf-2833-41ad-b586-485a487fd3db}"

namespace PayloadClass {
constexpr ZefGuid kFlyingPayload = ZefMakeGuid(ZN_CLASS_GUID_FLYING_PAYLOAD);
} // namespace PayloadClass
