// MixedArgsLib.cpp — a small C library (libkvmixed.so) that the console's and the runner's tests
// call from scripts: whole and floating arguments mixed in one call, Int64 and Extended results.
#include <cmath>
#include <cstdint>

extern "C" {

// a * b + trunc(x * 100) + trunc(y * 10): each argument lands in its own term, so one that
// arrives in the wrong place or width changes the sum.
int64_t kv_weigh(int32_t a, double x, int64_t b, float y) {
    return int64_t(a) * b + int64_t(std::trunc(x * 100)) + int64_t(std::trunc(y * 10));
}

// x * 2^n + d + k: with n far past Double's range the result exists only as an Extended.
long double kv_scale(long double x, int32_t n, double d, int64_t k) {
    return std::ldexp(x, n) + (long double)d + (long double)k;
}

} // extern "C"
