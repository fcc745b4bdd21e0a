// Matrix4.h: the 4x4 float matrix, sixteen floats m[row][column] in row order.
//
// Points are row vectors transformed as p x M. Rows 0, 1 and 2 are the local X, Y and Z axes,
// row 3 the translation, and column 3 is (0, 0, 0, 1) for affine matrices; A x B therefore
// applies A first. Y is up; a yaw of 0 faces +Z and a positive yaw turns +Z towards +X. The
// sixteen floats stay in row-major order because matrices are copied as blocks and the axis
// accessors view rows as `VECTOR3`. Default construction leaves the elements unset.
#pragma once

#include <type_traits>

#include "foundation/math/Vector.h"

class scStream;

struct MATRIX4 {
    float m[4][4];

    MATRIX4() = default;
    // Rows 0..3 from the axes and the translation; column 3 becomes (0, 0, 0, 1).
    constexpr MATRIX4(const VECTOR3& xAxis, const VECTOR3& yAxis, const VECTOR3& zAxis, const VECTOR3& translation)
        : m{{xAxis.x, xAxis.y, xAxis.z, 0.0f},
            {yAxis.x, yAxis.y, yAxis.z, 0.0f},
            {zAxis.x, zAxis.y, zAxis.z, 0.0f},
            {translation.x, translation.y, translation.z, 1.0f}}
    {
    }

    void Set(const VECTOR3& xAxis, const VECTOR3& yAxis, const VECTOR3& zAxis, const VECTOR3& translation)
    {
        *this = MATRIX4(xAxis, yAxis, zAxis, translation);
    }

    // Rows 0..3 viewed as vectors (the first three floats of the row).
    const VECTOR3& GetXVector() const { return RowView(0); }
    const VECTOR3& GetYVector() const { return RowView(1); }
    const VECTOR3& GetZVector() const { return RowView(2); }
    const VECTOR3& GetTranslation() const { return RowView(3); }
    // Writes the first three elements of row 3 only.
    void SetTranslation(const VECTOR3& t)
    {
        m[3][0] = t.x;
        m[3][1] = t.y;
        m[3][2] = t.z;
    }

    VECTOR3 GetRow(int i) const { return VECTOR3(m[i][0], m[i][1], m[i][2]); }
    VECTOR3 GetCol(int i) const { return VECTOR3(m[0][i], m[1][i], m[2][i]); }

    // Each makes the whole matrix one rotation about the named axis (no translation).
    void SetRotationX(float angle);
    void SetRotationY(float angle);
    // The same from the sine and cosine of the angle, for a caller that has them already.
    void SetRotationY(float sine, float cosine);
    void SetRotationZ(float angle);

    // Euler angles: x the pitch, y the yaw, z the roll; the matrix is Rz x Rx x Ry.
    void SetRotation(const VECTOR3& angles);
    // Recovers the angles of `SetRotation`; looking straight up or down the roll is 0.
    void GetRotation(VECTOR3& angles) const;
    float GetRotationX() const;
    float GetRotationY() const;
    float GetRotationZ() const;
    // The rotation's roll taken out: what `SetRotation` makes of `GetRotation`'s angles with the
    // roll set to 0 (within rounding), built from the rotation's forward row without taking the
    // angles out and putting them back. The translation stays.
    void RemoveRoll();
    // Rows 0-2 as RemoveRoll makes them from the forward row (fx, fy, fz), the rest untouched.
    // False, writing nothing, looking straight up or down or without a forward direction: there
    // the angles' rules need the whole rotation.
    bool SetRollFreeRotation(float fx, float fy, float fz);

    // The save-state form: the sixteen floats as 64 little-endian bytes in row order at the
    // stream's position. False (nothing written or read, position unchanged) when the stream
    // lacks 64 bytes of room, respectively of readable data.
    bool SaveState(scStream& stream) const;
    bool LoadState(scStream& stream);

    static const MATRIX4 IdentityMatrix;

private:
    const VECTOR3& RowView(int row) const { return *reinterpret_cast<const VECTOR3*>(m[row]); }
};

inline constexpr MATRIX4 MATRIX4::IdentityMatrix(VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f),
                                                 VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 0.0f, 0.0f));

// The product A x B (A applied first).
MATRIX4 operator*(const MATRIX4& a, const MATRIX4& b);

static_assert(sizeof(MATRIX4) == 16 * sizeof(float), "MATRIX4 is sixteen row-major floats");
static_assert(std::is_trivially_copyable_v<MATRIX4> && std::is_standard_layout_v<MATRIX4>);
