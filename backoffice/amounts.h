#pragma once

// Quantities and amounts in dinars are whole numbers a JSON reader keeps exactly:
// at most 2^53 - 1 either way. Every sum and product of them is checked against that.

#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace kavenori::backoffice {

constexpr qint64 largestAmount = (qint64(1) << 53) - 1;

inline bool withinAmounts(qint64 value) {
    return value >= -largestAmount && value <= largestAmount;
}

// None when the result would leave ±largestAmount (or a 64-bit integer on the way).
inline std::optional<qint64> checkedSum(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum) || !withinAmounts(sum))
        return std::nullopt;
    return sum;
}

inline std::optional<qint64> checkedProduct(qint64 a, qint64 b) {
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product) || !withinAmounts(product))
        return std::nullopt;
    return product;
}

// A total shown for information (a product's stock over its variants), of values within
// the bounds: held at the bounds rather than wrong. Such a sum cannot overflow 64 bits.
inline qint64 cappedSum(qint64 a, qint64 b) {
    return std::clamp(a + b, -largestAmount, largestAmount);
}

} // namespace kavenori::backoffice
