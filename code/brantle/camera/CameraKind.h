#pragma once
// The kind number of a logical camera: what the camera manager reports as viewed and what the
// HUD, the weapons and the input translation compare against. 8, 10, 12 and 13 are unused.
#include <cstdint>

enum CameraKind : int32_t
{
    kCameraKindNone = 0,
    kCameraKindHead = 1,
    kCameraKindShoulder = 2,
    kCameraKindBlimp = 3,
    kCameraKindOrbit = 4,
    kCameraKindChase = 5,
    kCameraKindFly = 6,
    kCameraKindFall = 7,
    kCameraKindJetpack = 9,
    kCameraKindGirder = 11,
    kCameraKindPathFlight = 14,
    kCameraKindTrack = 15,
    // Reported while the free developer camera moves the world camera itself.
    kCameraKindManual = 16,
    kCameraKindNinja = 17,
    kCameraKindJetpackGround = 18,
    kCameraKindSpectator = 19,
    // Reported while a cut-scene's scene camera is followed.
    kCameraKindSceneCamera = 20,
    kCameraKindSimple = 21,
};
