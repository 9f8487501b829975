// Matrix4x4 construction, products, inversion by cofactors and point and
// vector transforms.
#include "platform/engine/Matrix4x4.h"

#include <ostream>
#include <stdexcept>
#include <string>

namespace Ostrel
{

// Builds and combines 4x4 float matrices that act on column vectors, so translation sits in column
// 3 and the right-hand factor of a product applies first. Elements are addressed as (row, column)
// and stored column by column, an order Adjugate shares so that Inverse can copy by plain index.
// Identity, Rotate and Scale write only some elements and count on a new matrix starting at zero.
Matrix4x4 Matrix4x4::Identity()
{
    Matrix4x4 m;
    for (int i = 0; i < 4; ++i)
    {
        m(i, i) = 1.0f;
    }
    return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& t)
{
    Matrix4x4 m = Identity();
    m(0, 3) = t.x;
    m(1, 3) = t.y;
    m(2, 3) = t.z;
    return m;
}

// Expects a unit quaternion; the result is not a pure rotation otherwise. A quarter turn about z,
// with z = w = 0.7071, gives zz = wz = 1, so m(0, 0) = 0 and m(1, 0) = 1: the x axis turns onto
// the y axis.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q)
{
    const float x2 = q.x * 2.0f;
    const float y2 = q.y * 2.0f;
    const float z2 = q.z * 2.0f;
    const float xx = q.x * x2;
    const float yy = q.y * y2;
    const float zz = q.z * z2;
    const float xy = q.x * y2;
    const float xz = q.x * z2;
    const float yz = q.y * z2;
    const float wx = q.w * x2;
    const float wy = q.w * y2;
    const float wz = q.w * z2;

    Matrix4x4 m;
    m(0, 0) = 1.0f - (yy + zz);
    m(0, 1) = xy - wz;
    m(0, 2) = xz + wy;
    m(1, 0) = xy + wz;
    m(1, 1) = 1.0f - (xx + zz);
    m(1, 2) = yz - wx;
    m(2, 0) = xz - wy;
    m(2, 1) = yz + wx;
    m(2, 2) = 1.0f - (xx + yy);
    m(3, 3) = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& s)
{
    Matrix4x4 m;
    m(0, 0) = s.x;
    m(1, 1) = s.y;
    m(2, 2) = s.z;
    m(3, 3) = 1.0f;
    return m;
}

// Equals Translate(t) * Rotate(q) * Scale(s) without the two products: a point is scaled, then
// rotated, then moved.
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s)
{
    Matrix4x4 m = Rotate(q);
    const float scale[3] = {s.x, s.y, s.z};
    for (int col = 0; col < 3; ++col)
    {
        for (int row = 0; row < 3; ++row)
        {
            // Scaling on the right multiplies whole columns, so s.x goes to column 0 and not to
            // row 0.
            m(row, col) *= scale[col];
        }
    }
    m(0, 3) = t.x;
    m(1, 3) = t.y;
    m(2, 3) = t.z;
    return m;
}

void Matrix4x4::ThrowBadIndex(int index, const char* what)
{
    throw std::out_of_range(std::string("Matrix4x4 ") + what + " index " + std::to_string(index) +
                            " is outside 0 to 3");
}

Vector4 Matrix4x4::GetColumn(int col) const
{
    return {(*this)(0, col), (*this)(1, col), (*this)(2, col), (*this)(3, col)};
}

Vector4 Matrix4x4::GetRow(int row) const
{
    return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)};
}

void Matrix4x4::SetColumn(int col, const Vector4& v)
{
    (*this)(0, col) = v.x;
    (*this)(1, col) = v.y;
    (*this)(2, col) = v.z;
    (*this)(3, col) = v.w;
}

namespace
{

// The 16 cofactors of m, laid out as the adjugate (the transposed cofactor
// matrix) in column order, so that inverse = adjugate / determinant.
std::array<float, 16> Adjugate(const Matrix4x4& m)
{
    const float a00 = m(0, 0), a01 = m(0, 1), a02 = m(0, 2), a03 = m(0, 3);
    const float a10 = m(1, 0), a11 = m(1, 1), a12 = m(1, 2), a13 = m(1, 3);
    const float a20 = m(2, 0), a21 = m(2, 1), a22 = m(2, 2), a23 = m(2, 3);
    const float a30 = m(3, 0), a31 = m(3, 1), a32 = m(3, 2), a33 = m(3, 3);

    // The s values are the 2x2 determinants of rows 0 and 1, the c values those of rows 2 and 3,
    // one for each pair of columns: s0 and c0 take columns 0 and 1, s5 and c5 columns 2 and 3.
    // Sharing them saves working out each 3x3 cofactor from scratch.
    const float s0 = a00 * a11 - a10 * a01;
    const float s1 = a00 * a12 - a10 * a02;
    const float s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02;
    const float s4 = a01 * a13 - a11 * a03;
    const float s5 = a02 * a13 - a12 * a03;
    const float c5 = a22 * a33 - a32 * a23;
    const float c4 = a21 * a33 - a31 * a23;
    const float c3 = a21 * a32 - a31 * a22;
    const float c2 = a20 * a33 - a30 * a23;
    const float c1 = a20 * a32 - a30 * a22;
    const float c0 = a20 * a31 - a30 * a21;

    // adj(row, col), written here row by row and returned column by column.
    const float adj[4][4] = {{a11 * c5 - a12 * c4 + a13 * c3, -a01 * c5 + a02 * c4 - a03 * c3,
                              a31 * s5 - a32 * s4 + a33 * s3, -a21 * s5 + a22 * s4 - a23 * s3},
                             {-a10 * c5 + a12 * c2 - a13 * c1, a00 * c5 - a02 * c2 + a03 * c1,
                              -a30 * s5 + a32 * s2 - a33 * s1, a20 * s5 - a22 * s2 + a23 * s1},
                             {a10 * c4 - a11 * c2 + a13 * c0, -a00 * c4 + a01 * c2 - a03 * c0,
                              a30 * s4 - a31 * s2 + a33 * s0, -a20 * s4 + a21 * s2 - a23 * s0},
                             {-a10 * c3 + a11 * c1 - a12 * c0, a00 * c3 - a01 * c1 + a02 * c0,
                              -a30 * s3 + a31 * s1 - a32 * s0, a20 * s3 - a21 * s1 + a22 * s0}};

    std::array<float, 16> out{};
    for (int col = 0; col < 4; ++col)
    {
        for (int row = 0; row < 4; ++row)
        {
            // Row 2, column 1 lands at index 1 * 4 + 2 = 6.
            out[col * 4 + row] = adj[row][col];
        }
    }
    return out;
}

} // namespace

float Matrix4x4::Determinant() const
{
    const std::array<float, 16> adj = Adjugate(*this);
    // Expansion along the first row: det = sum of m(0, k) * adj(k, 0).
    float det = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        // The first four entries of adj are its column 0, so adj[k] is adj(k, 0). For Scale(2, 3,
        // 4) only k = 0 counts: 2 * (3 * 4 * 1) = 24.
        det += (*this)(0, k) * adj[k];
    }
    return det;
}

Matrix4x4 Matrix4x4::Inverse() const
{
    const std::array<float, 16> adj = Adjugate(*this);
    float det = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        det += (*this)(0, k) * adj[k];
    }
    // Only a determinant of exactly zero counts as singular and yields the zero matrix, as for
    // Scale(1, 0, 1). A very small one is still divided by and gives very large elements.
    if (det == 0.0f)
    {
        return Zero();
    }
    Matrix4x4 inv;
    for (int i = 0; i < 16; ++i)
    {
        inv.m_values[i] = adj[i] / det;
    }
    return inv;
}

Matrix4x4 Matrix4x4::Transpose() const
{
    Matrix4x4 t;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            t(col, row) = (*this)(row, col);
        }
    }
    return t;
}

// Each element is a row of this matrix times a column of o, so (a * b) * v equals a * (b * v) up
// to rounding: b acts first.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const
{
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += (*this)(row, k) * o(k, col);
            }
            r(row, col) = sum;
        }
    }
    return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int row = 0; row < 4; ++row)
    {
        for (int k = 0; k < 4; ++k)
        {
            out[row] += (*this)(row, k) * in[k];
        }
    }
    return {out[0], out[1], out[2], out[3]};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const
{
    const Vector4 r = *this * Vector4(p, 1.0f);
    // The division by w makes projection matrices work. For a matrix from TRS the last row is 0,
    // 0, 0, 1, so w is 1 and the division changes nothing.
    return Vector3(r.x, r.y, r.z) / r.w;
}

// Leaves out the last row and the division, so it agrees with MultiplyPoint only where that row is
// 0, 0, 0, 1.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const
{
    const Matrix4x4& m = *this;
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

// Skips column 3, so directions are not moved: under Translate(5, 0, 0), the vector (1, 0, 0)
// stays as it is, while the point (1, 0, 0) becomes (6, 0, 0).
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const
{
    const Matrix4x4& m = *this;
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

bool Matrix4x4::operator==(const Matrix4x4& o) const
{
    for (int col = 0; col < 4; ++col)
    {
        // How close two elements must be is decided by Vector4's own comparison.
        if (!(GetColumn(col) == o.GetColumn(col)))
        {
            return false;
        }
    }
    return true;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m)
{
    for (int row = 0; row < 4; ++row)
    {
        // The brackets enclose all four rows, one to a line, and no line break follows the last.
        os << (row == 0 ? "[" : " ") << m.GetRow(row) << (row == 3 ? "]" : "\n");
    }
    return os;
}

} // namespace Ostrel
