// RootTransform.h: the root transform a pose owner is given, kept as a position and a rotation
// quaternion (`tvk::RootTransform`). An actor that walks or stands keeps its turn from frame to
// frame while its position changes, so the rotation is converted again only when a matrix element
// the conversion reads differs, bit for bit, from the last ones: the rotation is always exactly
// mtMatrixToQuat's of the last matrix set.
//
// Main thread.
#pragma once

#include <cstring>

#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

namespace tvk {

class RootTransform {
public:
    RootTransform() { Convert(MATRIX4::IdentityMatrix); }

    void Set(const MATRIX4& m)
    {
        m_position = m.GetTranslation();
        if (!SameRotationPart(m)) Convert(m);
    }
    void Get(MATRIX4& m) const { mtMatrixFromAffineParts(m, m_position, m_rotation); }
    const VECTOR3& Position() const { return m_position; }
    const QUAT& Rotation() const { return m_rotation; }

private:
    // The elements mtMatrixToQuat reads: the 3x3 rotation part and m[3][3].
    bool SameRotationPart(const MATRIX4& m) const
    {
        return std::memcmp(m_basis[0], m.m[0], sizeof(m_basis[0])) == 0 &&
               std::memcmp(m_basis[1], m.m[1], sizeof(m_basis[1])) == 0 &&
               std::memcmp(m_basis[2], m.m[2], sizeof(m_basis[2])) == 0 &&
               std::memcmp(&m_homogeneous, &m.m[3][3], sizeof(m_homogeneous)) == 0;
    }
    void Convert(const MATRIX4& m)
    {
        mtMatrixToQuat(m, m_rotation);
        for (int row = 0; row < 3; ++row) std::memcpy(m_basis[row], m.m[row], sizeof(m_basis[row]));
        m_homogeneous = m.m[3][3];
    }

    float m_basis[3][3];
    float m_homogeneous;
    QUAT m_rotation;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
};

}  // namespace tvk
