#pragma once
// Three-component single-precision vector; points are row vectors (p' = p x M).
#include <cstring>

struct XMatrix43;
struct XMatrix4;

struct XVector3
{
    float x, y, z;

    void Set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
    }

    XVector3& operator+=(const XVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    XVector3& operator-=(const XVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    XVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    XVector3 operator+(const XVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    XVector3 operator-(const XVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    XVector3 operator-() const { return {-x, -y, -z}; }
    XVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies by the reciprocal rounded to a float (not a division per component, which can
    // differ in the last bit). A zero divisor gives infinities, or NaN where a component is 0.
    XVector3 operator/(float divisor) const
    {
        const float reciprocal = 1.0f / divisor;
        return {x * reciprocal, y * reciprocal, z * reciprocal};
    }

    // Bit-for-bit comparison: +0 and -0 differ, a NaN equals the same NaN.
    bool operator==(const XVector3& o) const { return std::memcmp(this, &o, sizeof(XVector3)) == 0; }
    bool operator!=(const XVector3& o) const { return !(*this == o); }

    static XVector3 Cross(const XVector3& a, const XVector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Dot(const XVector3& a, const XVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    // Squared distance, each axis difference and square rounded to a float, added z, y, then x.
    float DistanceSquared(const XVector3& other) const
    {
        const float dx = x - other.x, dy = y - other.y, dz = z - other.z;
        const float sx = dx * dx, sy = dy * dy, sz = dz * dz;
        return (sz + sy) + sx;
    }
    float Length() const;
    // Scales to unit length; a zero vector stays zero instead of turning into NaNs.
    void Normalise();

    // Every component differs by at most the tolerance.
    bool IsNear(const XVector3& other, float tolerance) const;

    // this = p x R + T. Safe when p is this vector.
    void TransformPoint(const XVector3& p, const XMatrix43& m);
    // this = p x rows 0-2 + row 3 (no perspective divide).
    void TransformPoint4(const XVector3& p, const XMatrix4& m);
    // this = v x rows 0-2 (direction: no translation).
    void TransformNormal4(const XVector3& v, const XMatrix4& m);
};
static_assert(sizeof(XVector3) == 12);
