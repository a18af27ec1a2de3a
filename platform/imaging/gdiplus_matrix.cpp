// World transforms: 3 x 2 matrices on row vectors, composed with Cairo's
// matrix arithmetic.
#include <cmath>
#include <numbers>

#include <cairo.h>

#include "imaging/imaging_library.h"

namespace Gdiplus {
namespace {

// Cairo's fields xx, yx, xy, yy, x0, y0 are m11, m12, m21, m22, dx, dy.
cairo_matrix_t toCairo(const REAL* m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m[0], m[1], m[2], m[3], m[4], m[5]);
    return c;
}

}  // namespace

Matrix::Matrix() {
    if (!platform::imagingCallAllowed()) SetStatus(GdiplusNotInitialized);
}

Matrix::~Matrix() { platform::imagingCallAllowed(); }

Status Matrix::Translate(REAL offsetX, REAL offsetY, MatrixOrder order) {
    if (!platform::imagingCallAllowed()) return SetStatus(GdiplusNotInitialized);
    const REAL translation[6] = {1, 0, 0, 1, offsetX, offsetY};
    return Multiply(translation, order);
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
    if (!platform::imagingCallAllowed()) return SetStatus(GdiplusNotInitialized);
    const double radians = angle * std::numbers::pi / 180;
    const auto c = static_cast<REAL>(std::cos(radians));
    const auto s = static_cast<REAL>(std::sin(radians));
    const REAL rotation[6] = {c, s, -s, c, 0, 0};
    return Multiply(rotation, order);
}

Status Matrix::GetElements(REAL* m) const {
    if (!platform::imagingCallAllowed()) return SetStatus(GdiplusNotInitialized);
    if (!m) return SetStatus(InvalidParameter);
    for (int i = 0; i < 6; ++i) m[i] = m_elements[i];
    return Ok;
}

// Prepend makes `other` act first on points (other * this); Append makes it
// act last (this * other). cairo_matrix_multiply(r, a, b) applies a, then b.
Status Matrix::Multiply(const REAL* other, MatrixOrder order) {
    if (order != MatrixOrderPrepend && order != MatrixOrderAppend) return SetStatus(InvalidParameter);
    const cairo_matrix_t self = toCairo(m_elements);
    const cairo_matrix_t operand = toCairo(other);
    cairo_matrix_t product;
    if (order == MatrixOrderPrepend) {
        cairo_matrix_multiply(&product, &operand, &self);
    } else {
        cairo_matrix_multiply(&product, &self, &operand);
    }
    const double elements[6] = {product.xx, product.yx, product.xy, product.yy, product.x0, product.y0};
    for (int i = 0; i < 6; ++i) m_elements[i] = static_cast<REAL>(elements[i]);
    return Ok;
}

}  // namespace Gdiplus
