#pragma once
// The class GUIDs of the payload kinds and bombers, which the payload weapon and the bombers create
// by GUID (a kind whose code is not built in then gives nothing and the plain kind flies). Each
// class declares itself with the text below, so the id is written once.
#include "engine/runtime/base/ZefTypes.h"

#define ZN_CLASS_GUID_PARABOLIC_PAYLOAD "{1596ECF8-1585-4BED-99D4-1EEF28F5101C}"
#define ZN_CLASS_GUID_HOMING_PAYLOAD "{6A21FBD1-AE42-4B6F-8BEC-AA7ADCAB721A}"
#define ZN_CLASS_GUID_WALKING_PAYLOAD "{A1F51E8B-F9FE-435D-8FB4-74E5BDDFB43D}"
#define ZN_CLASS_GUID_JUMPING_PAYLOAD "{7D15DB4B-1824-4762-B8A1-FB49A89B76D9}"
#define ZN_CLASS_GUID_DONKEY "{9C035C50-D3A7-432D-9CD2-61B08323AA08}"
#define ZN_CLASS_GUID_POISON_ARROW "{108B8FEF-F79F-4706-9E1C-253CD13A1095}"
#define ZN_CLASS_GUID_STARBURST "{6AF9EC73-69FD-4213-BF6A-33B368F6E23B}"
#define ZN_CLASS_GUID_FATKINS_STRIKE "{8D810F13-718D-40B6-85B7-D9996FC2A914}"
#define ZN_CLASS_GUID_BOMBER "{60540CD5-FA50-4E15-AC6D-77C46DD44DB0}"
#define ZN_CLASS_GUID_SUPER_BOMBER "{598F6D62-F45A-443D-87BA-6CFF2D8A4A8D}"

namespace PayloadClass {
constexpr ZefGuid kParabolic = ZefMakeGuid(ZN_CLASS_GUID_PARABOLIC_PAYLOAD);
constexpr ZefGuid kHoming = ZefMakeGuid(ZN_CLASS_GUID_HOMING_PAYLOAD);
constexpr ZefGuid kWalking = ZefMakeGuid(ZN_CLASS_GUID_WALKING_PAYLOAD);
constexpr ZefGuid kJumping = ZefMakeGuid(ZN_CLASS_GUID_JUMPING_PAYLOAD);
constexpr ZefGuid kDonkey = ZefMakeGuid(ZN_CLASS_GUID_DONKEY);
constexpr ZefGuid kPoisonArrow = ZefMakeGuid(ZN_CLASS_GUID_POISON_ARROW);
constexpr ZefGuid kStarburst = ZefMakeGuid(ZN_CLASS_GUID_STARBURST);
constexpr ZefGuid kFatkinsStrike = ZefMakeGuid(ZN_CLASS_GUID_FATKINS_STRIKE);
constexpr ZefGuid kBomber = ZefMakeGuid(ZN_CLASS_GUID_BOMBER);
constexpr ZefGuid kSuperBomber = ZefMakeGuid(ZN_CLASS_GUID_SUPER_BOMBER);
} // namespace PayloadClass
