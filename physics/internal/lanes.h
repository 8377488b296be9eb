#pragma once
// Lanes: a float of each of N members side by side, and a mask of them. The kernels
// (batched_kernels.h) are written once over a lane type; each width is the same
// arithmetic in the same order, so every width gives the same bits:
//
//   Lanes1   plain floats and bools (the scalar path; SPRYMESH_SIMD off builds only this)
//   Lanes4   SSE, __m128; or WebAssembly SIMD, v128_t (a build with -msimd128)
//   Lanes8   AVX, __m256: defined only where the translation unit is built for AVX
//            (batched_kernels_avx.cpp), and run only where the processor has it
//
// The comparisons are those of C++ on floats: <=, <, > and == are false for a lane
// that is no number, != is true. Select is bitwise, as the 1-lane form's ?: is exact.
// Everything here has internal linkage: the AVX unit's copies never stand in for the
// others' at link time.
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) && !defined(SPRYMESH_NO_SIMD)
#define SPRYMESH_LANES4 1
#include <emmintrin.h>
#include <xmmintrin.h>
#elif defined(__wasm_simd128__) && !defined(SPRYMESH_NO_SIMD)
#define SPRYMESH_LANES4 1
#define SPRYMESH_LANES4_WASM 1
#include <wasm_simd128.h>
#endif
#if defined(SPRYMESH_LANES4) && defined(__AVX__)
#define SPRYMESH_LANES8 1
#include <immintrin.h>
#endif

/// A kernel, always inlined into its run: the run's loop keeps its registers.
#define SPRYMESH_KERNEL inline __attribute__((always_inline))

namespace sm::detail {
namespace {

/// The kept lanes of a mask of four, closed up: for each mask the kept lanes in
/// order, then the others (so every lane written is one of the four); each lane's
/// count of kept lanes before it; and their number.
struct CloseUp4 {
    alignas(16) int take[16][4];
    alignas(16) int before[16][4];
    int count[16];
};

constexpr CloseUp4 MakeCloseUp4() {
    CloseUp4 t{};
    for (int m = 0; m < 16; ++m) {
        int n = 0;
        for (int l = 0; l < 4; ++l) {
            t.before[m][l] = n;
            if (m >> l & 1) t.take[m][n++] = l;
        }
        t.count[m] = n;
        for (int l = 0, k = n; l < 4; ++l) {
            if (!(m >> l & 1)) t.take[m][k++] = l;
        }
    }
    return t;
}

constexpr CloseUp4 kCloseUp4 = MakeCloseUp4();

// ---------------------------------------------------------------------------
// One lane.

struct Mask1 {
    bool v;
};
struct Lanes1 {
    static constexpr int kWidth = 1;
    using Mask = Mask1;
    float v;

    static Lanes1 Set(float x) { return {x}; }
    static Lanes1 Load(const float* p) { return {*p}; }
    void Store(float* p) const { *p = v; }
    /// Four floats from `offset` on of the record rows[idx[0]]: the lanes of c0..c3.
    template <class T>
    static void Load4(const T* rows, const int* idx, size_t offset, Lanes1& c0, Lanes1& c1,
                      Lanes1& c2, Lanes1& c3) {
        const float* p = reinterpret_cast<const float*>(rows + idx[0]) + offset;
        c0.v = p[0];
        c1.v = p[1];
        c2.v = p[2];
        c3.v = p[3];
    }
    template <class T>
    static void Store4(T* rows, const int* idx, size_t offset, Lanes1 c0, Lanes1 c1, Lanes1 c2,
                       Lanes1 c3) {
        float* p = reinterpret_cast<float*>(rows + idx[0]) + offset;
        p[0] = c0.v;
        p[1] = c1.v;
        p[2] = c2.v;
        p[3] = c3.v;
    }
    /// The first two floats of the record rows[idx[0]] (a mass's point): half the
    /// reads and writes of Load4 and Store4 where the rest is not needed.
    template <class T>
    static void Load2(const T* rows, const int* idx, Lanes1& c0, Lanes1& c1) {
        const float* p = reinterpret_cast<const float*>(rows + idx[0]);
        c0.v = p[0];
        c1.v = p[1];
    }
    template <class T>
    static void Store2(T* rows, const int* idx, Lanes1 c0, Lanes1 c1) {
        float* p = reinterpret_cast<float*>(rows + idx[0]);
        p[0] = c0.v;
        p[1] = c1.v;
    }
    /// Stores the lanes of mask at `to`, closed up (the others may be written past
    /// them); returns how many.
    static int StoreKept(float* to, Lanes1 x, Mask1 keep) {
        *to = x.v;
        return keep.v;
    }
    static int StoreKept(int* to, const int* from, Mask1 keep) {
        *to = *from;
        return keep.v;
    }
    /// The whole numbers first, first + 1, ... of the kept lanes at `to`, closed up.
    static int StoreKeptIndices(int* to, int first, Mask1 keep) {
        *to = first;
        return keep.v;
    }
    /// where[l] = at plus the count of kept lanes before lane l.
    static void KeptBefore(int at, Mask1, int* where) { where[0] = at; }
    /// The first `count` lanes.
    static Mask1 First(int count) { return {count > 0}; }
};

inline Lanes1 operator+(Lanes1 a, Lanes1 b) {
    return {a.v + b.v};
}
inline Lanes1 operator-(Lanes1 a, Lanes1 b) {
    return {a.v - b.v};
}
inline Lanes1 operator*(Lanes1 a, Lanes1 b) {
    return {a.v * b.v};
}
inline Lanes1 operator/(Lanes1 a, Lanes1 b) {
    return {a.v / b.v};
}
inline Lanes1 Sqrt(Lanes1 a) {
    return {std::sqrt(a.v)};
}
/// a > b ? a : b, as the vector unit's max (the second when either is no number).
inline Lanes1 Max(Lanes1 a, Lanes1 b) {
    return {a.v > b.v ? a.v : b.v};
}
inline Lanes1 Abs(Lanes1 a) {
    return {std::fabs(a.v)};
}
inline Mask1 operator<=(Lanes1 a, Lanes1 b) {
    return {a.v <= b.v};
}
inline Mask1 operator<(Lanes1 a, Lanes1 b) {
    return {a.v < b.v};
}
inline Mask1 operator>(Lanes1 a, Lanes1 b) {
    return {a.v > b.v};
}
inline Mask1 operator==(Lanes1 a, Lanes1 b) {
    return {a.v == b.v};
}
inline Mask1 operator!=(Lanes1 a, Lanes1 b) {
    return {a.v != b.v};
}
inline Mask1 operator&(Mask1 a, Mask1 b) {
    return {a.v && b.v};
}
inline Mask1 operator|(Mask1 a, Mask1 b) {
    return {a.v || b.v};
}
inline Lanes1 Select(Mask1 m, Lanes1 yes, Lanes1 no) {
    return m.v ? yes : no;
}
inline int Bits(Mask1 m) {
    return m.v;
}

#if defined(SPRYMESH_LANES4) && !defined(SPRYMESH_LANES4_WASM)
// ---------------------------------------------------------------------------
// Four lanes (SSE).

struct Mask4 {
    __m128 v;
};
struct Lanes4 {
    static constexpr int kWidth = 4;
    using Mask = Mask4;
    __m128 v;

    static Lanes4 Set(float x) { return {_mm_set1_ps(x)}; }
    static Lanes4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
    void Store(float* p) const { _mm_storeu_ps(p, v); }
    template <class T>
    static void Load4(const T* rows, const int* idx, size_t offset, Lanes4& c0, Lanes4& c1,
                      Lanes4& c2, Lanes4& c3) {
        __m128 r0 = _mm_load_ps(reinterpret_cast<const float*>(rows + idx[0]) + offset);
        __m128 r1 = _mm_load_ps(reinterpret_cast<const float*>(rows + idx[1]) + offset);
        __m128 r2 = _mm_load_ps(reinterpret_cast<const float*>(rows + idx[2]) + offset);
        __m128 r3 = _mm_load_ps(reinterpret_cast<const float*>(rows + idx[3]) + offset);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        c0.v = r0;
        c1.v = r1;
        c2.v = r2;
        c3.v = r3;
    }
    template <class T>
    static void Store4(T* rows, const int* idx, size_t offset, Lanes4 c0, Lanes4 c1, Lanes4 c2,
                       Lanes4 c3) {
        __m128 r0 = c0.v, r1 = c1.v, r2 = c2.v, r3 = c3.v;
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(reinterpret_cast<float*>(rows + idx[0]) + offset, r0);
        _mm_store_ps(reinterpret_cast<float*>(rows + idx[1]) + offset, r1);
        _mm_store_ps(reinterpret_cast<float*>(rows + idx[2]) + offset, r2);
        _mm_store_ps(reinterpret_cast<float*>(rows + idx[3]) + offset, r3);
    }
    /// Two records' pairs to a register, [x0 y0 x1 y1]; the x and y of the four split
    /// out of two of them.
    template <class T>
    static void Load2(const T* rows, const int* idx, Lanes4& c0, Lanes4& c1) {
        const __m128 r01 = Pair(rows, idx[0], idx[1]), r23 = Pair(rows, idx[2], idx[3]);
        c0.v = _mm_shuffle_ps(r01, r23, _MM_SHUFFLE(2, 0, 2, 0));
        c1.v = _mm_shuffle_ps(r01, r23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    template <class T>
    static void Store2(T* rows, const int* idx, Lanes4 c0, Lanes4 c1) {
        StorePair(rows, idx[0], idx[1], _mm_unpacklo_ps(c0.v, c1.v));
        StorePair(rows, idx[2], idx[3], _mm_unpackhi_ps(c0.v, c1.v));
    }
    /// The first two floats of rows[i] and of rows[j], side by side.
    template <class T>
    static __m128 Pair(const T* rows, int i, int j) {
        const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(rows + i));
        return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(rows + j));
    }
    /// Pair's store: [x0 y0 x1 y1] to the first two floats of rows[i] and of rows[j].
    template <class T>
    static void StorePair(T* rows, int i, int j, __m128 r) {
        _mm_storel_pi(reinterpret_cast<__m64*>(rows + i), r);
        _mm_storeh_pi(reinterpret_cast<__m64*>(rows + j), r);
    }
    /// Lane by lane, each written and `to` moved on by the mask's bit: no branch.
    static int StoreKept(float* to, Lanes4 x, Mask4 keep) {
        alignas(16) float v[4];
        _mm_store_ps(v, x.v);
        const int bits = _mm_movemask_ps(keep.v);
        int n = 0;
        for (int l = 0; l < 4; ++l) {
            to[n] = v[l];
            n += bits >> l & 1;
        }
        return n;
    }
    static int StoreKept(int* to, const int* from, Mask4 keep) {
        const int bits = _mm_movemask_ps(keep.v);
        int n = 0;
        for (int l = 0; l < 4; ++l) {
            to[n] = from[l];
            n += bits >> l & 1;
        }
        return n;
    }
    /// Through the close-up table, in one store (`to` has room for four).
    static int StoreKeptIndices(int* to, int first, Mask4 keep) {
        const int bits = _mm_movemask_ps(keep.v);
        const __m128i take = _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[bits]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_add_epi32(_mm_set1_epi32(first), take));
        return kCloseUp4.count[bits];
    }
    static void KeptBefore(int at, Mask4 keep, int* where) {
        const __m128i before = _mm_load_si128(
            reinterpret_cast<const __m128i*>(kCloseUp4.before[_mm_movemask_ps(keep.v)]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(where),
                         _mm_add_epi32(_mm_set1_epi32(at), before));
    }
    static Mask4 First(int count) {
        return {
            _mm_castsi128_ps(_mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(count)))};
    }
};

inline Lanes4 operator+(Lanes4 a, Lanes4 b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline Lanes4 operator-(Lanes4 a, Lanes4 b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline Lanes4 operator*(Lanes4 a, Lanes4 b) {
    return {_mm_mul_ps(a.v, b.v)};
}
inline Lanes4 operator/(Lanes4 a, Lanes4 b) {
    return {_mm_div_ps(a.v, b.v)};
}
inline Lanes4 Sqrt(Lanes4 a) {
    return {_mm_sqrt_ps(a.v)};
}
inline Lanes4 Max(Lanes4 a, Lanes4 b) {
    return {_mm_max_ps(a.v, b.v)};
}
inline Lanes4 Abs(Lanes4 a) {
    return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))};
}
inline Mask4 operator<=(Lanes4 a, Lanes4 b) {
    return {_mm_cmple_ps(a.v, b.v)};
}
inline Mask4 operator<(Lanes4 a, Lanes4 b) {
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline Mask4 operator>(Lanes4 a, Lanes4 b) {
    return {_mm_cmpgt_ps(a.v, b.v)};
}
inline Mask4 operator==(Lanes4 a, Lanes4 b) {
    return {_mm_cmpeq_ps(a.v, b.v)};
}
inline Mask4 operator!=(Lanes4 a, Lanes4 b) {
    return {_mm_cmpneq_ps(a.v, b.v)};
}
inline Mask4 operator&(Mask4 a, Mask4 b) {
    return {_mm_and_ps(a.v, b.v)};
}
inline Mask4 operator|(Mask4 a, Mask4 b) {
    return {_mm_or_ps(a.v, b.v)};
}
inline Lanes4 Select(Mask4 m, Lanes4 yes, Lanes4 no) {
    return {_mm_or_ps(_mm_and_ps(m.v, yes.v), _mm_andnot_ps(m.v, no.v))};
}
inline int Bits(Mask4 m) {
    return _mm_movemask_ps(m.v);
}
#endif

#if defined(SPRYMESH_LANES4_WASM)
// ---------------------------------------------------------------------------
// Four lanes (WebAssembly SIMD), the same operations as the SSE ones lane for lane.
// Where WebAssembly's own instruction rounds or treats a no-number otherwise (its
// min and max propagate a no-number, pmax keeps the first operand), the SSE
// meaning is built from a comparison and a select, so both give the same bits.

struct Mask4 {
    v128_t v;
};
struct Lanes4 {
    static constexpr int kWidth = 4;
    using Mask = Mask4;
    v128_t v;

    static Lanes4 Set(float x) { return {wasm_f32x4_splat(x)}; }
    static Lanes4 Load(const float* p) { return {wasm_v128_load(p)}; }
    void Store(float* p) const { wasm_v128_store(p, v); }
    template <class T>
    static void Load4(const T* rows, const int* idx, size_t offset, Lanes4& c0, Lanes4& c1,
                      Lanes4& c2, Lanes4& c3) {
        v128_t r0 = wasm_v128_load(reinterpret_cast<const float*>(rows + idx[0]) + offset);
        v128_t r1 = wasm_v128_load(reinterpret_cast<const float*>(rows + idx[1]) + offset);
        v128_t r2 = wasm_v128_load(reinterpret_cast<const float*>(rows + idx[2]) + offset);
        v128_t r3 = wasm_v128_load(reinterpret_cast<const float*>(rows + idx[3]) + offset);
        Transpose(r0, r1, r2, r3);
        c0.v = r0;
        c1.v = r1;
        c2.v = r2;
        c3.v = r3;
    }
    template <class T>
    static void Store4(T* rows, const int* idx, size_t offset, Lanes4 c0, Lanes4 c1, Lanes4 c2,
                       Lanes4 c3) {
        v128_t r0 = c0.v, r1 = c1.v, r2 = c2.v, r3 = c3.v;
        Transpose(r0, r1, r2, r3);
        wasm_v128_store(reinterpret_cast<float*>(rows + idx[0]) + offset, r0);
        wasm_v128_store(reinterpret_cast<float*>(rows + idx[1]) + offset, r1);
        wasm_v128_store(reinterpret_cast<float*>(rows + idx[2]) + offset, r2);
        wasm_v128_store(reinterpret_cast<float*>(rows + idx[3]) + offset, r3);
    }
    /// Two records' pairs to a register, [x0 y0 x1 y1]; the x and y of the four split
    /// out of two of them.
    template <class T>
    static void Load2(const T* rows, const int* idx, Lanes4& c0, Lanes4& c1) {
        const v128_t r01 = Pair(rows, idx[0], idx[1]), r23 = Pair(rows, idx[2], idx[3]);
        c0.v = wasm_i32x4_shuffle(r01, r23, 0, 2, 4, 6);
        c1.v = wasm_i32x4_shuffle(r01, r23, 1, 3, 5, 7);
    }
    template <class T>
    static void Store2(T* rows, const int* idx, Lanes4 c0, Lanes4 c1) {
        StorePair(rows, idx[0], idx[1], wasm_i32x4_shuffle(c0.v, c1.v, 0, 4, 1, 5));
        StorePair(rows, idx[2], idx[3], wasm_i32x4_shuffle(c0.v, c1.v, 2, 6, 3, 7));
    }
    /// The first two floats of rows[i] and of rows[j], side by side.
    template <class T>
    static v128_t Pair(const T* rows, int i, int j) {
        const v128_t lo = wasm_v128_load64_zero(rows + i);
        return wasm_v128_load64_lane(rows + j, lo, 1);
    }
    template <class T>
    static void StorePair(T* rows, int i, int j, v128_t r) {
        wasm_v128_store64_lane(rows + i, r, 0);
        wasm_v128_store64_lane(rows + j, r, 1);
    }
    static int StoreKept(float* to, Lanes4 x, Mask4 keep) {
        alignas(16) float v[4];
        wasm_v128_store(v, x.v);
        const int bits = wasm_i32x4_bitmask(keep.v);
        int n = 0;
        for (int l = 0; l < 4; ++l) {
            to[n] = v[l];
            n += bits >> l & 1;
        }
        return n;
    }
    static int StoreKept(int* to, const int* from, Mask4 keep) {
        const int bits = wasm_i32x4_bitmask(keep.v);
        int n = 0;
        for (int l = 0; l < 4; ++l) {
            to[n] = from[l];
            n += bits >> l & 1;
        }
        return n;
    }
    static int StoreKeptIndices(int* to, int first, Mask4 keep) {
        const int bits = wasm_i32x4_bitmask(keep.v);
        wasm_v128_store(to, wasm_i32x4_add(wasm_i32x4_splat(first),
                                           wasm_v128_load(kCloseUp4.take[bits])));
        return kCloseUp4.count[bits];
    }
    static void KeptBefore(int at, Mask4 keep, int* where) {
        const int bits = wasm_i32x4_bitmask(keep.v);
        wasm_v128_store(where,
                        wasm_i32x4_add(wasm_i32x4_splat(at), wasm_v128_load(kCloseUp4.before[bits])));
    }
    static Mask4 First(int count) {
        return {wasm_i32x4_lt(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat(count))};
    }

private:
    static void Transpose(v128_t& r0, v128_t& r1, v128_t& r2, v128_t& r3) {
        const v128_t t0 = wasm_i32x4_shuffle(r0, r1, 0, 4, 1, 5);
        const v128_t t1 = wasm_i32x4_shuffle(r2, r3, 0, 4, 1, 5);
        const v128_t t2 = wasm_i32x4_shuffle(r0, r1, 2, 6, 3, 7);
        const v128_t t3 = wasm_i32x4_shuffle(r2, r3, 2, 6, 3, 7);
        r0 = wasm_i64x2_shuffle(t0, t1, 0, 2);
        r1 = wasm_i64x2_shuffle(t0, t1, 1, 3);
        r2 = wasm_i64x2_shuffle(t2, t3, 0, 2);
        r3 = wasm_i64x2_shuffle(t2, t3, 1, 3);
    }
};

inline Lanes4 operator+(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_add(a.v, b.v)};
}
inline Lanes4 operator-(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_sub(a.v, b.v)};
}
inline Lanes4 operator*(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_mul(a.v, b.v)};
}
inline Lanes4 operator/(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_div(a.v, b.v)};
}
inline Lanes4 Sqrt(Lanes4 a) {
    return {wasm_f32x4_sqrt(a.v)};
}
/// a > b ? a : b (the second when either is no number), as the other widths.
inline Lanes4 Max(Lanes4 a, Lanes4 b) {
    return {wasm_v128_bitselect(a.v, b.v, wasm_f32x4_gt(a.v, b.v))};
}
inline Lanes4 Abs(Lanes4 a) {
    return {wasm_f32x4_abs(a.v)};
}
inline Mask4 operator<=(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_le(a.v, b.v)};
}
inline Mask4 operator<(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_lt(a.v, b.v)};
}
inline Mask4 operator>(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_gt(a.v, b.v)};
}
inline Mask4 operator==(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_eq(a.v, b.v)};
}
inline Mask4 operator!=(Lanes4 a, Lanes4 b) {
    return {wasm_f32x4_ne(a.v, b.v)};
}
inline Mask4 operator&(Mask4 a, Mask4 b) {
    return {wasm_v128_and(a.v, b.v)};
}
inline Mask4 operator|(Mask4 a, Mask4 b) {
    return {wasm_v128_or(a.v, b.v)};
}
inline Lanes4 Select(Mask4 m, Lanes4 yes, Lanes4 no) {
    return {wasm_v128_bitselect(yes.v, no.v, m.v)};
}
inline int Bits(Mask4 m) {
    return wasm_i32x4_bitmask(m.v);
}
#endif

#if defined(SPRYMESH_LANES8)
// ---------------------------------------------------------------------------
// Eight lanes (AVX). Never "fma": a fused multiply-add rounds once where the other
// widths round twice.
//
// Eight records as lanes, lane l record l: the four-record transpose in each 128-bit
// half, records 0-3 in the low halves and 4-7 in the high ones.
//
//   row k = [ record k: 4 floats | record k+4: 4 floats ]     k = 0..3
//   c0    = [ r0 r1 r2 r3        | r4 r5 r6 r7 ]              (the first float of each)
//
// The transpose is its own inverse, so the store is the load backwards.

struct Mask8 {
    __m256 v;
};
struct Lanes8 {
    static constexpr int kWidth = 8;
    using Mask = Mask8;
    __m256 v;

    static Lanes8 Set(float x) { return {_mm256_set1_ps(x)}; }
    static Lanes8 Load(const float* p) { return {_mm256_loadu_ps(p)}; }
    void Store(float* p) const { _mm256_storeu_ps(p, v); }
    template <class T>
    static void Load4(const T* rows, const int* idx, size_t offset, Lanes8& c0, Lanes8& c1,
                      Lanes8& c2, Lanes8& c3) {
        __m256 r[4];
        for (int k = 0; k < 4; ++k) {
            const float* lo = reinterpret_cast<const float*>(rows + idx[k]) + offset;
            const float* hi = reinterpret_cast<const float*>(rows + idx[k + 4]) + offset;
            r[k] =
                _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(lo)), _mm_load_ps(hi), 1);
        }
        Transpose(r[0], r[1], r[2], r[3]);
        c0.v = r[0];
        c1.v = r[1];
        c2.v = r[2];
        c3.v = r[3];
    }
    template <class T>
    static void Store4(T* rows, const int* idx, size_t offset, Lanes8 c0, Lanes8 c1, Lanes8 c2,
                       Lanes8 c3) {
        __m256 r[4] = {c0.v, c1.v, c2.v, c3.v};
        Transpose(r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k) {
            _mm_store_ps(reinterpret_cast<float*>(rows + idx[k]) + offset,
                         _mm256_castps256_ps128(r[k]));
            _mm_store_ps(reinterpret_cast<float*>(rows + idx[k + 4]) + offset,
                         _mm256_extractf128_ps(r[k], 1));
        }
    }
    /// As Lanes4's, a half at a time: [x0 y0 x1 y1 | x4 y4 x5 y5] and
    /// [x2 y2 x3 y3 | x6 y6 x7 y7] split into the x and y of the eight.
    template <class T>
    static void Load2(const T* rows, const int* idx, Lanes8& c0, Lanes8& c1) {
        const __m256 r0 =
            _mm256_insertf128_ps(_mm256_castps128_ps256(Lanes4::Pair(rows, idx[0], idx[1])),
                                 Lanes4::Pair(rows, idx[4], idx[5]), 1);
        const __m256 r1 =
            _mm256_insertf128_ps(_mm256_castps128_ps256(Lanes4::Pair(rows, idx[2], idx[3])),
                                 Lanes4::Pair(rows, idx[6], idx[7]), 1);
        c0.v = _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0));
        c1.v = _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1));
    }
    template <class T>
    static void Store2(T* rows, const int* idx, Lanes8 c0, Lanes8 c1) {
        const __m256 r0 = _mm256_unpacklo_ps(c0.v, c1.v), r1 = _mm256_unpackhi_ps(c0.v, c1.v);
        Lanes4::StorePair(rows, idx[0], idx[1], _mm256_castps256_ps128(r0));
        Lanes4::StorePair(rows, idx[2], idx[3], _mm256_castps256_ps128(r1));
        Lanes4::StorePair(rows, idx[4], idx[5], _mm256_extractf128_ps(r0, 1));
        Lanes4::StorePair(rows, idx[6], idx[7], _mm256_extractf128_ps(r1, 1));
    }
    /// Through lane permutes: each half closed up over its kept lanes, the low half's
    /// first. Each half writes all four lanes, the ones past its kept ones too.
    static int StoreKept(float* to, Lanes8 x, Mask8 keep) {
        const int bits = _mm256_movemask_ps(keep.v);
        const int low = kCloseUp4.count[bits & 15];
        const __m256 c = _mm256_permutevar_ps(x.v, Take(bits));
        _mm_storeu_ps(to, _mm256_castps256_ps128(c));
        _mm_storeu_ps(to + low, _mm256_extractf128_ps(c, 1));
        return low + kCloseUp4.count[bits >> 4];
    }
    static int StoreKept(int* to, const int* from, Mask8 keep) {
        const Lanes8 x{_mm256_loadu_ps(reinterpret_cast<const float*>(from))};
        return StoreKept(reinterpret_cast<float*>(to), x, keep);
    }
    static int StoreKeptIndices(int* to, int first, Mask8 keep) {
        const int bits = _mm256_movemask_ps(keep.v);
        const int low = kCloseUp4.count[bits & 15];
        const __m128i lo =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[bits & 15]));
        const __m128i hi =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[bits >> 4]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi32(_mm_set1_epi32(first), lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + low),
                         _mm_add_epi32(_mm_set1_epi32(first + 4), hi));
        return low + kCloseUp4.count[bits >> 4];
    }
    static void KeptBefore(int at, Mask8 keep, int* where) {
        const int bits = _mm256_movemask_ps(keep.v);
        const __m128i lo =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.before[bits & 15]));
        const __m128i hi =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.before[bits >> 4]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(where), _mm_add_epi32(_mm_set1_epi32(at), lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(where + 4),
                         _mm_add_epi32(_mm_set1_epi32(at + kCloseUp4.count[bits & 15]), hi));
    }
    static Mask8 First(int count) {
        const __m128i n = _mm_set1_epi32(count);
        const __m128i lo = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), n);
        const __m128i hi = _mm_cmplt_epi32(_mm_setr_epi32(4, 5, 6, 7), n);
        return {_mm256_castsi256_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1))};
    }

private:
    /// The lane permute that closes up each 128-bit half over the lanes of `bits`.
    static __m256i Take(int bits) {
        const __m128i lo =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[bits & 15]));
        const __m128i hi =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[bits >> 4]));
        return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    static void Transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

inline Lanes8 operator+(Lanes8 a, Lanes8 b) {
    return {_mm256_add_ps(a.v, b.v)};
}
inline Lanes8 operator-(Lanes8 a, Lanes8 b) {
    return {_mm256_sub_ps(a.v, b.v)};
}
inline Lanes8 operator*(Lanes8 a, Lanes8 b) {
    return {_mm256_mul_ps(a.v, b.v)};
}
inline Lanes8 operator/(Lanes8 a, Lanes8 b) {
    return {_mm256_div_ps(a.v, b.v)};
}
inline Lanes8 Sqrt(Lanes8 a) {
    return {_mm256_sqrt_ps(a.v)};
}
inline Lanes8 Max(Lanes8 a, Lanes8 b) {
    return {_mm256_max_ps(a.v, b.v)};
}
inline Lanes8 Abs(Lanes8 a) {
    return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))};
}
inline Mask8 operator<=(Lanes8 a, Lanes8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OS)};
}
inline Mask8 operator<(Lanes8 a, Lanes8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OS)};
}
inline Mask8 operator>(Lanes8 a, Lanes8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OS)};
}
inline Mask8 operator==(Lanes8 a, Lanes8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)};
}
inline Mask8 operator!=(Lanes8 a, Lanes8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)};
}
inline Mask8 operator&(Mask8 a, Mask8 b) {
    return {_mm256_and_ps(a.v, b.v)};
}
inline Mask8 operator|(Mask8 a, Mask8 b) {
    return {_mm256_or_ps(a.v, b.v)};
}
/// Bit by bit: the compiler reads a blend as a test of each lane's sign, which AVX (no
/// 256-bit integers) makes lane by lane with branches.
inline Lanes8 Select(Mask8 m, Lanes8 yes, Lanes8 no) {
    return {_mm256_or_ps(_mm256_and_ps(m.v, yes.v), _mm256_andnot_ps(m.v, no.v))};
}
inline int Bits(Mask8 m) {
    return _mm256_movemask_ps(m.v);
}
#endif

}  // namespace
}  // namespace sm::detail
