// 4x4 float matrix for column vectors (p' = M * p), stored column by column:
// translation, rotation and scale, products, inversion and the three ways of
// applying a matrix to a point or a direction.
#pragma once

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

#include <array>
#include <cstddef>
#include <iosfwd>

namespace Ostrel
{

class Matrix4x4
{
public:
    // The zero matrix.
    constexpr Matrix4x4() = default;

    static Matrix4x4 Identity();
    static Matrix4x4 Zero() { return {}; }
    static Matrix4x4 Translate(const Vector3& t);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& s);
    // Translation * rotation * scale.
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& q, const Vector3& s);

    // Element, row and column access. Every row and column index must be 0
    // to 3: any other throws std::out_of_range, as the other indexed access
    // of the engine does.
    constexpr float operator()(int row, int col) const { return m_values[Index(row, col)]; }
    constexpr float& operator()(int row, int col) { return m_values[Index(row, col)]; }

    Vector4 GetColumn(int col) const;
    Vector4 GetRow(int row) const;
    void SetColumn(int col, const Vector4& v);

    float Determinant() const;
    // The inverse; a singular matrix gives the zero matrix.
    Matrix4x4 Inverse() const;
    Matrix4x4 Transpose() const;

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(const Vector4& v) const;

    // Full projective transform: divides by the resulting w.
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform: ignores the bottom row.
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Rotation and scale only.
    Vector3 MultiplyVector(const Vector3& v) const;

    // Column by column approximate equality, as for Vector4.
    bool operator==(const Matrix4x4& o) const;

private:
    // The storage position of (row, col), column by column.
    static constexpr std::size_t Index(int row, int col)
    {
        CheckIndex(row, "row");
        CheckIndex(col, "column");
        return static_cast<std::size_t>(col * 4 + row);
    }
    static constexpr void CheckIndex(int index, const char* what)
    {
        if (index < 0 || index > 3)
            ThrowBadIndex(index, what);
    }
    [[noreturn]] static void ThrowBadIndex(int index, const char* what);

    std::array<float, 16> m_values{};
};

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

} // namespace Ostrel
