#pragma once
// ScannerMapping: how the scanner turns the world around the camera into its disc. The camera's
// heading is always up; things beyond the disc's radius sit on its rim.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"

struct ScannerMapping
{
    XVector3 eye{0.0f, 0.0f, 0.0f};
    XMatrix43 turn = XMatrix43::Identity; // about the y axis by the camera's heading + pi
    float distScale = 1.0f;
    float radius = 1.0f;

    // From the camera's eye and its right axis (the inverse view matrix's first row).
    void SetCamera(const XVector3& cameraEye, float rightX, float rightZ);
    // A world point's place on the disc (x right, y up).
    void Map(const XVector3& point, float* x, float* y) const;
    // A compass direction (x, y) at radius r: its place and, for a mark, its turn in radians.
    void MapCompass(float dx, float dy, float r, float* x, float* y, float* angle) const;
};
