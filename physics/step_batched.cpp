// The batched step: the exact step's model (Verlet integration, the box with its
// friction, the zones, mass-against-mass contacts split by mass with friction,
// constraint relaxation with its stiffness, the same number of iterations, every
// contact raising its event) in another order. Constraints and contacts are
// grouped into colours in which no mass appears twice, so a colour's members are
// independent: they are solved four at a time in SIMD lanes and shared out between
// threads, and the result does not depend on who solved what.
//
// Where the numbers live during the step:
//
//   TMass objects --pack--> pt[slot]  {posX, posY, oldPosX, oldPosY,   32 bytes, one
//                                       mass, radius, friction, frozen} fetch a mass
//                           mass, radius, friction, frozen, group      by slot, read-only
//   constraints ---------> cons: block after block of table order,   {a, b, restLength,
//                           each colour after colour                    stiffness, wA, wB}
//                           (blocks sharing no mass solved side by side; cached colouring)
//   near pairs ----------> pairs: band after band of cell rows, each  {a, b}
//                           colour after colour (found once a step)
//
//         band 0  | c0 c1 c2 ... | band 1 | c0 c1 ... | band 2 | ...
//         even bands are solved side by side, then odd ones: a band's pairs
//         reach into the next band down only, so bands two apart share no mass
//
//   pt is the truth from the pack to the write-back at the end of the step; a
//   zone's Collide works on the TMass, so pt is stored into it before and loaded
//   from it after.
//
// Each step: the pairs of masses near enough to touch found and coloured once; then
// each iteration: the constraint blocks; the contact bands (twice with the grid on, as the exact
// step then meets a pair from both sides), the box and the zones coming before the last sweep, mass
// by mass in slot order on the calling thread. A pair's contacts are merged through the step as its
// event merges them, and the calling thread raises one event per touching pair at the end, in band
// and colour order. Every order above is fixed by the inputs alone, never by the number of threads.
#include "step_batched.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "step_phases.h"
#include "worker_pool.h"

namespace sm {

namespace detail {
namespace {

#if defined(__SSE2__)
int lanes = 4;
#else
int lanes = 1;
#endif

/// Smallest distance used as a divisor, as in the exact step.
constexpr float kEps = 0.0001f;
/// How far apart (beyond touching) two masses may be, as a share of the largest
/// radius, and still be kept as a pair for the step: the pairs are found once, after
/// the masses have moved, and the step's own corrections seldom move masses farther,
/// so pairs that come to touch during it are among those kept. A whole radius left
/// more pairs ending the step touching without their event than the exact order
/// does; half as much again keeps them fewer, and costs less than finding the pairs
/// anew every iteration.
constexpr float kMarginShare = 1.5f;
/// Constraints in a block, in table order.
constexpr int kBlock = 512;
/// Rows of cells in a band of pairs: enough that a band holds a good many pairs.
constexpr int kBandRows = 8;
/// Colours the greedy colouring hands out; a pair or constraint that finds all taken
/// goes to a last run solved one at a time.
constexpr int kColours = 64;

/// A mass during the step: what moves, then what the contacts read of it, so that a
/// contact fetches one line per mass.
struct alignas(32) Point {
    float posX, posY, oldPosX, oldPosY;
    float mass, radius, friction, frozen;  // frozen: 0 or 1
};

/// Constraints in blocks of kBlock in table order (a body's constraints are mostly
/// neighbours there, and so are their masses), each block colour after colour: run
/// (block, c) is [start[block * (kColours + 1) + c], the next start). Blocks are
/// grouped so that the blocks of a group share no mass: group g is blocks
/// [groupStart[g], groupStart[g + 1]), solved side by side, the groups in turn.
struct Constraints {
    std::vector<int> start, groupStart;
    std::vector<int> a, b;
    std::vector<float> rest, stiff, wA, wB;
    // The colouring, kept while the constraints join the same slots in the same order.
    std::vector<uint64_t> key;  // (a, b) by table order
    std::vector<int> order;     // table order -> colour order
};

/// Pairs band after band (a band: kBandRows rows of cells), each band colour after
/// colour: run (band, c) is [start[band * (kColours + 1) + c], the next start).
struct Pairs {
    std::vector<int> start;
    int bands = 0;
    std::vector<int> a, b;
    // The pair's contacts so far this step, merged as the events merge them: the
    // overlaps summed (or the last one kept, with `replace`; 0: none yet) and the
    // last point. Raised once, at the end of the step.
    std::vector<float> force, x, y;
    bool replace = false;
};

struct Batch {
    WorkerPool pool;
    int n = 0;
    std::vector<Point> pt;
    std::vector<TMass*> obj;
    std::vector<float> mass, radius, friction, group;
    std::vector<int> frozen;
    Constraints cons;
    std::vector<uint64_t> key;  // this step's constraints, as read
    std::vector<float> rest, stiff;
    Pairs pairs;
    // Broad phase: slots of the masses that meet others, sorted by cell.
    std::vector<int> cellOf, cellStart, sorted;
    std::vector<float> sx, sy, sr, sg;
    std::vector<std::vector<uint64_t>> found;  // per piece: (a << 32 | b)
    std::vector<uint64_t> colourUsed;          // per slot: colours taken
    std::vector<int> colourOf, tmp, pairA, pairB;
};

/// Objects fetched ahead of their turn in a walk over a table: the walk is bound by
/// how many fetches are in flight, not by the work per object.
constexpr int kAhead = 8;

inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
}

Batch& TheBatch() {
    static Batch* batch = new Batch;  // never destroyed: workers must not outlive it
    return *batch;
}

// ---------------------------------------------------------------------------
// Kernels: one member (scalar) or four (SIMD lanes) with the same arithmetic in
// the same order, so both give the same bits.

inline float AtLeastEps(float d) {
    return kEps > d ? kEps : d;
}

inline void SolveConstraint(Point* pt, const Constraints& c, int i) {
    Point& A = pt[c.a[i]];
    Point& B = pt[c.b[i]];
    const float dx = A.posX - B.posX;
    const float dy = A.posY - B.posY;
    const float d = AtLeastEps(std::sqrt(dx * dx + dy * dy));
    const float nx = dx / d;
    const float ny = dy / d;
    const float k = (d - c.rest[i]) * c.stiff[i];
    // A share of 0 (frozen, or a weightless pair) leaves its side untouched.
    if (c.wA[i] != 0.0f) {
        A.posX = A.posX - nx * k * c.wA[i];
        A.posY = A.posY - ny * k * c.wA[i];
    }
    if (c.wB[i] != 0.0f) {
        B.posX = B.posX + nx * k * c.wB[i];
        B.posY = B.posY + ny * k * c.wB[i];
    }
}

/// Records the overlap (0: no contact) and the contact point. The shares of the
/// correction follow the masses as in the exact step: by the other side's mass, all
/// of it to a free side facing a frozen one; the tangential motion is of a against
/// b (of a alone when b is frozen, of b alone, reversed, when a is).
inline void SolvePair(Point* pt, Pairs& p, int i) {
    Point& A = pt[p.a[i]];
    Point& B = pt[p.b[i]];
    const float rs = A.radius + B.radius;
    if (!(std::fabs(B.posX - A.posX) <= rs) || !(std::fabs(B.posY - A.posY) <= rs)) return;
    const float dx = A.posX - B.posX;
    const float dy = A.posY - B.posY;
    const float dist = AtLeastEps(std::sqrt(dx * dx + dy * dy));
    const float ov = rs - dist;
    if (!(ov > 0.0f) || ov == INFINITY) return;
    const float nx = dx / dist;
    const float ny = dy / dist;
    const float fr = ov * ((A.friction + B.friction) * 0.5f);
    const float msum = A.mass + B.mass;
    const bool fa = A.frozen != 0.0f, fb = B.frozen != 0.0f;
    const float wA = fb ? 1.0f : (fa || msum == 0.0f ? 0.0f : B.mass / msum);
    const float wB = fa ? 1.0f : (fb || msum == 0.0f ? 0.0f : A.mass / msum);
    const float ga = fa ? 0.0f : (fb ? 1.0f : 0.5f);
    const float gb = fb ? 0.0f : (fa ? 1.0f : 0.5f);
    const float ax = wA != 0.0f ? A.posX + nx * ov * wA : A.posX;
    const float ay = wA != 0.0f ? A.posY + ny * ov * wA : A.posY;
    const float bx = wB != 0.0f ? B.posX - nx * ov * wB : B.posX;
    const float by = wB != 0.0f ? B.posY - ny * ov * wB : B.posY;
    const float avx = ax - A.oldPosX, avy = ay - A.oldPosY;
    const float bvx = bx - B.oldPosX, bvy = by - B.oldPosY;
    const float avn = avx * nx + avy * ny;
    const float bvn = bvx * nx + bvy * ny;
    const float tax = avx - nx * avn, tay = avy - ny * avn;
    const float tbx = bvx - nx * bvn, tby = bvy - ny * bvn;
    const float relx = tax * ga - tbx * gb;
    const float rely = tay * ga - tby * gb;
    const float len = std::sqrt(relx * relx + rely * rely);
    const bool slide = fr < len;
    const float fx = slide ? relx / len * fr : relx;
    const float fy = slide ? rely / len * fr : rely;
    A.posX = ax;
    A.posY = ay;
    B.posX = bx;
    B.posY = by;
    if (ga != 0.0f) {
        A.oldPosX = A.oldPosX + fx;
        A.oldPosY = A.oldPosY + fy;
    }
    if (gb != 0.0f) {
        B.oldPosX = B.oldPosX - fx;
        B.oldPosY = B.oldPosY - fy;
    }
    p.force[i] = p.replace ? ov : p.force[i] + ov;
    p.x[i] = (ax + bx) * 0.5f;
    p.y[i] = (ay + by) * 0.5f;
}

#if defined(__SSE2__)
/// Four points as lanes: x, y, old x, old y.
struct Lanes {
    __m128 x, y, ox, oy;
    void Load(const Point* pt, const int* idx) {
        x = _mm_load_ps(&pt[idx[0]].posX);
        y = _mm_load_ps(&pt[idx[1]].posX);
        ox = _mm_load_ps(&pt[idx[2]].posX);
        oy = _mm_load_ps(&pt[idx[3]].posX);
        _MM_TRANSPOSE4_PS(x, y, ox, oy);
    }
    /// The second half: mass, radius, friction, frozen.
    void LoadProps(const Point* pt, const int* idx) {
        x = _mm_load_ps(&pt[idx[0]].mass);
        y = _mm_load_ps(&pt[idx[1]].mass);
        ox = _mm_load_ps(&pt[idx[2]].mass);
        oy = _mm_load_ps(&pt[idx[3]].mass);
        _MM_TRANSPOSE4_PS(x, y, ox, oy);
    }
    void Store(Point* pt, const int* idx) const {
        __m128 r0 = x, r1 = y, r2 = ox, r3 = oy;
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(&pt[idx[0]].posX, r0);
        _mm_store_ps(&pt[idx[1]].posX, r1);
        _mm_store_ps(&pt[idx[2]].posX, r2);
        _mm_store_ps(&pt[idx[3]].posX, r3);
    }
};

inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

inline void SolveConstraints4(Point* pt, const Constraints& c, int i) {
    Lanes A, B;
    A.Load(pt, &c.a[i]);
    B.Load(pt, &c.b[i]);
    const __m128 dx = _mm_sub_ps(A.x, B.x);
    const __m128 dy = _mm_sub_ps(A.y, B.y);
    const __m128 d = _mm_max_ps(_mm_set1_ps(kEps),
                                _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    const __m128 nx = _mm_div_ps(dx, d);
    const __m128 ny = _mm_div_ps(dy, d);
    const __m128 k = _mm_mul_ps(_mm_sub_ps(d, _mm_loadu_ps(&c.rest[i])), _mm_loadu_ps(&c.stiff[i]));
    const __m128 wA = _mm_loadu_ps(&c.wA[i]);
    const __m128 wB = _mm_loadu_ps(&c.wB[i]);
    const __m128 zero = _mm_setzero_ps();
    const __m128 onA = _mm_cmpneq_ps(wA, zero);
    const __m128 onB = _mm_cmpneq_ps(wB, zero);
    const __m128 nxk = _mm_mul_ps(nx, k), nyk = _mm_mul_ps(ny, k);
    A.x = Select(onA, _mm_sub_ps(A.x, _mm_mul_ps(nxk, wA)), A.x);
    A.y = Select(onA, _mm_sub_ps(A.y, _mm_mul_ps(nyk, wA)), A.y);
    B.x = Select(onB, _mm_add_ps(B.x, _mm_mul_ps(nxk, wB)), B.x);
    B.y = Select(onB, _mm_add_ps(B.y, _mm_mul_ps(nyk, wB)), B.y);
    A.Store(pt, &c.a[i]);
    B.Store(pt, &c.b[i]);
}

inline void SolvePairs4(Point* pt, Pairs& p, int i) {
    Lanes A, B, PA, PB;  // PA, PB: mass, radius, friction, frozen in x, y, ox, oy
    A.Load(pt, &p.a[i]);
    B.Load(pt, &p.b[i]);
    PA.LoadProps(pt, &p.a[i]);
    PB.LoadProps(pt, &p.b[i]);
    const __m128 zero = _mm_setzero_ps();
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 rs = _mm_add_ps(PA.y, PB.y);
    const __m128 near = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(_mm_sub_ps(B.x, A.x), abs), rs),
                                   _mm_cmple_ps(_mm_and_ps(_mm_sub_ps(B.y, A.y), abs), rs));
    if (_mm_movemask_ps(near) == 0) return;
    const __m128 dx = _mm_sub_ps(A.x, B.x);
    const __m128 dy = _mm_sub_ps(A.y, B.y);
    const __m128 dist = _mm_max_ps(_mm_set1_ps(kEps),
                                   _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    const __m128 ov = _mm_sub_ps(rs, dist);
    const __m128 touch = _mm_and_ps(
        near, _mm_and_ps(_mm_cmpgt_ps(ov, zero), _mm_cmpneq_ps(ov, _mm_set1_ps(INFINITY))));
    if (_mm_movemask_ps(touch) == 0) return;
    const __m128 nx = _mm_div_ps(dx, dist);
    const __m128 ny = _mm_div_ps(dy, dist);
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 fr = _mm_mul_ps(ov, _mm_mul_ps(_mm_add_ps(PA.ox, PB.ox), half));
    const __m128 msum = _mm_add_ps(PA.x, PB.x);
    const __m128 fa = _mm_cmpneq_ps(PA.oy, zero), fb = _mm_cmpneq_ps(PB.oy, zero);
    const __m128 noSplit = _mm_or_ps(_mm_cmpeq_ps(msum, zero), _mm_or_ps(fa, fb));
    const __m128 wA = Select(fb, one, Select(noSplit, zero, _mm_div_ps(PB.x, msum)));
    const __m128 wB = Select(fa, one, Select(noSplit, zero, _mm_div_ps(PA.x, msum)));
    const __m128 ga = Select(fa, zero, Select(fb, one, half));
    const __m128 gb = Select(fb, zero, Select(fa, one, half));
    const __m128 onA = _mm_cmpneq_ps(wA, zero), onB = _mm_cmpneq_ps(wB, zero);
    const __m128 nxo = _mm_mul_ps(nx, ov), nyo = _mm_mul_ps(ny, ov);
    const __m128 ax = Select(onA, _mm_add_ps(A.x, _mm_mul_ps(nxo, wA)), A.x);
    const __m128 ay = Select(onA, _mm_add_ps(A.y, _mm_mul_ps(nyo, wA)), A.y);
    const __m128 bx = Select(onB, _mm_sub_ps(B.x, _mm_mul_ps(nxo, wB)), B.x);
    const __m128 by = Select(onB, _mm_sub_ps(B.y, _mm_mul_ps(nyo, wB)), B.y);
    const __m128 avx = _mm_sub_ps(ax, A.ox), avy = _mm_sub_ps(ay, A.oy);
    const __m128 bvx = _mm_sub_ps(bx, B.ox), bvy = _mm_sub_ps(by, B.oy);
    const __m128 avn = _mm_add_ps(_mm_mul_ps(avx, nx), _mm_mul_ps(avy, ny));
    const __m128 bvn = _mm_add_ps(_mm_mul_ps(bvx, nx), _mm_mul_ps(bvy, ny));
    const __m128 tax = _mm_sub_ps(avx, _mm_mul_ps(nx, avn));
    const __m128 tay = _mm_sub_ps(avy, _mm_mul_ps(ny, avn));
    const __m128 tbx = _mm_sub_ps(bvx, _mm_mul_ps(nx, bvn));
    const __m128 tby = _mm_sub_ps(bvy, _mm_mul_ps(ny, bvn));
    const __m128 relx = _mm_sub_ps(_mm_mul_ps(tax, ga), _mm_mul_ps(tbx, gb));
    const __m128 rely = _mm_sub_ps(_mm_mul_ps(tay, ga), _mm_mul_ps(tby, gb));
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(relx, relx), _mm_mul_ps(rely, rely)));
    const __m128 slide = _mm_cmplt_ps(fr, len);
    const __m128 fx = Select(slide, _mm_mul_ps(_mm_div_ps(relx, len), fr), relx);
    const __m128 fy = Select(slide, _mm_mul_ps(_mm_div_ps(rely, len), fr), rely);
    const __m128 oldA = _mm_and_ps(touch, _mm_cmpneq_ps(ga, zero));
    const __m128 oldB = _mm_and_ps(touch, _mm_cmpneq_ps(gb, zero));
    A.ox = Select(oldA, _mm_add_ps(A.ox, fx), A.ox);
    A.oy = Select(oldA, _mm_add_ps(A.oy, fy), A.oy);
    B.ox = Select(oldB, _mm_sub_ps(B.ox, fx), B.ox);
    B.oy = Select(oldB, _mm_sub_ps(B.oy, fy), B.oy);
    A.x = Select(touch, ax, A.x);
    A.y = Select(touch, ay, A.y);
    B.x = Select(touch, bx, B.x);
    B.y = Select(touch, by, B.y);
    A.Store(pt, &p.a[i]);
    B.Store(pt, &p.b[i]);
    const __m128 force = _mm_loadu_ps(&p.force[i]);
    const __m128 merged = p.replace ? ov : _mm_add_ps(force, ov);
    _mm_storeu_ps(&p.force[i], Select(touch, merged, force));
    _mm_storeu_ps(&p.x[i],
                  Select(touch, _mm_mul_ps(_mm_add_ps(ax, bx), half), _mm_loadu_ps(&p.x[i])));
    _mm_storeu_ps(&p.y[i],
                  Select(touch, _mm_mul_ps(_mm_add_ps(ay, by), half), _mm_loadu_ps(&p.y[i])));
}
#endif

/// Members [begin, end) of one colour, four at a time where the lanes allow.
void SolveConstraintRange(Point* pt, const Constraints& c, int begin, int end) {
    int i = begin;
#if defined(__SSE2__)
    if (lanes == 4) {
        for (; i + 4 <= end; i += 4) SolveConstraints4(pt, c, i);
    }
#endif
    for (; i < end; ++i) SolveConstraint(pt, c, i);
}

void SolvePairRange(Point* pt, Pairs& p, int begin, int end) {
    int i = begin;
#if defined(__SSE2__)
    if (lanes == 4) {
        for (; i + 4 <= end; i += 4) SolvePairs4(pt, p, i);
    }
#endif
    for (; i < end; ++i) SolvePair(pt, p, i);
}

/// Items of one piece of work handed to a thread: enough to outweigh handing it
/// out, few enough that a pass has pieces for every thread.
constexpr int kPieceItems = 512;

/// body(begin, end) over [0, n), in pieces that are multiples of align long.
template <class Body>
void ForRanges(WorkerPool& pool, int n, int align, Body body) {
    const int pieces = pool.Size() == 1 ? 1 : std::max(1, (n + kPieceItems - 1) / kPieceItems);
    pool.For(pieces, [&](int k) {
        int begin, end;
        WorkerPool::Share(n, k, pieces, align, begin, end);
        body(begin, end);
    });
}

/// The constraints group by group, the blocks of a group side by side, a block
/// colour after colour on one thread.
void SolveConstraintGroups(WorkerPool& pool, Point* pt, const Constraints& c) {
    constexpr int K = kColours + 1;
    if (c.groupStart.empty()) return;  // no constraint was ever laid out
    for (int g = 0; g < 64; ++g) {
        const int first = c.groupStart[g], count = c.groupStart[g + 1] - first;
        if (count == 0) continue;
        const auto block = [&](int blk) {
            for (int col = 0; col < K; ++col) {
                const int begin = c.start[blk * K + col], end = c.start[blk * K + col + 1];
                if (col == kColours) {
                    for (int i = begin; i < end; ++i) SolveConstraint(pt, c, i);
                } else {
                    SolveConstraintRange(pt, c, begin, end);
                }
            }
        };
        if (g == 63) {
            for (int k = 0; k < count; ++k) block(first + k);  // one at a time
        } else {
            pool.For(count, [&](int k) { block(first + k); });
        }
    }
}

/// The pairs, the even bands side by side, then the odd ones: a band is solved
/// colour after colour by one thread, its masses staying in that thread's caches.
void SolveBands(WorkerPool& pool, Point* pt, Pairs& p) {
    constexpr int K = kColours + 1;
    for (int parity = 0; parity < 2; ++parity) {
        pool.For((p.bands + 1 - parity) / 2, [&](int k) {
            const int band = 2 * k + parity;
            for (int c = 0; c < K; ++c) {
                const int first = p.start[band * K + c], last = p.start[band * K + c + 1];
                if (c == kColours) {
                    for (int i = first; i < last; ++i) SolvePair(pt, p, i);
                } else {
                    SolvePairRange(pt, p, first, last);
                }
            }
        });
    }
}

// ---------------------------------------------------------------------------
// The step's pieces.

void Pack(Batch& s) {
    const int n = s.n = masses.count;
    s.pt.resize(static_cast<size_t>(n));
    s.obj.resize(static_cast<size_t>(n));
    s.mass.resize(static_cast<size_t>(n));
    s.radius.resize(static_cast<size_t>(n));
    s.friction.resize(static_cast<size_t>(n));
    s.group.resize(static_cast<size_t>(n));
    s.frozen.resize(static_cast<size_t>(n));
    ForRanges(s.pool, n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (j + kAhead < end) Prefetch(masses.items[j + kAhead].get());
            TMass* m = masses.items[j].get();
            s.obj[j] = m;
            if (!m) {
                s.pt[j] = {0, 0, 0, 0, 0, 0, 0, 1};
                s.group[j] = 0.0f;
                s.frozen[j] = 1;
                continue;
            }
            s.pt[j] = {m->posX, m->posY,   m->oldPosX,  m->oldPosY,
                       m->mass, m->radius, m->friction, m->frozen ? 1.0f : 0.0f};
            s.mass[j] = m->mass;
            s.radius[j] = m->radius;
            s.friction[j] = m->friction;
            s.group[j] = m->colGroup;
            s.frozen[j] = m->frozen;
        }
    });
}

/// Shares of a correction between the two sides of a pair, as the exact step splits
/// them: by the other side's mass, all of it to a free side facing a frozen one.
inline void Shares(const Batch& s, int a, int b, float& wA, float& wB) {
    if (s.frozen[a] && s.frozen[b]) {
        wA = wB = 0.0f;
    } else if (s.frozen[b]) {
        wA = 1.0f;
        wB = 0.0f;
    } else if (s.frozen[a]) {
        wA = 0.0f;
        wB = 1.0f;
    } else {
        const float msum = s.mass[a] + s.mass[b];
        wA = msum != 0.0f ? s.mass[b] / msum : 0.0f;
        wB = msum != 0.0f ? s.mass[a] / msum : 0.0f;
    }
}

/// Colours the constraints block by block, and groups the blocks. A constraint
/// joining a mass to itself has no partner to share a colour with: it goes to its
/// block's last run.
void ColourConstraints(Batch& s, const std::vector<uint64_t>& key) {
    Constraints& c = s.cons;
    constexpr int K = kColours + 1;
    const int m = static_cast<int>(key.size());
    const int blocks = (m + kBlock - 1) / kBlock;
    const auto A = [&](int i) { return static_cast<int>(key[i] >> 32); };
    const auto B = [&](int i) { return static_cast<int>(key[i] & 0xffffffffu); };
    s.colourUsed.assign(static_cast<size_t>(s.n), 0);
    std::vector<uint64_t> groupsOf(static_cast<size_t>(s.n), 0);  // groups a mass is in
    std::vector<int> groupOf(static_cast<size_t>(blocks));
    std::vector<int>& colour = s.colourOf;
    colour.resize(static_cast<size_t>(m));
    for (int blk = 0; blk < blocks; ++blk) {
        const int first = blk * kBlock, last = std::min(m, first + kBlock);
        uint64_t taken = 0;
        for (int i = first; i < last; ++i) {
            taken |= groupsOf[A(i)] | groupsOf[B(i)];
            const uint64_t used = s.colourUsed[A(i)] | s.colourUsed[B(i)];
            int col = kColours;
            if (used != ~0ull && A(i) != B(i)) {
                col = __builtin_ctzll(~used);
                s.colourUsed[A(i)] |= 1ull << col;
                s.colourUsed[B(i)] |= 1ull << col;
            }
            colour[i] = col;
        }
        // The last group holds blocks one at a time: any that found every other taken.
        const int g = taken == ~0ull ? 63 : __builtin_ctzll(~taken);
        groupOf[blk] = g;
        for (int i = first; i < last; ++i) {
            s.colourUsed[A(i)] = s.colourUsed[B(i)] = 0;
            if (g < 63) {
                groupsOf[A(i)] |= 1ull << g;
                groupsOf[B(i)] |= 1ull << g;
            }
        }
    }
    // Blocks in group order (stable), then each block's runs.
    std::vector<int> blockOrder(static_cast<size_t>(blocks));
    c.groupStart.assign(65, 0);
    for (int blk = 0; blk < blocks; ++blk) ++c.groupStart[groupOf[blk] + 1];
    for (int g = 0; g < 64; ++g) c.groupStart[g + 1] += c.groupStart[g];
    {
        std::vector<int> next(c.groupStart.begin(), c.groupStart.end() - 1);
        for (int blk = 0; blk < blocks; ++blk) blockOrder[blk] = next[groupOf[blk]]++;
    }
    c.start.assign(static_cast<size_t>(blocks) * K + 1, 0);
    for (int i = 0; i < m; ++i) ++c.start[blockOrder[i / kBlock] * K + colour[i] + 1];
    for (size_t r = 1; r < c.start.size(); ++r) c.start[r] += c.start[r - 1];
    std::vector<int> next(c.start.begin(), c.start.end() - 1);
    c.order.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) c.order[i] = next[blockOrder[i / kBlock] * K + colour[i]]++;
}

/// Copies the active constraints in colour order; false when one joins a mass the
/// table does not hold.
bool PackConstraints(Batch& s) {
    Constraints& c = s.cons;
    // Read by all parts into the table's order, empty slots marked, then closed up.
    constexpr uint64_t kEmpty = ~0ull;
    const int count = constraints.count;
    std::vector<uint64_t>& key = s.key;
    std::vector<float>& rest = s.rest;
    std::vector<float>& stiff = s.stiff;
    key.resize(static_cast<size_t>(count));
    rest.resize(static_cast<size_t>(count));
    stiff.resize(static_cast<size_t>(count));
    std::atomic<bool> held{true};
    ForRanges(s.pool, count, 16, [&](int begin, int end) {
        const auto& items = constraints.items;
        for (int j = begin; j < end; ++j) {
            if (j + 2 * kAhead < end) Prefetch(items[j + 2 * kAhead].get());
            if (j + kAhead < end) {
                if (const TConstraint* ahead = items[j + kAhead].get()) {
                    Prefetch(ahead->m[0].get());
                    Prefetch(ahead->m[1].get());
                }
            }
            const TConstraint* con = items[j].get();
            key[j] = kEmpty;
            if (!con) continue;
            const TMass* ma = con->m[0].get();
            const TMass* mb = con->m[1].get();
            if (!ma || !mb || !TableHolds(*ma) || !TableHolds(*mb)) {
                held.store(false, std::memory_order_relaxed);
                continue;
            }
            key[j] = static_cast<uint64_t>(ma->aIndex) << 32 | static_cast<uint32_t>(mb->aIndex);
            rest[j] = con->restLength;
            stiff[j] = con->stiffness;
        }
    });
    if (!held.load()) return false;
    size_t kept = 0;
    for (size_t j = 0; j < key.size(); ++j) {
        if (key[j] == kEmpty) continue;
        key[kept] = key[j];
        rest[kept] = rest[j];
        stiff[kept] = stiff[j];
        ++kept;
    }
    key.resize(kept);
    const int m = static_cast<int>(key.size());
    // Coloured anew when the constraints change, and on the first step even when there
    // are none, so that the groups exist.
    if (key != c.key || c.groupStart.empty()) {
        ColourConstraints(s, key);
        c.key.swap(key);
    }
    c.a.resize(static_cast<size_t>(m));
    c.b.resize(static_cast<size_t>(m));
    c.rest.resize(static_cast<size_t>(m));
    c.stiff.resize(static_cast<size_t>(m));
    c.wA.resize(static_cast<size_t>(m));
    c.wB.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const int at = c.order[i];
        const int ia = static_cast<int>(c.key[i] >> 32);
        const int ib = static_cast<int>(c.key[i] & 0xffffffffu);
        c.a[at] = ia;
        c.b[at] = ib;
        c.rest[at] = rest[i];
        c.stiff[at] = stiff[i];
        Shares(s, ia, ib, c.wA[at], c.wB[at]);
    }
    return true;
}

/// Whether slot j takes part in mass-against-mass contacts at all.
inline bool Meets(const Batch& s, int j) {
    return s.obj[j] && s.group[j] != 0.0f && std::isfinite(s.radius[j]) &&
           std::isfinite(s.mass[j]) && std::isfinite(s.pt[j].posX) && std::isfinite(s.pt[j].posY);
}

/// Every pair of masses that touch or are within the margin of touching, in an order
/// fixed by the positions alone, coloured.
void FindPairs(Batch& s) {
    const int n = s.n;
    float rmax = 0.0f, minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    int meeting = 0;
    for (int j = 0; j < n; ++j) {
        if (!Meets(s, j)) continue;
        ++meeting;
        rmax = std::max(rmax, s.radius[j]);
        minX = std::min(minX, s.pt[j].posX);
        maxX = std::max(maxX, s.pt[j].posX);
        minY = std::min(minY, s.pt[j].posY);
        maxY = std::max(maxY, s.pt[j].posY);
    }
    Pairs& p = s.pairs;
    if (meeting < 2) {
        p.bands = 0;
        p.start.assign(1, 0);
        p.a.clear();
        p.b.clear();
        return;
    }
    const float margin = rmax * kMarginShare;
    // Cells at least as wide as the widest pair can reach, and no more of them than a
    // few per mass: a scattered world gets wider cells, never a huge table.
    double cell = std::max(2.0 * rmax + margin, 1e-3);
    const double spanX = static_cast<double>(maxX) - minX, spanY = static_cast<double>(maxY) - minY;
    const double most = 4.0 * meeting + 64.0;
    while ((spanX / cell + 1.0) * (spanY / cell + 1.0) > most) cell *= 1.5;
    const int cols = static_cast<int>(spanX / cell) + 1;
    const int rows = static_cast<int>(spanY / cell) + 1;
    const double inv = 1.0 / cell;
    s.cellOf.assign(static_cast<size_t>(n), -1);
    s.cellStart.assign(static_cast<size_t>(cols) * rows + 1, 0);
    for (int j = 0; j < n; ++j) {
        if (!Meets(s, j)) continue;
        const int cx = std::min(cols - 1, static_cast<int>((s.pt[j].posX - minX) * inv));
        const int cy = std::min(rows - 1, static_cast<int>((s.pt[j].posY - minY) * inv));
        s.cellOf[j] = cy * cols + cx;
        ++s.cellStart[s.cellOf[j] + 1];
    }
    for (size_t c = 1; c < s.cellStart.size(); ++c) s.cellStart[c] += s.cellStart[c - 1];
    // Padded with entries that are never near (a position that is no number) for the
    // lanes that read past the end.
    s.sorted.resize(static_cast<size_t>(meeting));
    s.sx.assign(static_cast<size_t>(meeting) + 4, NAN);
    s.sy.assign(static_cast<size_t>(meeting) + 4, NAN);
    s.sr.assign(static_cast<size_t>(meeting) + 4, 0.0f);
    s.sg.assign(static_cast<size_t>(meeting) + 4, 0.0f);
    {
        std::vector<int>& next = s.tmp;
        next.assign(s.cellStart.begin(), s.cellStart.end() - 1);
        for (int j = 0; j < n; ++j) {
            if (s.cellOf[j] < 0) continue;
            const int e = next[s.cellOf[j]]++;
            s.sorted[e] = j;
            s.sx[e] = s.pt[j].posX;
            s.sy[e] = s.pt[j].posY;
            s.sr[e] = s.radius[j];
            s.sg[e] = s.group[j];
        }
    }

    // Each piece finds the pairs of a run of cells. A mass meets the masses after it
    // in its own cell and the next one (one run of entries: cells are in row order),
    // and the three cells below (another run): every unordered pair once.
    const int bands = (rows + kBandRows - 1) / kBandRows;
    s.found.resize(static_cast<size_t>(bands));
    s.pool.For(bands, [&](int piece) {
        // Filled apart and handed over at the end: the pieces' vectors sit side by
        // side, and growing them in place would bounce that line between cores.
        std::vector<uint64_t> out;
        out.swap(s.found[piece]);
        out.clear();
        const int begin = piece * kBandRows * cols;
        const int end = std::min(rows, (piece + 1) * kBandRows) * cols;
        const float* sx = s.sx.data();
        const float* sy = s.sy.data();
        const float* sr = s.sr.data();
        const float* sg = s.sg.data();
        const int* start = s.cellStart.data();
        for (int c = begin; c < end; ++c) {
            const int cx = c % cols, cy = c / cols;
            const int rowEnd = start[c + (cx + 1 < cols ? 2 : 1)];
            int belowBegin = 0, belowEnd = 0;
            if (cy + 1 < rows) {
                const int below = c + cols;
                belowBegin = start[below - (cx > 0 ? 1 : 0)];
                belowEnd = start[below + (cx + 1 < cols ? 2 : 1)];
            }
            for (int e = start[c]; e < start[c + 1]; ++e) {
                const float x = sx[e], y = sy[e], r = sr[e] + margin, g = sg[e];
                const auto found = [&](int f) {
                    const int j = s.sorted[e], k = s.sorted[f];
                    if (s.frozen[j] && s.frozen[k]) return;
                    const int lo = std::min(j, k), hi = std::max(j, k);
                    out.push_back(static_cast<uint64_t>(lo) << 32 | static_cast<uint32_t>(hi));
                };
                const auto scan = [&](int from, int to) {
                    int f = from;
#if defined(__SSE2__)
                    // Four entries at a time; the arrays are padded past their end
                    // with entries that are never near.
                    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
                    const __m128 vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
                    const __m128 vr = _mm_set1_ps(r), vg = _mm_set1_ps(g);
                    for (; f < to; f += 4) {
                        const __m128 reach = _mm_add_ps(vr, _mm_loadu_ps(sr + f));
                        const __m128 dx = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(sx + f), vx), abs);
                        const __m128 dy = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(sy + f), vy), abs);
                        const __m128 near =
                            _mm_and_ps(_mm_and_ps(_mm_cmple_ps(dx, reach), _mm_cmple_ps(dy, reach)),
                                       _mm_cmpneq_ps(_mm_loadu_ps(sg + f), vg));
                        int mask = _mm_movemask_ps(near);
                        if (to - f < 4) mask &= (1 << (to - f)) - 1;
                        while (mask) {
                            found(f + __builtin_ctz(static_cast<unsigned>(mask)));
                            mask &= mask - 1;
                        }
                    }
#endif
                    for (; f < to; ++f) {
                        const float reach = r + sr[f];
                        if (std::fabs(sx[f] - x) <= reach && std::fabs(sy[f] - y) <= reach &&
                            sg[f] != g) {
                            found(f);
                        }
                    }
                };
                scan(e + 1, rowEnd);
                scan(belowBegin, belowEnd);
            }
        }
        out.swap(s.found[piece]);
    });

    // Colours band by band: a band's pairs reach into the next band down and no
    // farther, so bands two apart share no mass.
    constexpr int K = kColours + 1;
    size_t total = 0;
    for (const auto& f : s.found) total += f.size();
    std::vector<int>& a = s.pairA;
    std::vector<int>& b = s.pairB;
    std::vector<int>& key = s.colourOf;
    a.resize(total);
    b.resize(total);
    key.resize(total);
    s.colourUsed.assign(static_cast<size_t>(n), 0);
    size_t i = 0;
    for (int band = 0; band < bands; ++band) {
        const size_t first = i;
        for (uint64_t v : s.found[band]) {
            const int ia = static_cast<int>(v >> 32), ib = static_cast<int>(v & 0xffffffffu);
            a[i] = ia;
            b[i] = ib;
            const uint64_t used = s.colourUsed[ia] | s.colourUsed[ib];
            int c = kColours;
            if (used != ~0ull) {
                c = __builtin_ctzll(~used);
                s.colourUsed[ia] |= 1ull << c;
                s.colourUsed[ib] |= 1ull << c;
            }
            key[i++] = band * K + c;
        }
        for (size_t k = first; k < i; ++k) s.colourUsed[a[k]] = s.colourUsed[b[k]] = 0;
    }
    p.bands = bands;
    p.start.assign(static_cast<size_t>(bands) * K + 1, 0);
    for (size_t k = 0; k < total; ++k) ++p.start[key[k] + 1];
    for (size_t r = 1; r < p.start.size(); ++r) p.start[r] += p.start[r - 1];
    std::vector<int>& next = s.tmp;
    next.assign(p.start.begin(), p.start.end() - 1);
    for (auto* v : {&p.a, &p.b}) v->resize(total);
    for (auto* v : {&p.force, &p.x, &p.y}) v->assign(total, 0.0f);
    for (size_t k = 0; k < total; ++k) {
        const int at = next[key[k]]++;
        p.a[at] = a[k];
        p.b[at] = b[k];
    }
}

/// A mass of the batch as the box sees it: its point, radius and friction.
struct BoxMass {
    float &posX, &posY, &oldPosX, &oldPosY;
    float radius, friction;
};

/// The box and the zones, mass by mass in slot order.
void BoxAndZones(TPhysics& w, Batch& s) {
    const bool anyZone = zones.count > 0;
    for (int j = 0; j < s.n; ++j) {
        TMass* m = s.obj[j];
        if (!m) continue;
        Point& h = s.pt[j];
        BoxMass box{h.posX, h.posY, h.oldPosX, h.oldPosY, s.radius[j], s.friction[j]};
        KeepInBox<Recorded>(w, box, m);
        if (!anyZone || s.frozen[j] || s.group[j] == 0.0f) continue;
        CopyMotion(h, *m);
        CollideZones(*m);
        CopyMotion(*m, h);
    }
}

void RaisePairEvents(Batch& s) {
    const Pairs& p = s.pairs;
    const int count = static_cast<int>(p.a.size());
    for (int i = 0; i < count; ++i) {
        if (p.force[i] == 0.0f) continue;
        StepContact(s.obj[p.a[i]], s.obj[p.b[i]], TColEvent::MASS_MASS, p.x[i], p.y[i], p.force[i]);
    }
}

void WriteBack(TPhysics& w, Batch& s) {
    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (j + kAhead < end) Prefetch(s.obj[j + kAhead]);
            if (TMass* m = s.obj[j]) CopyMotion(s.pt[j], *m);
        }
    });
    // Every active mass ends the step registered where it is, the cells listing
    // their masses in slot order. Every entry of the cells is an active mass's (the
    // step declines otherwise), so the cells are emptied through their masses and
    // filled again, which leaves no holes to squeeze out.
    const GridCell* first = &w.shiftgrid[0][0];
    const GridCell* last = first + MAX_GRID * MAX_GRID;
    for (int j = 0; j < s.n; ++j) {
        TMass* m = s.obj[j];
        if (!m || !m->gridlink || m->gridWorld != w.generation) continue;
        GridCell& cell = *m->gridlink;
        if (&cell < first || &cell >= last) continue;
        CellWho(cell)[m->gridSlot] = nullptr;
        cell.lanes[m->gridSlot >> 2].g[m->gridSlot & 3] = 0.0f;
        cell.size = 0;
        cell.holes = 0;
        m->gridlink = nullptr;
        m->gridSlot = -1;
    }
    for (int j = 0; j < s.n; ++j) {
        if (j + kAhead < s.n) Prefetch(s.obj[j + kAhead]);
        if (TMass* m = s.obj[j]) GridRegister(*m, w, j);
    }
}

}  // namespace

void BatchedSetLanes(int n) {
#if defined(__SSE2__)
    lanes = n == 1 ? 1 : 4;
#else
    (void)n;
#endif
}

bool StepBatched(TPhysics& w) {
    if (OutsideCodeMayRun() || gridForeign != 0) return false;
    Batch& s = TheBatch();
    s.pool.Resize(w.threads);
    Pack(s);
    if (!PackConstraints(s)) return false;

    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (!s.frozen[j]) Integrate(w, s.pt[j]);  // empty slots count as frozen
        }
    });
    TColEvent::Flush();

    const int iterations = w.i;
    Point* pt = s.pt.data();
    // With the grid, the exact step meets a pair from both sides in a pass; without
    // it, once.
    const int sweeps = w.gridon ? 2 : 1;
    for (int it = 0; it < iterations; ++it) {
        if (it == 0) {
            FindPairs(s);  // kept for the step: see kMarginShare
            s.pairs.replace = ColEventMode() == TColEvent::MODE_REPLACE;
        }
        SolveConstraintGroups(s.pool, pt, s.cons);
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            // The box between the sweeps: before them all it leaves the pile pressed
            // through the floor, after them the floor presses masses into each other.
            if (sweep == sweeps - 1) BoxAndZones(w, s);
            SolveBands(s.pool, pt, s.pairs);
        }
    }
    if (iterations > 0) RaisePairEvents(s);
    WriteBack(w, s);
    return true;
}

}  // namespace detail

}  // namespace sm
