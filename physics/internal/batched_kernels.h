#pragma once
// The batched step's kernels, each written once over a lane type (lanes.h): the
// constraint, the pair contact, the sweep's filter of a run of pairs and the
// search's scan of a run of entries. Every width runs the same source, so every
// width gives the same bits; a width is picked per step (BatchedSetLanes, and what
// the processor has), the 8-lane runs living in a unit of their own built for AVX
// (batched_kernels_avx.cpp).
#include <cstddef>

#include "internal/hot_mass.h"
#include "internal/kernels.h"

namespace sm::detail {

/// A sweep solves the pairs whose squared distance is at most the square of their
/// radii's sum times this: the room keeps rounding from leaving out a pair the
/// solve's own test would find touching (the other pairs it leaves as they are).
constexpr float kListSlack = 1.0001f;
/// Pairs fetched ahead of their turn in a sweep's filter, in groups of four.
constexpr int kAhead = 8;

/// Constraints laid out for the kernels: member i joins the points a[i] and b[i].
struct ConstraintRun {
    const int *a, *b;
    const float *rest, *stiff, *wA, *wB;
};

/// A band's pairs: pair i joins the points a[i] and b[i], rs[i] the sum of their
/// radii; force, x, y its contacts so far this step (0: none yet); near the list of
/// a sweep. The arrays have room for four past the last pair.
struct PairRun {
    int *a, *b;
    float *force, *x, *y, *rs;
    int* near;
};

/// The search's copies of what it tests of each entry, padded past the end with
/// entries that are never near.
struct ScanRun {
    const float *x, *y, *r, *g;
};

/// Runs of one width: each takes members from `i` (or `k`) in whole groups of its
/// width and returns the first it has not taken.
struct KernelRuns {
    /// Constraints [i, end) of one colour.
    int (*constraints)(HotMass* pt, const ConstraintRun& c, int i, int end);
    /// The listed pairs near[k..listed) of one colour (a last group that is not whole
    /// filled up with its first pair, where that pays over the next width down).
    int (*pairs)(HotMass* pt, const PairRun& band, const int* near, int k, int listed,
                 bool replace);
    /// The filter over pairs [i, end): the pairs to keep (touched this step, or within
    /// `keep` beyond touching) closed up at `to`, those that may touch now listed at
    /// `listed` (by their new place). `to` never passes i, so what a group writes
    /// falls on pairs already read.
    int (*filter)(const HotMass* pt, const PairRun& band, float keep, int i, int end, int& to,
                  int& listed);
    /// The box's first look at points [i, end): those that may be beyond where a wall
    /// of `box` (min x, max x, min y, max y, and the largest radius) holds them
    /// listed at cand[listed..] (room for a group past the last).
    int (*box)(const HotMass* pt, const float* box, int i, int end, int* cand, int& listed);
};

/// The runs at 8 lanes (AVX: null where the build or the processor has none), 4 (SSE:
/// null without) and 1.
const KernelRuns* KernelRuns8();
const KernelRuns* KernelRuns4();
const KernelRuns& KernelRuns1();

namespace {

template <class L>
SPRYMESH_KERNEL void ConstraintKernel(HotMass* pt, const ConstraintRun& c, int i) {
    L ax, ay, bx, by;
    L::Load2(pt, c.a + i, ax, ay);
    L::Load2(pt, c.b + i, bx, by);
    const L zero = L::Set(0.0f);
    const L wA = L::Load(c.wA + i), wB = L::Load(c.wB + i);
    // A share of 0 (frozen, or a weightless pair) leaves its side untouched.
    RelaxPair(ax, ay, bx, by, L::Load(c.rest + i), L::Load(c.stiff + i), wA, wB, wA != zero,
              wB != zero);
    L::Store2(pt, c.a + i, ax, ay);
    L::Store2(pt, c.b + i, bx, by);
}

/// Pairs at[0..N) of a band in the lanes: where its masses touch, moves them apart
/// (by the shares of their masses), applies friction to their motion along the
/// contact and records the overlap and the contact point. The tangential motion is
/// of a against b (of a alone when b is frozen, of b alone, reversed, when a is). A
/// pair may stand in two lanes (a group filled up with its first pair): both compute
/// the same numbers and store them alike.
template <class L>
SPRYMESH_KERNEL void PairKernel(HotMass* pt, const PairRun& band, const int* at, bool replace) {
    using M = typename L::Mask;
    constexpr int N = L::kWidth;
    alignas(32) int ia[N], ib[N];
    for (int l = 0; l < N; ++l) {
        ia[l] = band.a[at[l]];
        ib[l] = band.b[at[l]];
    }
    L ax, ay, aox, aoy, bx, by, box, boy;  // the motion
    L am, ar, af, afz, bm, br, bf, bfz;    // mass, radius, friction, frozen
    L::Load4(pt, ia, 0, ax, ay, aox, aoy);
    L::Load4(pt, ib, 0, bx, by, box, boy);
    L::Load4(pt, ia, 4, am, ar, af, afz);
    L::Load4(pt, ib, 4, bm, br, bf, bfz);
    const L zero = L::Set(0.0f), half = L::Set(0.5f);
    const L rs = ar + br;
    const L dx = ax - bx;
    const L dy = ay - by;
    const L dist = Distance(dx, dy);
    const L ov = rs - dist;
    const M touch = NearBox(ax, ay, bx, by, rs) & (ov > zero) & (ov != L::Set(INFINITY));
    // Each division the exact step makes twice (the normal's, the shares', the
    // friction's direction) made once, as a reciprocal or folded into its factor.
    const L one = L::Set(1.0f);
    const L inv = one / dist;
    const L nx = dx * inv;
    const L ny = dy * inv;
    const L fr = ov * ((af + bf) * half);
    L wA, wB, gA, gB;
    Shares<true>(am, bm, afz != zero, bfz != zero, wA, wB, gA, gB);
    const M onA = wA != zero, onB = wB != zero;
    const L nxo = nx * ov, nyo = ny * ov;
    const L nax = Select(onA, ax + nxo * wA, ax);
    const L nay = Select(onA, ay + nyo * wA, ay);
    const L nbx = Select(onB, bx - nxo * wB, bx);
    const L nby = Select(onB, by - nyo * wB, by);
    L tax, tay, tbx, tby;
    Tangent(nax - aox, nay - aoy, nx, ny, tax, tay);
    Tangent(nbx - box, nby - boy, nx, ny, tbx, tby);
    const L relx = tax * gA - tbx * gB;
    const L rely = tay * gA - tby * gB;
    const L len = Sqrt(relx * relx + rely * rely);
    const M slide = fr < len;
    const L scale = fr / len;
    const L fx = Select(slide, relx * scale, relx);
    const L fy = Select(slide, rely * scale, rely);
    const M oldA = touch & (gA != zero);
    const M oldB = touch & (gB != zero);
    aox = Select(oldA, aox + fx, aox);
    aoy = Select(oldA, aoy + fy, aoy);
    box = Select(oldB, box - fx, box);
    boy = Select(oldB, boy - fy, boy);
    ax = Select(touch, nax, ax);
    ay = Select(touch, nay, ay);
    bx = Select(touch, nbx, bx);
    by = Select(touch, nby, by);
    L::Store4(pt, ia, 0, ax, ay, aox, aoy);
    L::Store4(pt, ib, 0, bx, by, box, boy);
    alignas(32) float force[N], x[N], y[N];
    for (int l = 0; l < N; ++l) {
        force[l] = band.force[at[l]];
        x[l] = band.x[at[l]];
        y[l] = band.y[at[l]];
    }
    const L was = L::Load(force);
    Select(touch, replace ? ov : was + ov, was).Store(force);
    Select(touch, (nax + nbx) * half, L::Load(x)).Store(x);
    Select(touch, (nay + nby) * half, L::Load(y)).Store(y);
    for (int l = N - 1; l >= 0; --l) {  // lane 0 last: the one a repeated pair keeps
        band.force[at[l]] = force[l];
        band.x[at[l]] = x[l];
        band.y[at[l]] = y[l];
    }
}

/// The filter over pairs [i, i + N): see KernelRuns::filter.
template <class L>
SPRYMESH_KERNEL void FilterKernel(const HotMass* pt, const PairRun& band, L keep, int i, int& to,
                                  int& listed) {
    using M = typename L::Mask;
    constexpr int N = L::kWidth;
    L ax, ay, bx, by;
    L::Load2(pt, band.a + i, ax, ay);
    L::Load2(pt, band.b + i, bx, by);
    const L zero = L::Set(0.0f);
    const L rs = L::Load(band.rs + i), reach = rs + keep;
    const L dx = Abs(bx - ax), dy = Abs(by - ay);
    const L force = L::Load(band.force + i);
    const L d2 = dx * dx + dy * dy;
    const M kept = (force != zero) | (d2 <= reach * reach);
    // Within reach of touching, with room for rounding: nothing the solve would move
    // is left out.
    const M touch = d2 <= rs * rs * L::Set(kListSlack);
    // Where each pair goes (`to` plus the kept pairs before it), listed when it
    // touches. Each store writes at or before what it reads (`to` never passes i).
    alignas(32) int where[N];
    L::KeptBefore(to, kept, where);
    if (to == i && Bits(kept) == (1 << N) - 1) {
        // Nothing closed up yet and all kept: every pair stays where it is.
        to += N;
    } else {
        const L x = L::Load(band.x + i), y = L::Load(band.y + i);
        L::StoreKept(band.a + to, band.a + i, kept);
        L::StoreKept(band.b + to, band.b + i, kept);
        L::StoreKept(band.force + to, force, kept);
        L::StoreKept(band.x + to, x, kept);
        L::StoreKept(band.y + to, y, kept);
        to += L::StoreKept(band.rs + to, rs, kept);
    }
    listed += L::StoreKept(band.near + listed, where, touch);
}

/// The search's entries [f, f + N) against one probe at (x, y) with reach r (plus
/// their own radii) and group g: those of the first `count` lanes near enough and of
/// another group are appended to cand (room for N past the last); returns how many.
template <class L>
SPRYMESH_KERNEL int ScanKernel(const ScanRun& s, L x, L y, L r, L g, int f, int count, int* cand) {
    const L reach = r + L::Load(s.r + f);
    const L dx = L::Load(s.x + f) - x;
    const L dy = L::Load(s.y + f) - y;
    const typename L::Mask near =
        (dx * dx + dy * dy <= reach * reach) & (L::Load(s.g + f) != g) & L::First(count);
    return L::StoreKeptIndices(cand, f, near);
}

/// Points [i, i + N) that may be beyond where a wall holds them: OffWall's tests with
/// the largest radius for each mass's own (min + rmax, max - rmax), so
/// the points alone are read. Those listed are a superset of the ones the box
/// corrects (a sum rounds no lower for a larger term), and it leaves the others as
/// they are: appended to cand, their number returned.
template <class L>
SPRYMESH_KERNEL int BoxKernel(const HotMass* pt, L lowX, L highX, L lowY, L highY, int i,
                              int* cand) {
    constexpr int N = L::kWidth;
    alignas(32) int at[N];
    for (int l = 0; l < N; ++l) at[l] = i + l;
    L x, y;
    L::Load2(pt, at, x, y);
    const typename L::Mask off = (x < lowX) | (x > highX) | (y < lowY) | (y > highY);
    return L::StoreKeptIndices(cand, i, off);
}

template <class L>
int ConstraintsRun(HotMass* pt, const ConstraintRun& c, int i, int end) {
    // A copy the points' stores cannot alias: its arrays stay in registers.
    const ConstraintRun run = c;
    for (; i + L::kWidth <= end; i += L::kWidth) ConstraintKernel<L>(pt, run, i);
    return i;
}

template <class L>
int PairsRun(HotMass* pt, const PairRun& band, const int* near, int k, int listed, bool replace) {
    constexpr int N = L::kWidth;
    // A group not whole is filled up with its first pair, where that pays over the
    // narrower width: above half of it at 8 lanes, any at 4.
    constexpr int padAbove = N == 8 ? 4 : (N == 4 ? 0 : N);
    const PairRun run = band;  // as ConstraintsRun's copy
    for (; k + N <= listed; k += N) PairKernel<L>(pt, run, near + k, replace);
    if (listed - k > padAbove) {
        int at[N];
        for (int l = 0; l < N; ++l) at[l] = near[k + l < listed ? k + l : k];
        PairKernel<L>(pt, run, at, replace);
        k = listed;
    }
    return k;
}

template <class L>
int FilterRun(const HotMass* pt, const PairRun& band, float keep, int i, int end, int& to,
              int& listed) {
    constexpr int N = L::kWidth;
    int kept = to, held = listed;  // in registers through the loop
    const PairRun run = band;      // as ConstraintsRun's copy
    const L reach = L::Set(keep);
    for (; i + N <= end; i += N) {
        if constexpr (N >= 4) {
            for (int q = 0; q < N; q += 4) {
                const int ahead = i + 4 * kAhead + q;
                if (ahead < end) {
                    __builtin_prefetch(&pt[run.a[ahead]]);
                    __builtin_prefetch(&pt[run.b[ahead]]);
                }
            }
        }
        FilterKernel<L>(pt, run, reach, i, kept, held);
    }
    to = kept;
    listed = held;
    return i;
}

template <class L>
int BoxRun(const HotMass* pt, const float* box, int i, int end, int* cand, int& listed) {
    const float r = box[4];
    const L lowX = L::Set(box[0] + r), highX = L::Set(box[1] - r), lowY = L::Set(box[2] + r),
            highY = L::Set(box[3] - r);
    int held = listed;
    for (; i + L::kWidth <= end; i += L::kWidth) {
        held += BoxKernel<L>(pt, lowX, highX, lowY, highY, i, cand + held);
    }
    listed = held;
    return i;
}

template <class L>
constexpr KernelRuns MakeKernelRuns() {
    return {ConstraintsRun<L>, PairsRun<L>, FilterRun<L>, BoxRun<L>};
}

}  // namespace
}  // namespace sm::detail
