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
//   TMass objects --pack--> pt[slot]  {posX, posY, oldPosX, oldPosY}   16 bytes
//                           mass, radius, friction, frozen, group      by slot, read-only
//   constraints ---------> cons: colour after colour, each a run of  {a, b, restLength,
//                           stiffness, wA, wB}                          (cached colouring)
//   near pairs ----------> pairs: colour after colour                 {a, b, rsum, fric,
//                           (found anew every iteration)                 wA, wB, ga, gb}
//
//   pt is the truth from the pack to the write-back at the end of the step; a
//   zone's Collide works on the TMass, so pt is stored into it before and loaded
//   from it after.
//
// Each iteration: the constraint colours; the box and the zones, mass by mass in
// slot order on the calling thread; the pairs of masses near enough to touch found
// and coloured; the contact colours (twice with the grid on, as the exact step then
// meets a pair from both sides), each sweep followed by the calling thread raising
// its contact events in colour order. Every order above is fixed by
// the inputs alone, never by the number of threads.
#include "step_batched.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "physics_internal.h"
#include "worker_pool.h"
#include "zone.h"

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
/// radius, and still be kept as a pair for an iteration: the iteration's own
/// corrections seldom move masses farther, so pairs that come to touch during it
/// are among those kept. Half the radius left the largest overlap of a pile of
/// rings half as large again as the exact step's; a whole radius keeps it level.
constexpr float kMarginShare = 1.0f;
/// Colours the greedy colouring hands out; a pair or constraint that finds all taken
/// goes to a last run solved one at a time.
constexpr int kColours = 64;
/// A colour smaller than this is solved by the calling thread alone: sharing it
/// would cost more than solving it.
constexpr int kShareFrom = 256;

struct alignas(16) Point {
    float posX, posY, oldPosX, oldPosY;
};

/// Constraints or pairs in colour order: colour c is [start[c], start[c + 1]), the
/// last run (index kColours) is the one solved one at a time.
struct Runs {
    std::vector<int> start;  // kColours + 2 entries
    int Colours() const { return static_cast<int>(start.size()) - 1; }
};

struct Constraints : Runs {
    std::vector<int> a, b;
    std::vector<float> rest, stiff, wA, wB;
    // The colouring, kept while the constraints join the same slots in the same order.
    std::vector<uint64_t> key;  // (a, b) by table order
    std::vector<int> order;     // table order -> colour order
};

struct Pairs : Runs {
    std::vector<int> a, b;
    std::vector<float> rsum, fric, wA, wB, ga, gb;
    // What the present pass's contact did: overlap (0: none) and point.
    std::vector<float> force, x, y;
};

struct Batch {
    WorkerPool pool;
    int n = 0;
    std::vector<Point> pt;
    std::vector<TMass*> obj;
    std::vector<float> mass, radius, friction, group;
    std::vector<int> frozen;
    Constraints cons;
    Pairs pairs;
    // Broad phase: slots of the masses that meet others, sorted by cell.
    std::vector<int> cellOf, cellStart, sorted;
    std::vector<float> sx, sy, sr;
    std::vector<std::vector<uint64_t>> found;  // per part: (a << 32 | b)
    std::vector<uint64_t> colourUsed;          // per slot: colours taken
    std::vector<int> colourOf, tmp;
};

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

/// Returns the overlap (0: no contact) and the contact point.
inline void SolvePair(Point* pt, Pairs& p, int i) {
    Point& A = pt[p.a[i]];
    Point& B = pt[p.b[i]];
    p.force[i] = 0.0f;
    const float rs = p.rsum[i];
    if (!(std::fabs(B.posX - A.posX) <= rs) || !(std::fabs(B.posY - A.posY) <= rs)) return;
    const float dx = A.posX - B.posX;
    const float dy = A.posY - B.posY;
    const float dist = AtLeastEps(std::sqrt(dx * dx + dy * dy));
    const float ov = rs - dist;
    if (!(ov > 0.0f) || ov == INFINITY) return;
    const float nx = dx / dist;
    const float ny = dy / dist;
    const float fr = ov * p.fric[i];
    const float wA = p.wA[i], wB = p.wB[i], ga = p.ga[i], gb = p.gb[i];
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
    // The tangential motion of a against b (of a alone when b is frozen, of b alone,
    // reversed, when a is).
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
    p.force[i] = ov;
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
    Lanes A, B;
    A.Load(pt, &p.a[i]);
    B.Load(pt, &p.b[i]);
    const __m128 zero = _mm_setzero_ps();
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 rs = _mm_loadu_ps(&p.rsum[i]);
    const __m128 near = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(_mm_sub_ps(B.x, A.x), abs), rs),
                                   _mm_cmple_ps(_mm_and_ps(_mm_sub_ps(B.y, A.y), abs), rs));
    if (_mm_movemask_ps(near) == 0) {
        _mm_storeu_ps(&p.force[i], zero);
        return;
    }
    const __m128 dx = _mm_sub_ps(A.x, B.x);
    const __m128 dy = _mm_sub_ps(A.y, B.y);
    const __m128 dist = _mm_max_ps(_mm_set1_ps(kEps),
                                   _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    const __m128 ov = _mm_sub_ps(rs, dist);
    const __m128 touch = _mm_and_ps(
        near, _mm_and_ps(_mm_cmpgt_ps(ov, zero), _mm_cmpneq_ps(ov, _mm_set1_ps(INFINITY))));
    if (_mm_movemask_ps(touch) == 0) {
        _mm_storeu_ps(&p.force[i], zero);
        return;
    }
    const __m128 nx = _mm_div_ps(dx, dist);
    const __m128 ny = _mm_div_ps(dy, dist);
    const __m128 fr = _mm_mul_ps(ov, _mm_loadu_ps(&p.fric[i]));
    const __m128 wA = _mm_loadu_ps(&p.wA[i]), wB = _mm_loadu_ps(&p.wB[i]);
    const __m128 ga = _mm_loadu_ps(&p.ga[i]), gb = _mm_loadu_ps(&p.gb[i]);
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
    const __m128 half = _mm_set1_ps(0.5f);
    _mm_storeu_ps(&p.force[i], _mm_and_ps(touch, ov));
    _mm_storeu_ps(&p.x[i], _mm_mul_ps(_mm_add_ps(ax, bx), half));
    _mm_storeu_ps(&p.y[i], _mm_mul_ps(_mm_add_ps(ay, by), half));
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

/// Every colour of runs, part by part: a colour is shared out in whole blocks of
/// four, its parts meet before the next colour begins. The last run is solved one
/// at a time by part 0.
template <class Solve>
void SolveColours(WorkerPool& pool, const Runs& runs, int part, Solve solve) {
    const int parts = pool.Size();
    const int colours = runs.Colours();
    for (int c = 0; c < colours; ++c) {
        const int first = runs.start[c], last = runs.start[c + 1];
        if (first == last) continue;
        if (last - first < kShareFrom || c == kColours) {
            if (part == 0) solve(first, last);
        } else {
            int begin, end;
            WorkerPool::Share(last - first, part, parts, 4, begin, end);
            solve(first + begin, first + end);
        }
        pool.Barrier();
    }
}

// ---------------------------------------------------------------------------
// Colouring.

/// Greedy colouring of (a, b) members: each takes the lowest colour neither of its
/// masses has; returns the colour per member (kColours: none left).
void Colour(Batch& s, const int* a, const int* b, int count, std::vector<int>& colourOf) {
    s.colourUsed.assign(static_cast<size_t>(s.n), 0);
    colourOf.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint64_t used = s.colourUsed[a[i]] | s.colourUsed[b[i]];
        if (used == ~0ull) {
            colourOf[i] = kColours;
            continue;
        }
        const int c = __builtin_ctzll(~used);
        colourOf[i] = c;
        s.colourUsed[a[i]] |= 1ull << c;
        s.colourUsed[b[i]] |= 1ull << c;
    }
}

/// Colour runs from colours, and where each member goes (stable within a colour).
void Order(const std::vector<int>& colourOf, Runs& runs, std::vector<int>& order) {
    runs.start.assign(kColours + 2, 0);
    for (int c : colourOf) ++runs.start[c + 1];
    for (int c = 0; c <= kColours; ++c) runs.start[c + 1] += runs.start[c];
    order.resize(colourOf.size());
    std::vector<int> next(runs.start.begin(), runs.start.end() - 1);
    for (size_t i = 0; i < colourOf.size(); ++i) order[i] = next[colourOf[i]]++;
}

// ---------------------------------------------------------------------------
// The step's pieces.

/// Whether code outside the library could run during the step: a hook, a zone
/// response, a zone of a caller's own class.
bool RunsCallerCode(const TZone& z) {
    return z.ColResponse || typeid(z) != typeid(TZone);
}

bool OutsideCodeMayRun() {
    if (HookAny()) return true;
    for (int k = 0; k < zones.count; ++k) {
        const TZone* z = zones.items[k].get();
        if (z && RunsCallerCode(*z)) return true;
    }
    return false;
}

void Pack(Batch& s) {
    const int n = s.n = masses.count;
    s.pt.resize(static_cast<size_t>(n));
    s.obj.resize(static_cast<size_t>(n));
    s.mass.resize(static_cast<size_t>(n));
    s.radius.resize(static_cast<size_t>(n));
    s.friction.resize(static_cast<size_t>(n));
    s.group.resize(static_cast<size_t>(n));
    s.frozen.resize(static_cast<size_t>(n));
    s.pool.Run([&](int part) {
        int begin, end;
        WorkerPool::Share(n, part, s.pool.Size(), 16, begin, end);
        for (int j = begin; j < end; ++j) {
            TMass* m = masses.items[j].get();
            s.obj[j] = m;
            if (!m) {
                s.pt[j] = {0, 0, 0, 0};
                s.group[j] = 0.0f;
                s.frozen[j] = 1;
                continue;
            }
            s.pt[j] = {m->posX, m->posY, m->oldPosX, m->oldPosY};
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

/// Copies the active constraints in colour order; false when one joins a mass the
/// table does not hold.
bool PackConstraints(Batch& s) {
    Constraints& c = s.cons;
    const int count = constraints.count;
    std::vector<float> rest, stiff;
    std::vector<uint64_t> key;
    key.reserve(static_cast<size_t>(count));
    rest.reserve(static_cast<size_t>(count));
    stiff.reserve(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        const TConstraint* con = constraints.items[j].get();
        if (!con) continue;
        const TMass* ma = con->m[0].get();
        const TMass* mb = con->m[1].get();
        if (!ma || !mb || !TableHolds(*ma) || !TableHolds(*mb)) return false;
        key.push_back(static_cast<uint64_t>(ma->aIndex) << 32 | static_cast<uint32_t>(mb->aIndex));
        rest.push_back(con->restLength);
        stiff.push_back(con->stiffness);
    }
    const int m = static_cast<int>(key.size());
    if (key != c.key) {
        // The constraints changed: colour them anew. A constraint joining a mass to
        // itself is a pair with no partner: it goes to the last run.
        std::vector<int> ia(static_cast<size_t>(m)), ib(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i) {
            ia[i] = static_cast<int>(key[i] >> 32);
            ib[i] = static_cast<int>(key[i] & 0xffffffffu);
        }
        Colour(s, ia.data(), ib.data(), m, s.colourOf);
        for (int i = 0; i < m; ++i) {
            if (ia[i] == ib[i]) s.colourOf[i] = kColours;
        }
        Order(s.colourOf, c, c.order);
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
        p.start.assign(kColours + 2, 0);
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
    s.sorted.resize(static_cast<size_t>(meeting));
    s.sx.resize(static_cast<size_t>(meeting));
    s.sy.resize(static_cast<size_t>(meeting));
    s.sr.resize(static_cast<size_t>(meeting));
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
        }
    }

    // Each part finds the pairs of a run of cells, itself against the cells after it
    // (right, and the row below): every unordered pair once.
    const int parts = s.pool.Size();
    s.found.resize(static_cast<size_t>(parts));
    s.pool.Run([&](int part) {
        std::vector<uint64_t>& out = s.found[part];
        out.clear();
        int begin, end;
        WorkerPool::Share(rows * cols, part, parts, 1, begin, end);
        for (int c = begin; c < end; ++c) {
            const int cx = c % cols, cy = c / cols;
            for (int e = s.cellStart[c]; e < s.cellStart[c + 1]; ++e) {
                const int j = s.sorted[e];
                const float x = s.sx[e], y = s.sy[e], r = s.sr[e] + margin;
                const float g = s.group[j];
                const int fj = s.frozen[j];
                const auto scan = [&](int from, int to) {
                    for (int f = from; f < to; ++f) {
                        const float reach = r + s.sr[f];
                        if (!(std::fabs(s.sx[f] - x) <= reach) ||
                            !(std::fabs(s.sy[f] - y) <= reach)) {
                            continue;
                        }
                        const int k = s.sorted[f];
                        if (s.group[k] == g || (fj && s.frozen[k])) continue;
                        const int lo = std::min(j, k), hi = std::max(j, k);
                        out.push_back(static_cast<uint64_t>(lo) << 32 | static_cast<uint32_t>(hi));
                    }
                };
                scan(e + 1, s.cellStart[c + 1]);
                if (cx + 1 < cols) {
                    for (int dy = -1; dy <= 1; ++dy) {
                        const int ny = cy + dy;
                        if (ny < 0 || ny >= rows) continue;
                        const int o = ny * cols + cx + 1;
                        scan(s.cellStart[o], s.cellStart[o + 1]);
                    }
                }
                if (cy + 1 < rows) {
                    const int o = (cy + 1) * cols + cx;
                    scan(s.cellStart[o], s.cellStart[o + 1]);
                }
            }
        }
    });

    size_t total = 0;
    for (const auto& f : s.found) total += f.size();
    std::vector<int> a, b;
    a.reserve(total);
    b.reserve(total);
    for (const auto& f : s.found) {
        for (uint64_t v : f) {
            a.push_back(static_cast<int>(v >> 32));
            b.push_back(static_cast<int>(v & 0xffffffffu));
        }
    }
    const int count = static_cast<int>(total);
    Colour(s, a.data(), b.data(), count, s.colourOf);
    std::vector<int>& order = s.tmp;
    Order(s.colourOf, p, order);
    for (auto* v : {&p.a, &p.b}) v->resize(total);
    for (auto* v : {&p.rsum, &p.fric, &p.wA, &p.wB, &p.ga, &p.gb, &p.force, &p.x, &p.y}) {
        v->resize(total);
    }
    for (int i = 0; i < count; ++i) {
        const int at = order[i], ia = a[i], ib = b[i];
        p.a[at] = ia;
        p.b[at] = ib;
        p.rsum[at] = s.radius[ia] + s.radius[ib];
        p.fric[at] = (s.friction[ia] + s.friction[ib]) * 0.5f;
        Shares(s, ia, ib, p.wA[at], p.wB[at]);
        const bool fa = s.frozen[ia] != 0, fb = s.frozen[ib] != 0;
        p.ga[at] = fa ? 0.0f : (fb ? 1.0f : 0.5f);
        p.gb[at] = fb ? 0.0f : (fa ? 1.0f : 0.5f);
    }
}

/// Friction of a box wall on the motion along it, as in the exact step.
inline void BoxFriction(float pos, float& oldPos, float depth, float massFriction,
                        float worldFriction) {
    const float f = depth * (massFriction + worldFriction) * 0.5f;
    const float v = pos - oldPos;
    if (f <= std::fabs(v)) {
        oldPos += v > 0.0f ? f : (v < 0.0f ? -f : 0.0f);
    } else {
        oldPos = pos;
    }
}

inline bool OffWall(float& pos, float lo, float hi, float r, float& wall, float& depth) {
    const float low = lo + r;
    if (pos < low) {
        depth = low - pos;
        pos = low;
        wall = lo;
        return true;
    }
    const float high = hi - r;
    if (pos > high) {
        depth = pos - high;
        pos = high;
        wall = hi;
        return true;
    }
    return false;
}

void KeepInBox(TPhysics& w, Point& m, float radius, float friction, TMass* who) {
    float wall, depth;
    if (OffWall(m.posX, w.boundsMinX, w.boundsMaxX, radius, wall, depth)) {
        StepContact(who, &w, TColEvent::MASS_BOUNDS, wall, m.posY, depth);
        BoxFriction(m.posY, m.oldPosY, depth, friction, w.friction);
    }
    if (OffWall(m.posY, w.boundsMinY, w.boundsMaxY, radius, wall, depth)) {
        StepContact(who, &w, TColEvent::MASS_BOUNDS, m.posX, wall, depth);
        BoxFriction(m.posX, m.oldPosX, depth, friction, w.friction);
    }
}

/// The box and the zones, mass by mass in slot order.
void BoxAndZones(TPhysics& w, Batch& s) {
    const bool anyZone = zones.count > 0;
    for (int j = 0; j < s.n; ++j) {
        TMass* m = s.obj[j];
        if (!m) continue;
        Point& h = s.pt[j];
        KeepInBox(w, h, s.radius[j], s.friction[j], m);
        if (!anyZone || s.frozen[j] || s.group[j] == 0.0f) continue;
        m->posX = h.posX;
        m->posY = h.posY;
        m->oldPosX = h.oldPosX;
        m->oldPosY = h.oldPosY;
        for (int k = 0; k < zones.count; ++k) {
            TZone* z = zones.items[k].get();
            if (!z || z->colGroup == 0 || static_cast<float>(z->colGroup) == s.group[j]) continue;
            z->Collide(*m);
        }
        h = {m->posX, m->posY, m->oldPosX, m->oldPosY};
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
    s.pool.Run([&](int part) {
        int begin, end;
        WorkerPool::Share(s.n, part, s.pool.Size(), 16, begin, end);
        for (int j = begin; j < end; ++j) {
            if (TMass* m = s.obj[j]) {
                m->posX = s.pt[j].posX;
                m->posY = s.pt[j].posY;
                m->oldPosX = s.pt[j].oldPosX;
                m->oldPosY = s.pt[j].oldPosY;
            }
        }
    });
    // Every active mass ends the step registered where it is.
    for (int j = 0; j < s.n; ++j) {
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

    const float gx = w.gravityX, gy = w.gravityY;
    s.pool.Run([&](int part) {
        int begin, end;
        WorkerPool::Share(s.n, part, s.pool.Size(), 16, begin, end);
        for (int j = begin; j < end; ++j) {
            if (s.frozen[j]) continue;  // empty slots too
            Point& h = s.pt[j];
            const float x = h.posX, y = h.posY;
            h.posX = x + (x - h.oldPosX) + gx;
            h.posY = y + (y - h.oldPosY) + gy;
            h.oldPosX = x;
            h.oldPosY = y;
        }
    });
    TColEvent::Flush();

    const int iterations = w.i;
    Point* pt = s.pt.data();
    // With the grid, the exact step meets a pair from both sides in a pass; without
    // it, once.
    const int sweeps = w.gridon ? 2 : 1;
    for (int it = 0; it < iterations; ++it) {
        FindPairs(s);
        s.pool.Run([&](int part) {
            SolveColours(s.pool, s.cons, part,
                         [&](int begin, int end) { SolveConstraintRange(pt, s.cons, begin, end); });
        });
        BoxAndZones(w, s);
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            s.pool.Run([&](int part) {
                SolveColours(s.pool, s.pairs, part,
                             [&](int begin, int end) { SolvePairRange(pt, s.pairs, begin, end); });
            });
            RaisePairEvents(s);
        }
    }
    WriteBack(w, s);
    return true;
}

}  // namespace detail

}  // namespace sm
