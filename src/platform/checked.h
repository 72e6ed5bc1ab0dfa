#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace vantrel {

// Raised when an integer computation or narrowing leaves its type's range,
// where the original's run-time overflow checks would have raised.
class OverflowError : public std::overflow_error
{
public:
    using std::overflow_error::overflow_error;
};

// True when index names an element of a list of that length.
constexpr bool ValidIndex(int64_t index, int64_t length)
{
    return index >= 0 && index < length;
}

template<typename T>
T checkedAdd(T a, T b)
{
    static_assert(std::is_integral_v<T>);
    T r;
    if (__builtin_add_overflow(a, b, &r))
        throw OverflowError("integer overflow in addition");
    return r;
}

template<typename T>
T checkedSub(T a, T b)
{
    static_assert(std::is_integral_v<T>);
    T r;
    if (__builtin_sub_overflow(a, b, &r))
        throw OverflowError("integer overflow in subtraction");
    return r;
}

template<typename T>
T checkedMul(T a, T b)
{
    static_assert(std::is_integral_v<T>);
    T r;
    if (__builtin_mul_overflow(a, b, &r))
        throw OverflowError("integer overflow in multiplication");
    return r;
}

// Narrows an integer to To, throwing when the value does not fit.
template<typename To, typename From>
To checkedNarrow(From v)
{
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    To r;
    if (__builtin_add_overflow(v, From(0), &r))
        throw OverflowError("integer value out of range in conversion");
    return r;
}

// Round half to even, the processor's default rounding (never std::round).
inline double roundHalfEven(double v)
{
    return std::nearbyint(v);
}

namespace detail {
constexpr double pow2(int n)
{
    double r = 1.0;
    while (n-- > 0)
        r *= 2.0;
    return r;
}
} // namespace detail

// Rounds half to even into an integer type; throws when the result does not fit
// (or the value is not finite).
template<typename To>
To roundTo(double v)
{
    static_assert(std::is_integral_v<To>);
    const double r = std::nearbyint(v);
    // 2^digits is exact in a double; comparing against it avoids the inexact
    // max() of 64-bit types.
    constexpr double upper = detail::pow2(std::numeric_limits<To>::digits);
    constexpr double lower = std::is_signed_v<To> ? -upper : 0.0;
    if (!(r >= lower && r < upper))
        throw OverflowError("floating-point value out of integer range");
    return static_cast<To>(r);
}

// Truncates toward zero into an integer type; throws when out of range.
template<typename To>
To truncTo(double v)
{
    static_assert(std::is_integral_v<To>);
    const double r = std::trunc(v);
    constexpr double upper = detail::pow2(std::numeric_limits<To>::digits);
    constexpr double lower = std::is_signed_v<To> ? -upper : 0.0;
    if (!(r >= lower && r < upper))
        throw OverflowError("floating-point value out of integer range");
    return static_cast<To>(r);
}

} // namespace vantrel
