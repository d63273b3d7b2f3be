#pragma once
// Rotation quaternion (x, y, z, w), w the scalar part. Composition follows the matrices:
// Multiply(a, b) rotates by a first, then by b, like XMatrix3::Multiply(a, b).
struct XVector3;
struct XMatrix3;

struct XQuat
{
    float x, y, z, w;

    void Set(float ax, float ay, float az, float aw)
    {
        x = ax;
        y = ay;
        z = az;
        w = aw;
    }
    void SetIdentity() { Set(0.0f, 0.0f, 0.0f, 1.0f); }
    // Rotation by angle (radians) about the unit axis; matches XMatrix3::SetRotationAxis.
    void SetRotationAxis(const XVector3& axis, float angle);

    // this = a then b. Either operand may be this quaternion.
    void Multiply(const XQuat& a, const XQuat& b);
    // Scales to unit length; a zero quaternion becomes the identity.
    void Normalise();

    // Rotation matrix (row-vector form) of a unit quaternion.
    void ToMatrix(XMatrix3& out) const;
    // Unit quaternion of a pure rotation matrix (row-vector form); q and -q are the same rotation,
    // the result has w >= 0.
    void FromMatrix(const XMatrix3& rotation);
};
static_assert(sizeof(XQuat) == 16);
