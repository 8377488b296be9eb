#pragma once
// The arithmetic of a contact and of a constraint, written once over a lane type
// (lanes.h) and shared by the exact step (one lane: ResolveMasses, SatisfyPair) and
// the batched step's kernels (batched_kernels.h, at every width). Each function is
// one piece of the rules the two steps follow; where the exact step's order of
// operations differs from the batched one, the exact step keeps its own form beside
// its call and says why.
#include "internal/lanes.h"

namespace sm::detail {
namespace {

/// Smallest distance used as a divisor.
constexpr float kEps = 0.0001f;

/// Whether b lies within rs of a on both axes: the test that rejects a distant pair
/// before any square root. A position or radius that is no number fails it.
template <class L>
inline typename L::Mask NearBox(L ax, L ay, L bx, L by, L rs) {
    return (Abs(bx - ax) <= rs) & (Abs(by - ay) <= rs);
}

/// The length of (dx, dy), at least kEps (no number stays no number).
template <class L>
inline L Distance(L dx, L dy) {
    return Max(L::Set(kEps), Sqrt(dx * dx + dy * dy));
}

/// The motion v of a mass less its part along the unit normal n.
template <class L>
inline void Tangent(L vx, L vy, L nx, L ny, L& tx, L& ty) {
    const L vn = vx * nx + vy * ny;
    tx = vx - nx * vn;
    ty = vy - ny * vn;
}

/// How a correction between two masses is split, from their masses and whether each
/// is frozen (fa, fb): wA, wB the shares of a position correction, by the other
/// side's mass, all of it to a free side facing a frozen one, none to a frozen side
/// or to either of a weightless pair (no defined split); gA, gB the shares of the
/// tangential motion (a half each, all to a free side facing a frozen one). With
/// kOneDivision (the batched contacts) a free pair's two shares come from one
/// reciprocal of its total mass instead of two divisions.
template <bool kOneDivision = false, class L>
inline void Shares(L massA, L massB, typename L::Mask fa, typename L::Mask fb, L& wA, L& wB, L& gA,
                   L& gB) {
    const L zero = L::Set(0.0f), one = L::Set(1.0f), half = L::Set(0.5f);
    const L msum = massA + massB;
    const typename L::Mask noSplit = (msum == zero) | fa | fb;
    L splitA, splitB;
    if constexpr (kOneDivision) {
        const L inv = one / Select(noSplit, one, msum);
        splitA = massB * inv;
        splitB = massA * inv;
    } else {
        splitA = massB / msum;
        splitB = massA / msum;
    }
    wA = Select(fb, Select(fa, zero, one), Select(noSplit, zero, splitA));
    wB = Select(fa, Select(fb, zero, one), Select(noSplit, zero, splitB));
    gA = Select(fa, zero, Select(fb, one, half));
    gB = Select(fb, zero, Select(fa, one, half));
}

/// One relaxation of a distance constraint between a and b toward its rest length:
/// a moves by its share wA against the normal, b by wB along it, each only where its
/// mask says so (the error and the shares computed once, before either moves). The
/// normal's division is folded into the error's: one division where the exact step
/// (SatisfyPair) makes two.
template <class L>
inline void RelaxPair(L& ax, L& ay, L& bx, L& by, L rest, L stiff, L wA, L wB, typename L::Mask onA,
                      typename L::Mask onB) {
    const L dx = ax - bx;
    const L dy = ay - by;
    const L d = Distance(dx, dy);
    const L k = (d - rest) * stiff / d;  // positive when stretched
    const L nxk = dx * k, nyk = dy * k;
    ax = Select(onA, ax - nxk * wA, ax);
    ay = Select(onA, ay - nyk * wA, ay);
    bx = Select(onB, bx + nxk * wB, bx);
    by = Select(onB, by + nyk * wB, by);
}

}  // namespace
}  // namespace sm::detail
