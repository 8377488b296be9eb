// The batched step: the exact step's model (Verlet integration, the box with its
// friction, the zones, mass-against-mass contacts split by mass with friction,
// constraint relaxation with its stiffness, the same number of iterations, every
// contact raising its event) in another order. Constraints and contacts are
// grouped into colours in which no mass appears twice, so a colour's members are
// independent: they are solved eight or four at a time in SIMD lanes and shared
// out between threads, and the result does not depend on who solved what.
//
// Where the numbers live during the step:
//
//   TMass objects --pack--> pt[slot]   {posX, posY, oldPosX, oldPosY,     32 bytes: one
//                                        mass, radius, friction, frozen}  fetch a mass
//                  --sort--> sp[entry]  the same records in the step's order: the
//                                       masses that meet others cell after cell
//                                       (sorted[entry] = slot, rank[slot] = entry)
//   constraints ---------> cons: block after block of table order,   {a, b, restLength,
//                           each colour after colour                    stiffness, wA, wB}
//                           (blocks sharing no mass solved side by side; cached colouring)
//   near pairs ----------> bands of cell rows, each its pairs colour    {a, b, force, x, y}
//                           after colour, a run per colour (a and b entries of sp)
//
//         band 0  | c0 c1 c2 ... | band 1 | c0 c1 ... | band 2 | ...
//         even bands are solved side by side, then odd ones: a band's pairs
//         reach into the next band down only, so bands two apart share no mass
//
//   pt is the truth from the pack to the first constraint pass, sp from then to the
//   write-back at the end of the step; a zone's Collide works on the TMass, so sp is
//   stored into it before and loaded from it after.
//
// Each step: integration; the first constraint pass on pt; the pairs of masses within
// reach found by cells, coloured band by band, and the masses sorted into sp (the
// constraints renamed to their entries); then each iteration's contact sweeps (twice
// with the grid on, as the exact step then meets a pair from both sides), the box and
// the zones coming before the last sweep, and the next iteration's constraint pass
// (each pass sweeps the colours there and back, so that it carries no direction
// around a closed loop: see SolveConstraintGroups). A sweep first closes each colour
// run up over the pairs still within reach (or touched) and lists those that may
// touch, then solves those. A pair's contacts are merged
// through the step as its event merges them, and one event per touching pair is
// raised at the end, in band and colour order. Every order above is fixed by the
// inputs alone, never by the number of threads.
#include "step_batched.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <typeinfo>
#include <vector>
// The vector unit, unless the build asks for the scalar path (SPRYMESH_SIMD off).
#if defined(__SSE2__) && !defined(SPRYMESH_NO_SIMD)
#define SPRYMESH_BATCHED_SSE 1
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(SPRYMESH_BATCHED_SSE) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// The 8-lane kernels are built for AVX whatever the build's own target and run only
// where the machine has it. Never "fma": a fused multiply-add rounds once where the
// scalar form rounds twice.
#define SPRYMESH_AVX __attribute__((target("avx")))
#endif

#include "step_phases.h"
#include "worker_pool.h"

namespace sm {

namespace detail {
namespace {

#if defined(SPRYMESH_AVX)
/// Whether the machine runs AVX (the processor and the system's saving of its
/// registers), asked once.
bool HasAvx() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return has;
}
int lanes = HasAvx() ? 8 : 4;
#elif defined(SPRYMESH_BATCHED_SSE)
int lanes = 4;
#else
[[maybe_unused]] int lanes = 1;  // one at a time: the scalar forms
#endif

/// Smallest distance used as a divisor, as in the exact step.
constexpr float kEps = 0.0001f;
/// A sweep solves the pairs whose squared distance is at most the square of their
/// radii's sum times this: the room keeps rounding from leaving out a pair the
/// solve's own test would find touching (the other pairs it leaves as they are).
constexpr float kListSlack = 1.0001f;
/// How far apart (beyond touching) two masses may be, as a share of the largest
/// radius, and still make a pair: the pairs are found once a step, after the first
/// constraint pass, and a sweep moves masses far less than that, so pairs that come
/// to touch later are among them. After each sweep a pair farther apart than this is
/// dropped for the rest of the step (unless it touched), so the later sweeps work on
/// the pairs that touch or nearly do. Found this way the pairs leave fewer pairs
/// ending the step touching without their event than the exact order does; found
/// before the first constraint pass, twice the margin was needed for that.
constexpr float kReachShare = 1.0f;
/// Constraints in a block, in table order.
constexpr int kBlock = 512;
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
    std::vector<int> slotA, slotB;  // the masses' slots
    std::vector<int> a, b;          // the same, then their entries in the step's order
    std::vector<float> rest, stiff, wA, wB;
    // The colouring, kept while the constraints join the same slots in the same order.
    std::vector<uint64_t> key;  // (a, b) by table order
    std::vector<int> order;     // table order -> colour order
    bool dense = false;         // no empty table slots: key j is table slot j's
};

/// Bands a step's pairs are cut into, of about as many masses each: enough that
/// the bands of a parity share out evenly between threads.
constexpr int kBandsWanted = 16;

/// One band of cell rows: its pairs colour after colour. Run c holds the pairs
/// [start[c], live[c]): all those found at first; each sweep closes up a run over
/// the pairs it keeps (near, or touched this step), so live[c] only falls. The
/// arrays have room for four past the last pair: the lanes read whole groups.
struct Band {
    int rowBegin = 0, rowEnd = 0;
    int start[kColours + 1] = {};
    int live[kColours + 1] = {};
    std::vector<int> a, b;
    // The pair's contacts so far this step, merged as the events merge them: the
    // overlaps summed (or the last one kept, with `replace`; 0: none yet) and the
    // last point. Raised once, at the end of the step.
    std::vector<float> force, x, y;
    std::vector<float> rs;  // the sum of the pair's radii (fixed through the step)
    std::vector<int> near;  // scratch of a sweep: the pairs of a run that may touch
    // At the end of the step: how many of its pairs touched, and where their events go.
    int hits = 0;
    StepContactRecord* into = nullptr;
    // Scratch of the search: pairs in found order, (first << 32 | second), and their
    // colours.
    std::vector<uint64_t> found;
    std::vector<uint8_t> colour;
};

struct Pairs {
    std::vector<Band> bands;
    int count = 0;         // bands in use this step
    bool replace = false;  // the event mode keeps a pair's last contact
    float keep = 0.0f;     // reach beyond touching that keeps a pair for the next sweep
};

struct Batch {
    WorkerPool pool;
    int n = 0;
    std::vector<Point> pt;
    std::vector<TMass*> obj;
    std::vector<float> group;  // by slot (the rest of a mass's numbers are in pt)
    Constraints cons;
    std::vector<uint64_t> key;      // this step's constraints, as read
    std::vector<uint64_t> seenKey;  // by table slot: the key it had last step
    bool propsSame = false;         // the masses' masses and frozen states as last step
    std::vector<float> rest, stiff;
    Pairs pairs;
    // The step's order of the masses (those that meet others cell after cell, then
    // the rest): sorted[e] is the slot of entry e, rank[slot] its entry; sp holds the
    // points in that order, and the step solves there.
    std::vector<int> cellOf, cellStart, sorted, rank;
    std::vector<uint8_t> meets;  // by slot: takes part in mass-against-mass contacts
    std::vector<std::vector<StepContactRecord>> boxContacts;  // by piece of the box pass
    std::vector<Point> sp;
    std::vector<TMass*> sobj;  // the masses in the step's order
    std::vector<float> sx, sy, sr, sg;
    std::vector<uint8_t> sf;           // frozen
    std::vector<uint64_t> colourUsed;  // per entry: colours taken
    // The write-back's registrations, by slot: the cell a mass was in and the one it
    // goes to, and its place there. Those it made are kept for the next step, good
    // while no registration has changed since (gridEdits) in the same world.
    std::vector<GridCell*> cellWas, cellNow;
    std::vector<int> entryWas, entry;
    uint64_t editsSeen = ~0ull, worldSeen = ~0ull;
    std::vector<int> colourOf, tmp;
};

/// Objects fetched ahead of their turn in a walk over a table: the walk is bound by
/// how many fetches are in flight, not by the work per object.
constexpr int kAhead = 8;
constexpr int kAheadObject = 48;
/// The same for a walk that reads a table of the step's own out of order.
constexpr int kAheadScattered = 16;

inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
}

/// The first two lines of a library object: the fields the step reads of a mass or
/// a constraint straddle them.
inline void PrefetchObject(const void* p) {
    if (!p) return;  // an empty slot
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
}

Batch& TheBatch() {
    static Batch* batch = new Batch;  // never destroyed: workers must not outlive it
    return *batch;
}

// ---------------------------------------------------------------------------
// Kernels: one member (scalar), four (SSE lanes) or eight (AVX lanes) with the same
// arithmetic in the same order, so all give the same bits.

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

/// Solves pair i of a band: when its masses touch, moves them apart and records the
/// overlap and the contact point. The shares of the correction follow the masses as
/// in the exact step: by the other side's mass, all of it to a free side facing a
/// frozen one; the tangential motion is of a against b (of a alone when b is frozen,
/// of b alone, reversed, when a is).
inline void SolvePair(Point* pt, Band& band, int i, const Pairs& p) {
    Point& A = pt[band.a[i]];
    Point& B = pt[band.b[i]];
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
    band.force[i] = p.replace ? ov : band.force[i] + ov;
    band.x[i] = (ax + bx) * 0.5f;
    band.y[i] = (ay + by) * 0.5f;
}

#if defined(SPRYMESH_BATCHED_SSE)
/// Closing up four lanes by a mask of those kept: for each mask, the kept lanes in
/// order, then the others (so every lane written is one of the four), as indices of
/// a lane permute; each lane's count of kept lanes before it; and their number.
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

/// Four pairs of a band in the lanes: pairs at[0..3]. A pair may stand in two lanes
/// (the end of a list repeats its first): both compute the same numbers and store
/// them alike.
inline void SolvePairs4(Point* pt, Band& band, const int* at, const Pairs& p) {
    alignas(16) int ia[4], ib[4];
    for (int l = 0; l < 4; ++l) {
        ia[l] = band.a[at[l]];
        ib[l] = band.b[at[l]];
    }
    Lanes A, B, PA, PB;  // PA, PB: mass, radius, friction, frozen in x, y, ox, oy
    A.Load(pt, ia);
    B.Load(pt, ib);
    PA.LoadProps(pt, ia);
    PB.LoadProps(pt, ib);
    const __m128 zero = _mm_setzero_ps();
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 rs = _mm_add_ps(PA.y, PB.y);
    const __m128 near = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(_mm_sub_ps(B.x, A.x), abs), rs),
                                   _mm_cmple_ps(_mm_and_ps(_mm_sub_ps(B.y, A.y), abs), rs));
    const __m128 dx = _mm_sub_ps(A.x, B.x);
    const __m128 dy = _mm_sub_ps(A.y, B.y);
    const __m128 dist = _mm_max_ps(_mm_set1_ps(kEps),
                                   _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    const __m128 ov = _mm_sub_ps(rs, dist);
    const __m128 touch = _mm_and_ps(
        near, _mm_and_ps(_mm_cmpgt_ps(ov, zero), _mm_cmpneq_ps(ov, _mm_set1_ps(INFINITY))));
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
    A.Store(pt, ia);
    B.Store(pt, ib);
    alignas(16) float force[4], x[4], y[4];
    for (int l = 0; l < 4; ++l) {
        force[l] = band.force[at[l]];
        x[l] = band.x[at[l]];
        y[l] = band.y[at[l]];
    }
    const __m128 was = _mm_load_ps(force);
    _mm_store_ps(force, Select(touch, p.replace ? ov : _mm_add_ps(was, ov), was));
    _mm_store_ps(x, Select(touch, _mm_mul_ps(_mm_add_ps(ax, bx), half), _mm_load_ps(x)));
    _mm_store_ps(y, Select(touch, _mm_mul_ps(_mm_add_ps(ay, by), half), _mm_load_ps(y)));
    for (int l = 3; l >= 0; --l) {  // lane 0 last: the one a repeated pair keeps
        band.force[at[l]] = force[l];
        band.x[at[l]] = x[l];
        band.y[at[l]] = y[l];
    }
}

/// The listed pairs near[k..listed) four at a time, the last group filled up with
/// its first pair; returns listed.
inline int SolvePairsRun4(Point* pt, Band& band, const int* near, int k, int listed,
                          const Pairs& p) {
    for (; k + 4 <= listed; k += 4) SolvePairs4(pt, band, near + k, p);
    if (k < listed) {
        int at[4];
        for (int l = 0; l < 4; ++l) at[l] = near[k + l < listed ? k + l : k];
        SolvePairs4(pt, band, at, p);
    }
    return listed;
}
#endif

#if defined(SPRYMESH_AVX)
/// Eight points as lanes, lane l point l: the four-point transpose in each 128-bit
/// half, points 0-3 in the low halves and 4-7 in the high ones.
///
///   row k = [ point k: 4 floats | point k+4: 4 floats ]     k = 0..3
///   x     = [ p0 p1 p2 p3       | p4 p5 p6 p7 ]             (the first float of each)
///
/// The transpose is its own inverse, so the store is the load backwards.
struct Lanes8 {
    __m256 x, y, ox, oy;
    /// x, y, old x, old y.
    SPRYMESH_AVX void Load(const Point* pt, const int* idx) { Gather(pt, idx, &Point::posX); }
    /// The second half: mass, radius, friction, frozen.
    SPRYMESH_AVX void LoadProps(const Point* pt, const int* idx) { Gather(pt, idx, &Point::mass); }
    SPRYMESH_AVX void Store(Point* pt, const int* idx) const {
        __m256 r0 = x, r1 = y, r2 = ox, r3 = oy;
        Transpose(r0, r1, r2, r3);
        const __m256 r[4] = {r0, r1, r2, r3};
        for (int k = 0; k < 4; ++k) {
            _mm_store_ps(&pt[idx[k]].posX, _mm256_castps256_ps128(r[k]));
            _mm_store_ps(&pt[idx[k + 4]].posX, _mm256_extractf128_ps(r[k], 1));
        }
    }

private:
    /// The four floats from `first` on of each point.
    SPRYMESH_AVX void Gather(const Point* pt, const int* idx, float Point::*first) {
        __m256 r[4];
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(&(pt[idx[k]].*first))),
                                        _mm_load_ps(&(pt[idx[k + 4]].*first)), 1);
        }
        Transpose(r[0], r[1], r[2], r[3]);
        x = r[0];
        y = r[1];
        ox = r[2];
        oy = r[3];
    }
    SPRYMESH_AVX static void Transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

// The comparisons as the 4-lane ones make them: not-equal holds for a lane that is no
// number, the others do not.
SPRYMESH_AVX inline __m256 Le8(__m256 a, __m256 b) {
    return _mm256_cmp_ps(a, b, _CMP_LE_OS);
}
SPRYMESH_AVX inline __m256 Lt8(__m256 a, __m256 b) {
    return _mm256_cmp_ps(a, b, _CMP_LT_OS);
}
SPRYMESH_AVX inline __m256 Gt8(__m256 a, __m256 b) {
    return _mm256_cmp_ps(a, b, _CMP_GT_OS);
}
SPRYMESH_AVX inline __m256 Eq8(__m256 a, __m256 b) {
    return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
}
SPRYMESH_AVX inline __m256 Neq8(__m256 a, __m256 b) {
    return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ);
}
/// mask ? yes : no, lane by lane. Bit by bit, as Select does: the compiler reads a
/// blend as a test of each lane's sign, which AVX (no 256-bit integers) makes lane
/// by lane with branches.
SPRYMESH_AVX inline __m256 Select8(__m256 mask, __m256 yes, __m256 no) {
    return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
}

SPRYMESH_AVX inline void SolveConstraints8(Point* pt, const Constraints& c, int i) {
    Lanes8 A, B;
    A.Load(pt, &c.a[i]);
    B.Load(pt, &c.b[i]);
    const __m256 dx = _mm256_sub_ps(A.x, B.x);
    const __m256 dy = _mm256_sub_ps(A.y, B.y);
    const __m256 d =
        _mm256_max_ps(_mm256_set1_ps(kEps),
                      _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))));
    const __m256 nx = _mm256_div_ps(dx, d);
    const __m256 ny = _mm256_div_ps(dy, d);
    const __m256 k =
        _mm256_mul_ps(_mm256_sub_ps(d, _mm256_loadu_ps(&c.rest[i])), _mm256_loadu_ps(&c.stiff[i]));
    const __m256 wA = _mm256_loadu_ps(&c.wA[i]);
    const __m256 wB = _mm256_loadu_ps(&c.wB[i]);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 onA = Neq8(wA, zero);
    const __m256 onB = Neq8(wB, zero);
    const __m256 nxk = _mm256_mul_ps(nx, k), nyk = _mm256_mul_ps(ny, k);
    A.x = Select8(onA, _mm256_sub_ps(A.x, _mm256_mul_ps(nxk, wA)), A.x);
    A.y = Select8(onA, _mm256_sub_ps(A.y, _mm256_mul_ps(nyk, wA)), A.y);
    B.x = Select8(onB, _mm256_add_ps(B.x, _mm256_mul_ps(nxk, wB)), B.x);
    B.y = Select8(onB, _mm256_add_ps(B.y, _mm256_mul_ps(nyk, wB)), B.y);
    A.Store(pt, &c.a[i]);
    B.Store(pt, &c.b[i]);
}

/// Constraints [i, end) eight at a time while eight are left; returns the first not
/// solved.
SPRYMESH_AVX int SolveConstraintsRun8(Point* pt, const Constraints& c, int i, int end) {
    for (; i + 8 <= end; i += 8) SolveConstraints8(pt, c, i);
    return i;
}

/// SolvePairs4 in eight lanes: pairs at[0..7], the same arithmetic in the same order.
SPRYMESH_AVX inline void SolvePairs8(Point* pt, Band& band, const int* at, const Pairs& p) {
    alignas(32) int ia[8], ib[8];
    for (int l = 0; l < 8; ++l) {
        ia[l] = band.a[at[l]];
        ib[l] = band.b[at[l]];
    }
    Lanes8 A, B, PA, PB;  // PA, PB: mass, radius, friction, frozen in x, y, ox, oy
    A.Load(pt, ia);
    B.Load(pt, ib);
    PA.LoadProps(pt, ia);
    PB.LoadProps(pt, ib);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 rs = _mm256_add_ps(PA.y, PB.y);
    const __m256 near = _mm256_and_ps(Le8(_mm256_and_ps(_mm256_sub_ps(B.x, A.x), abs), rs),
                                      Le8(_mm256_and_ps(_mm256_sub_ps(B.y, A.y), abs), rs));
    const __m256 dx = _mm256_sub_ps(A.x, B.x);
    const __m256 dy = _mm256_sub_ps(A.y, B.y);
    const __m256 dist =
        _mm256_max_ps(_mm256_set1_ps(kEps),
                      _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))));
    const __m256 ov = _mm256_sub_ps(rs, dist);
    const __m256 touch =
        _mm256_and_ps(near, _mm256_and_ps(Gt8(ov, zero), Neq8(ov, _mm256_set1_ps(INFINITY))));
    const __m256 nx = _mm256_div_ps(dx, dist);
    const __m256 ny = _mm256_div_ps(dy, dist);
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f);
    const __m256 fr = _mm256_mul_ps(ov, _mm256_mul_ps(_mm256_add_ps(PA.ox, PB.ox), half));
    const __m256 msum = _mm256_add_ps(PA.x, PB.x);
    const __m256 fa = Neq8(PA.oy, zero), fb = Neq8(PB.oy, zero);
    const __m256 noSplit = _mm256_or_ps(Eq8(msum, zero), _mm256_or_ps(fa, fb));
    const __m256 wA = Select8(fb, one, Select8(noSplit, zero, _mm256_div_ps(PB.x, msum)));
    const __m256 wB = Select8(fa, one, Select8(noSplit, zero, _mm256_div_ps(PA.x, msum)));
    const __m256 ga = Select8(fa, zero, Select8(fb, one, half));
    const __m256 gb = Select8(fb, zero, Select8(fa, one, half));
    const __m256 onA = Neq8(wA, zero), onB = Neq8(wB, zero);
    const __m256 nxo = _mm256_mul_ps(nx, ov), nyo = _mm256_mul_ps(ny, ov);
    const __m256 ax = Select8(onA, _mm256_add_ps(A.x, _mm256_mul_ps(nxo, wA)), A.x);
    const __m256 ay = Select8(onA, _mm256_add_ps(A.y, _mm256_mul_ps(nyo, wA)), A.y);
    const __m256 bx = Select8(onB, _mm256_sub_ps(B.x, _mm256_mul_ps(nxo, wB)), B.x);
    const __m256 by = Select8(onB, _mm256_sub_ps(B.y, _mm256_mul_ps(nyo, wB)), B.y);
    const __m256 avx = _mm256_sub_ps(ax, A.ox), avy = _mm256_sub_ps(ay, A.oy);
    const __m256 bvx = _mm256_sub_ps(bx, B.ox), bvy = _mm256_sub_ps(by, B.oy);
    const __m256 avn = _mm256_add_ps(_mm256_mul_ps(avx, nx), _mm256_mul_ps(avy, ny));
    const __m256 bvn = _mm256_add_ps(_mm256_mul_ps(bvx, nx), _mm256_mul_ps(bvy, ny));
    const __m256 tax = _mm256_sub_ps(avx, _mm256_mul_ps(nx, avn));
    const __m256 tay = _mm256_sub_ps(avy, _mm256_mul_ps(ny, avn));
    const __m256 tbx = _mm256_sub_ps(bvx, _mm256_mul_ps(nx, bvn));
    const __m256 tby = _mm256_sub_ps(bvy, _mm256_mul_ps(ny, bvn));
    const __m256 relx = _mm256_sub_ps(_mm256_mul_ps(tax, ga), _mm256_mul_ps(tbx, gb));
    const __m256 rely = _mm256_sub_ps(_mm256_mul_ps(tay, ga), _mm256_mul_ps(tby, gb));
    const __m256 len =
        _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(relx, relx), _mm256_mul_ps(rely, rely)));
    const __m256 slide = Lt8(fr, len);
    const __m256 fx = Select8(slide, _mm256_mul_ps(_mm256_div_ps(relx, len), fr), relx);
    const __m256 fy = Select8(slide, _mm256_mul_ps(_mm256_div_ps(rely, len), fr), rely);
    const __m256 oldA = _mm256_and_ps(touch, Neq8(ga, zero));
    const __m256 oldB = _mm256_and_ps(touch, Neq8(gb, zero));
    A.ox = Select8(oldA, _mm256_add_ps(A.ox, fx), A.ox);
    A.oy = Select8(oldA, _mm256_add_ps(A.oy, fy), A.oy);
    B.ox = Select8(oldB, _mm256_sub_ps(B.ox, fx), B.ox);
    B.oy = Select8(oldB, _mm256_sub_ps(B.oy, fy), B.oy);
    A.x = Select8(touch, ax, A.x);
    A.y = Select8(touch, ay, A.y);
    B.x = Select8(touch, bx, B.x);
    B.y = Select8(touch, by, B.y);
    A.Store(pt, ia);
    B.Store(pt, ib);
    alignas(32) float force[8], x[8], y[8];
    for (int l = 0; l < 8; ++l) {
        force[l] = band.force[at[l]];
        x[l] = band.x[at[l]];
        y[l] = band.y[at[l]];
    }
    const __m256 was = _mm256_load_ps(force);
    _mm256_store_ps(force, Select8(touch, p.replace ? ov : _mm256_add_ps(was, ov), was));
    _mm256_store_ps(x,
                    Select8(touch, _mm256_mul_ps(_mm256_add_ps(ax, bx), half), _mm256_load_ps(x)));
    _mm256_store_ps(y,
                    Select8(touch, _mm256_mul_ps(_mm256_add_ps(ay, by), half), _mm256_load_ps(y)));
    for (int l = 7; l >= 0; --l) {  // lane 0 last: the one a repeated pair keeps
        band.force[at[l]] = force[l];
        band.x[at[l]] = x[l];
        band.y[at[l]] = y[l];
    }
}

/// The listed pairs near[k..listed) eight at a time, the last group filled up with
/// its first pair when more than four are left; returns the first not solved (at
/// most four are left, for the 4-lane kernel).
SPRYMESH_AVX int SolvePairsRun8(Point* pt, Band& band, const int* near, int k, int listed,
                                const Pairs& p) {
    for (; k + 8 <= listed; k += 8) SolvePairs8(pt, band, near + k, p);
    if (listed - k > 4) {
        int at[8];
        for (int l = 0; l < 8; ++l) at[l] = near[k + l < listed ? k + l : k];
        SolvePairs8(pt, band, at, p);
        k = listed;
    }
    return k;
}

/// The lane permute that closes up each 128-bit half over the lanes of `mask` (8 bits).
SPRYMESH_AVX inline __m256i CloseUpBy(int mask) {
    const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[mask & 15]));
    const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[mask >> 4]));
    return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

/// The lanes of v that `take` keeps, closed up at `at`: the low half's `low` first,
/// then the high half's. Each half writes all four lanes, the ones past its kept ones
/// too: they fall on pairs already read, and are written over or left past the run's end.
SPRYMESH_AVX inline void StoreKept(void* at, int low, __m256 v, __m256i take) {
    const __m256 c = _mm256_permutevar_ps(v, take);
    float* to = static_cast<float*>(at);
    _mm_storeu_ps(to, _mm256_castps256_ps128(c));
    _mm_storeu_ps(to + low, _mm256_extractf128_ps(c, 1));
}

/// SweepBand's first pass over run [i, end), eight pairs at a time while eight are
/// left: the same tests, and the kept pairs closed up and the touching ones listed
/// through lane permutes instead of pair by pair. Returns the first pair not seen,
/// and moves `to` and `listed` on as SweepBand does. `to` never passes i, so what a
/// group writes falls on pairs already read.
SPRYMESH_AVX int FilterRun8(const Point* pt, Band& band, const Pairs& p, int i, int end, int& to,
                            int& listed) {
    int* near = band.near.data();
    int kept = to, held = listed;  // in registers through the loop
    const __m256 zero = _mm256_setzero_ps();
    const __m256 abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 keep = _mm256_set1_ps(p.keep);
    for (; i + 8 <= end; i += 8) {
        if (i + 4 * kAhead + 4 < end) {
            Prefetch(&pt[band.a[i + 4 * kAhead]]);
            Prefetch(&pt[band.b[i + 4 * kAhead]]);
            Prefetch(&pt[band.a[i + 4 * kAhead + 4]]);
            Prefetch(&pt[band.b[i + 4 * kAhead + 4]]);
        }
        const int* ia = &band.a[i];
        const int* ib = &band.b[i];
        Lanes8 A, B;
        A.Load(pt, ia);
        B.Load(pt, ib);
        const __m256 rs = _mm256_loadu_ps(&band.rs[i]), reach = _mm256_add_ps(rs, keep);
        const __m256 dx = _mm256_and_ps(_mm256_sub_ps(B.x, A.x), abs);
        const __m256 dy = _mm256_and_ps(_mm256_sub_ps(B.y, A.y), abs);
        const __m256 force = _mm256_loadu_ps(&band.force[i]);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        const int keeps = _mm256_movemask_ps(
            _mm256_or_ps(Neq8(force, zero), Le8(d2, _mm256_mul_ps(reach, reach))));
        const int touch = _mm256_movemask_ps(
            Le8(d2, _mm256_mul_ps(_mm256_mul_ps(rs, rs), _mm256_set1_ps(kListSlack))));
        // Where each pair goes (`kept` plus the kept pairs before it), listed when it
        // touches: read before the group's stores move anything.
        const int low = kCloseUp4.count[keeps & 15];
        const __m128i whereLo = _mm_add_epi32(
            _mm_set1_epi32(kept),
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.before[keeps & 15])));
        const __m128i whereHi = _mm_add_epi32(
            _mm_set1_epi32(kept + low),
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.before[keeps >> 4])));
        const __m256 where = _mm256_castsi256_ps(
            _mm256_insertf128_si256(_mm256_castsi128_si256(whereLo), whereHi, 1));
        const __m256 pa = _mm256_loadu_ps(reinterpret_cast<const float*>(ia));
        const __m256 pb = _mm256_loadu_ps(reinterpret_cast<const float*>(ib));
        const __m256 x = _mm256_loadu_ps(&band.x[i]);
        const __m256 y = _mm256_loadu_ps(&band.y[i]);
        const __m256i take = CloseUpBy(keeps);
        StoreKept(&band.a[kept], low, pa, take);
        StoreKept(&band.b[kept], low, pb, take);
        StoreKept(&band.force[kept], low, force, take);
        StoreKept(&band.x[kept], low, x, take);
        StoreKept(&band.y[kept], low, y, take);
        StoreKept(&band.rs[kept], low, rs, take);
        StoreKept(&near[held], kCloseUp4.count[touch & 15], where, CloseUpBy(touch));
        kept += low + kCloseUp4.count[keeps >> 4];
        held += kCloseUp4.count[touch & 15] + kCloseUp4.count[touch >> 4];
    }
    to = kept;
    listed = held;
    return i;
}
#endif

/// Members [begin, end) of one colour, eight or four at a time where the lanes allow.
void SolveConstraintRange(Point* pt, const Constraints& c, int begin, int end) {
    int i = begin;
#if defined(SPRYMESH_AVX)
    if (lanes == 8) i = SolveConstraintsRun8(pt, c, i, end);
#endif
#if defined(SPRYMESH_BATCHED_SSE)
    if (lanes >= 4) {
        for (; i + 4 <= end; i += 4) SolveConstraints4(pt, c, i);
    }
#endif
    for (; i < end; ++i) SolveConstraint(pt, c, i);
}

/// One sweep over a band, run after run. A first pass over a run closes it up over
/// the pairs to keep (touched this step, or within the keep reach of touching) and
/// lists those whose masses may touch now; only those are solved, eight or four at
/// a time but in the last run, whose pairs go one at a time. The pairs of a run share no
/// mass, so none moves a mass another one's test has read.
void SweepBand(Point* pt, Band& band, const Pairs& p) {
    int* near = band.near.data();
    for (int c = 0; c <= kColours; ++c) {
        int to = band.start[c], listed = 0;
        const int end = band.live[c];
        int i = band.start[c];
#if defined(SPRYMESH_AVX)
        if (lanes == 8) i = FilterRun8(pt, band, p, i, end, to, listed);
#endif
#if defined(SPRYMESH_BATCHED_SSE)
        // Four at a time (the arrays have room past their end), each kept pair
        // written at `to` and listed branch-free: `to` never passes the lane read.
        const __m128 zero = _mm_setzero_ps();
        const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 keep = _mm_set1_ps(p.keep);
        for (; i < end; i += 4) {
            const int count = std::min(4, end - i);
            if (i + 4 * kAhead < end) {
                Prefetch(&pt[band.a[i + 4 * kAhead]]);
                Prefetch(&pt[band.b[i + 4 * kAhead]]);
            }
            alignas(16) int ia[4], ib[4];
            for (int l = 0; l < 4; ++l) {
                ia[l] = band.a[i + l];
                ib[l] = band.b[i + l];
            }
            Lanes A, B;
            A.Load(pt, ia);
            B.Load(pt, ib);
            const __m128 rs = _mm_loadu_ps(&band.rs[i]), reach = _mm_add_ps(rs, keep);
            const __m128 dx = _mm_and_ps(_mm_sub_ps(B.x, A.x), abs);
            const __m128 dy = _mm_and_ps(_mm_sub_ps(B.y, A.y), abs);
            const __m128 force = _mm_loadu_ps(&band.force[i]);
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const int kept = _mm_movemask_ps(
                _mm_or_ps(_mm_cmpneq_ps(force, zero), _mm_cmple_ps(d2, _mm_mul_ps(reach, reach))));
            // Within reach of touching, with room for rounding: nothing the solve would
            // move is left out.
            const int touch = _mm_movemask_ps(
                _mm_cmple_ps(d2, _mm_mul_ps(_mm_mul_ps(rs, rs), _mm_set1_ps(kListSlack))));
            alignas(16) float f[4], r[4];
            _mm_store_ps(f, force);
            _mm_store_ps(r, rs);
            for (int l = 0; l < count; ++l) {
                const float x = band.x[i + l], y = band.y[i + l];
                band.a[to] = ia[l];
                band.b[to] = ib[l];
                band.force[to] = f[l];
                band.x[to] = x;
                band.y[to] = y;
                band.rs[to] = r[l];
                near[listed] = to;
                listed += touch >> l & 1;
                to += kept >> l & 1;
            }
        }
#endif
        for (; i < end; ++i) {
            const int ia = band.a[i], ib = band.b[i];
            const Point& A = pt[ia];
            const Point& B = pt[ib];
            const float dx = std::fabs(B.posX - A.posX), dy = std::fabs(B.posY - A.posY);
            const float rs = band.rs[i], reach = rs + p.keep;
            const float force = band.force[i];
            const float d2 = dx * dx + dy * dy;
            const bool kept = force != 0.0f || d2 <= reach * reach;
            const bool touch = d2 <= rs * rs * kListSlack;
            const float x = band.x[i], y = band.y[i];
            band.a[to] = ia;
            band.b[to] = ib;
            band.force[to] = force;
            band.x[to] = x;
            band.y[to] = y;
            band.rs[to] = rs;
            near[listed] = to;
            listed += touch;
            to += kept;
        }
        band.live[c] = to;
        int k = 0;
#if defined(SPRYMESH_BATCHED_SSE)
#if defined(SPRYMESH_AVX)
        if (lanes == 8 && c < kColours) k = SolvePairsRun8(pt, band, near, k, listed, p);
#endif
        if (lanes >= 4 && c < kColours) k = SolvePairsRun4(pt, band, near, k, listed, p);
#endif
        for (; k < listed; ++k) SolvePair(pt, band, near[k], p);
    }
}

/// Items of one piece of work handed to a thread: enough to outweigh handing it
/// out, few enough that a pass has pieces for every thread.
constexpr int kPieceItems = 512;

/// Pieces ForPieces and ForRanges cut n items into.
inline int PiecesOf(const WorkerPool& pool, int n) {
    return pool.Size() == 1 ? 1 : std::max(1, (n + kPieceItems - 1) / kPieceItems);
}

/// body(piece, begin, end) over [0, n) in PiecesOf(pool, n) pieces.
template <class Body>
void ForPieces(WorkerPool& pool, int n, int align, Body body) {
    const int pieces = PiecesOf(pool, n);
    pool.For(pieces, [&](int k) {
        int begin, end;
        WorkerPool::Share(n, k, pieces, align, begin, end);
        body(k, begin, end);
    });
}

/// body(begin, end) over [0, n), in pieces that are multiples of align long.
template <class Body>
void ForRanges(WorkerPool& pool, int n, int align, Body body) {
    ForPieces(pool, n, align, [&](int, int begin, int end) { body(begin, end); });
}

/// Colours [from, K) of one block in turn, counted from colour 0 up (forward) or from
/// the last run down (backward); the last run, whose members may share masses, one at
/// a time in the same direction.
void SolveBlock(Point* pt, const Constraints& c, int blk, bool backward, int from) {
    constexpr int K = kColours + 1;
    for (int k = from; k < K; ++k) {
        const int col = backward ? K - 1 - k : k;
        const int begin = c.start[blk * K + col], end = c.start[blk * K + col + 1];
        if (col < kColours) {
            SolveConstraintRange(pt, c, begin, end);
        } else if (backward) {
            for (int i = end - 1; i >= begin; --i) SolveConstraint(pt, c, i);
        } else {
            for (int i = begin; i < end; ++i) SolveConstraint(pt, c, i);
        }
    }
}

/// One constraint pass as a symmetric sweep: the groups and each block's colours
/// backward, then forward again, the colours where the sweep turns (the first group's
/// colour 0) solved once. A sweep one way round carries a direction around every
/// closed loop whose colours do not alternate (a rim assigned in some orders, any
/// odd loop): each relaxation adds its correction times the relative motion to the
/// body's spin, and a one-way sweep leaves a net spin that friction turns into
/// rolling. Swept there and back, the spins cancel, and a body at rest stays at rest
/// whatever order its constraints were assigned in; the same order every pass (not
/// one way in one iteration and the other way in the next) also keeps a body on the
/// box floor from creeping, as it would with a shape that changes from one box pass to
/// the next. Within a group the blocks share no mass and within a colour the members
/// none, so neither order matters there.
void SolveConstraintGroups(WorkerPool& pool, Point* pt, const Constraints& c) {
    if (c.groupStart.empty()) return;  // no constraint was ever laid out
    int turn = 0;
    while (turn < 64 && c.groupStart[turn + 1] == c.groupStart[turn]) ++turn;
    if (turn == 64) return;
    // Group 63 holds blocks that must run one at a time, in the sweep's direction.
    const auto group = [&](int g, bool backward) {
        const int first = c.groupStart[g], count = c.groupStart[g + 1] - first;
        if (g == 63) {
            for (int k = 0; k < count; ++k)
                SolveBlock(pt, c, first + (backward ? count - 1 - k : k), backward, 0);
        } else if (count > 0) {
            pool.For(count, [&](int k) { SolveBlock(pt, c, first + k, backward, 0); });
        }
    };
    for (int g = 63; g > turn; --g) group(g, true);
    if (turn == 63) {
        group(63, true);
        group(63, false);
        return;
    }
    // The turn: each block of the first group down to colour 0 and back up.
    const int first = c.groupStart[turn], count = c.groupStart[turn + 1] - first;
    pool.For(count, [&](int k) {
        SolveBlock(pt, c, first + k, true, 0);
        SolveBlock(pt, c, first + k, false, 1);
    });
    for (int g = turn + 1; g < 64; ++g) group(g, false);
}

/// The pairs, the even bands side by side, then the odd ones: a band is solved
/// colour after colour by one thread, its masses staying in that thread's caches.
void SolveBands(WorkerPool& pool, Point* pt, Pairs& p) {
    for (int parity = 0; parity < 2; ++parity) {
        pool.For((p.count + 1 - parity) / 2,
                 [&](int k) { SweepBand(pt, p.bands[2 * k + parity], p); });
    }
}

// ---------------------------------------------------------------------------
// The step's pieces.

void Pack(const TPhysics& w, Batch& s) {
    const int n = s.n = masses.count;
    const GridCell* first = &w.shiftgrid[0][0];
    const GridCell* last = first + MAX_GRID * MAX_GRID;
    // Where each mass is registered, for the write-back (nothing but the step touches
    // a registration during it): as the last write-back left it where that still
    // holds and the slot holds the same mass, read from the mass otherwise.
    const bool kept = gridEdits == s.editsSeen && w.generation == s.worldSeen &&
                      static_cast<int>(s.obj.size()) == n;
    s.cellWas.resize(static_cast<size_t>(n));
    s.entryWas.resize(static_cast<size_t>(n));
    s.obj.resize(static_cast<size_t>(n));
    s.group.resize(static_cast<size_t>(n));
    // Whether a constraint's shares may have changed since last step: the points still
    // hold last step's masses and frozen states.
    std::atomic<bool> propsSame{static_cast<int>(s.pt.size()) == n};
    s.pt.resize(static_cast<size_t>(n));
    ForRanges(s.pool, n, 16, [&](int begin, int end) {
        bool same = true;
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(masses.items[j + kAheadObject].get());
            TMass* m = masses.items[j].get();
            const bool known = kept && s.obj[j] == m;
            s.obj[j] = m;
            if (!known) s.cellWas[j] = nullptr;
            Point& q = s.pt[j];
            if (!m) {  // an empty slot counts as frozen
                same = same && q.frozen == 1.0f;
                q = {0, 0, 0, 0, 0, 0, 0, 1};
                s.group[j] = 0.0f;
                continue;
            }
            const float frozen = m->frozen ? 1.0f : 0.0f;
            same = same && q.mass == m->mass && q.frozen == frozen;
            q = {m->posX, m->posY, m->oldPosX, m->oldPosY, m->mass, m->radius, m->friction, frozen};
            s.group[j] = m->colGroup;
            if (known) continue;
            // The cell is emptied by the write-back; no place in it counts as kept (the
            // entry may name the mass under another slot).
            GridCell* was = m->gridlink;
            if (was && m->gridWorld == w.generation && was >= first && was < last) {
                s.cellWas[j] = was;
                s.entryWas[j] = -1;
            }
        }
        if (!same) propsSame.store(false, std::memory_order_relaxed);
    });
    s.propsSame = propsSame.load();
}

/// Shares of a correction between the two sides of a pair, as the exact step splits
/// them: by the other side's mass, all of it to a free side facing a frozen one.
inline void Shares(const Batch& s, int a, int b, float& wA, float& wB) {
    const Point& A = s.pt[a];
    const Point& B = s.pt[b];
    const bool fa = A.frozen != 0.0f, fb = B.frozen != 0.0f;
    if (fa && fb) {
        wA = wB = 0.0f;
    } else if (fb) {
        wA = 1.0f;
        wB = 0.0f;
    } else if (fa) {
        wA = 0.0f;
        wB = 1.0f;
    } else {
        const float msum = A.mass + B.mass;
        wA = msum != 0.0f ? B.mass / msum : 0.0f;
        wB = msum != 0.0f ? A.mass / msum : 0.0f;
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

/// Where the constraints are laid out as last step and join the same masses, reads
/// their rest lengths and stiffnesses straight into their places; false (and nothing
/// to rely on) otherwise.
bool ReadConstraintsInPlace(Batch& s) {
    Constraints& c = s.cons;
    const int count = constraints.count;
    if (!s.propsSame || !c.dense || count != static_cast<int>(c.key.size()) ||
        c.groupStart.empty()) {
        return false;
    }
    std::atomic<bool> held{true};
    ForRanges(s.pool, count, 16, [&](int begin, int end) {
        const auto& items = constraints.items;
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(items[j + kAheadObject].get());
            const TConstraint* con = items[j].get();
            const uint64_t key = c.key[j];
            if (!con || !con->m[0] || !con->m[1] || s.obj[key >> 32] != con->m[0].get() ||
                s.obj[key & 0xffffffffu] != con->m[1].get()) {
                held.store(false, std::memory_order_relaxed);
                break;
            }
            const int at = c.order[j];
            c.rest[at] = con->restLength;
            c.stiff[at] = con->stiffness;
        }
    });
    if (!held.load()) return false;
    c.a = c.slotA;
    c.b = c.slotB;
    return true;
}

/// Copies the active constraints in colour order; false when one joins a mass the
/// table does not hold.
bool PackConstraints(Batch& s) {
    if (ReadConstraintsInPlace(s)) return true;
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
    // A constraint that joins the masses the same slots held last step has the same
    // key: checked against the packed table, without reading the masses themselves.
    std::vector<uint64_t>& seen = s.seenKey;
    seen.resize(static_cast<size_t>(count), kEmpty);
    const uint64_t slots = static_cast<uint64_t>(s.n);
    std::atomic<bool> held{true};
    ForRanges(s.pool, count, 16, [&](int begin, int end) {
        const auto& items = constraints.items;
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(items[j + kAheadObject].get());
            const TConstraint* con = items[j].get();
            key[j] = kEmpty;
            if (!con) continue;
            const TMass* ma = con->m[0].get();
            const TMass* mb = con->m[1].get();
            const uint64_t was = seen[j];
            if (was != kEmpty && (was >> 32) < slots && (was & 0xffffffffu) < slots &&
                s.obj[was >> 32] == ma && s.obj[was & 0xffffffffu] == mb && ma && mb) {
                key[j] = was;
            } else if (!ma || !mb || !TableHolds(*ma) || !TableHolds(*mb)) {
                held.store(false, std::memory_order_relaxed);
                seen[j] = kEmpty;
                continue;
            } else {
                key[j] =
                    static_cast<uint64_t>(ma->aIndex) << 32 | static_cast<uint32_t>(mb->aIndex);
            }
            seen[j] = key[j];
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
    // are none, so that the groups exist; laid out anew when they change or a mass's
    // share of a correction may have (its mass, or whether it is frozen).
    bool same = key == c.key && !c.groupStart.empty();
    if (!same) {
        ColourConstraints(s, key);
        c.key.swap(key);
    }
    same = same && s.propsSame;
    c.dense = m == count;
    for (auto* v : {&c.a, &c.b, &c.slotA, &c.slotB}) v->resize(static_cast<size_t>(m));
    for (auto* v : {&c.rest, &c.stiff, &c.wA, &c.wB}) v->resize(static_cast<size_t>(m));
    ForRanges(s.pool, m, 16, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const int at = c.order[i];
            c.rest[at] = rest[i];
            c.stiff[at] = stiff[i];
            if (same) continue;
            const int ia = static_cast<int>(c.key[i] >> 32);
            const int ib = static_cast<int>(c.key[i] & 0xffffffffu);
            c.slotA[at] = ia;
            c.slotB[at] = ib;
            Shares(s, ia, ib, c.wA[at], c.wB[at]);
        }
    });
    c.a = c.slotA;
    c.b = c.slotB;
    return true;
}

/// Whether slot j takes part in mass-against-mass contacts at all.
inline bool Meets(const Batch& s, int j) {
    const Point& q = s.pt[j];
    return s.obj[j] && s.group[j] != 0.0f && std::isfinite(q.radius) && std::isfinite(q.mass) &&
           std::isfinite(q.posX) && std::isfinite(q.posY);
}

/// The pairs of one band: each mass meets the masses after it in its own cell and
/// the next one (one run of entries: cells are in row order), and the three cells
/// below (another run), so every unordered pair is found once. Each pair takes the
/// first colour neither of its masses has in this band as it is found; the pairs
/// are then laid out colour after colour.
void SearchBand(Batch& s, Band& band, int cols, int rows, float margin) {
    constexpr int K = kColours + 1;
    int total = 0;  // pairs found so far; found and colour have room for more
    const float* sx = s.sx.data();
    const float* sy = s.sy.data();
    const float* sr = s.sr.data();
    const float* sg = s.sg.data();
    const uint8_t* sf = s.sf.data();
    const int* start = s.cellStart.data();
    uint64_t* used = s.colourUsed.data();
    for (int c = band.rowBegin * cols; c < band.rowEnd * cols; ++c) {
        if (start[c] == start[c + 1]) continue;  // an empty cell probes nothing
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
            // The entries near enough, gathered branch-free, then taken in order.
            const int most = std::max(0, rowEnd - e - 1) + (belowEnd - belowBegin) + 8;
            if (static_cast<int>(band.near.size()) < most)
                band.near.resize(static_cast<size_t>(most));
            int* cand = band.near.data();
            int held = 0;
            const auto scan = [&](int from, int to) {
                int f = from;
#if defined(SPRYMESH_BATCHED_SSE)
                // Four entries at a time; the arrays are padded past their end
                // with entries that are never near.
                const __m128 vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
                const __m128 vr = _mm_set1_ps(r), vg = _mm_set1_ps(g);
                for (; f < to; f += 4) {
                    const __m128 reach = _mm_add_ps(vr, _mm_loadu_ps(sr + f));
                    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(sx + f), vx);
                    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(sy + f), vy);
                    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
                    const __m128 near = _mm_and_ps(_mm_cmple_ps(d2, _mm_mul_ps(reach, reach)),
                                                   _mm_cmpneq_ps(_mm_loadu_ps(sg + f), vg));
                    int mask = _mm_movemask_ps(near);
                    if (to - f < 4) mask &= (1 << (to - f)) - 1;
                    // The near lanes' entries packed to the front and stored in one
                    // go (cand has room for four past the last).
                    const __m128i at = _mm_add_epi32(
                        _mm_set1_epi32(f),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(kCloseUp4.take[mask])));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cand + held), at);
                    held += kCloseUp4.count[mask];
                }
#endif
                for (; f < to; ++f) {
                    const float reach = r + sr[f];
                    const float dx = sx[f] - x, dy = sy[f] - y;
                    cand[held] = f;
                    held += (dx * dx + dy * dy <= reach * reach) & (sg[f] != g);
                }
            };
            scan(e + 1, rowEnd);
            scan(belowBegin, belowEnd);
            // Each pair takes the first colour neither mass has yet (the prober's
            // colours kept at hand meanwhile); its first mass is the earlier entry.
            // Two frozen masses make no pair.
            const bool frozen = sf[e] != 0;
            uint64_t mine = used[e];
            if (total + held > static_cast<int>(band.found.size())) {
                const size_t room = std::max<size_t>(2 * band.found.size(), total + held + 1024);
                band.found.resize(room);
                band.colour.resize(room);
            }
            uint64_t* found = band.found.data();
            uint8_t* colour = band.colour.data();
            for (int k = 0; k < held; ++k) {
                const int f = cand[k];
                if (frozen && sf[f]) continue;
                const uint64_t taken = mine | used[f];
                const int col = taken == ~0ull ? kColours : __builtin_ctzll(~taken);
                const uint64_t bit = col < kColours ? 1ull << col : 0;
                mine |= bit;
                used[f] |= bit;
                found[total] = static_cast<uint64_t>(e) << 32 | static_cast<uint32_t>(f);
                colour[total++] = static_cast<uint8_t>(col);
            }
            used[e] = mine;
        }
    }
    int count[K] = {};
    for (int k = 0; k < total; ++k) {
        const uint64_t v = band.found[k];
        used[v >> 32] = used[v & 0xffffffffu] = 0;
        ++count[band.colour[k]];
    }
    int next[K];
    for (int c = 0, at = 0; c < K; ++c) {
        band.start[c] = next[c] = at;
        at += count[c];
        band.live[c] = at;
    }
    // Four past the end for the lanes: the pads name entry 0, a real one.
    for (auto* v : {&band.a, &band.b, &band.near}) {
        v->resize(static_cast<size_t>(total) + 4);
        std::fill(v->end() - 4, v->end(), 0);
    }
    band.force.resize(static_cast<size_t>(total) + 4);  // grown by doubling, unlike assign
    std::fill(band.force.begin(), band.force.end(), 0.0f);
    band.x.resize(static_cast<size_t>(total) + 4);
    band.y.resize(static_cast<size_t>(total) + 4);
    band.rs.resize(static_cast<size_t>(total) + 4);
    for (int k = 0; k < total; ++k) {
        const int at = next[band.colour[k]]++;
        const int e = static_cast<int>(band.found[k] >> 32);
        const int f = static_cast<int>(band.found[k] & 0xffffffffu);
        band.a[at] = e;
        band.b[at] = f;
        band.rs[at] = sr[e] + sr[f];
    }
}

/// Every pair of masses that touch or are within the margin of touching, in an order
/// fixed by the positions alone, coloured, in bands of cell rows.
void FindPairs(Batch& s) {
    const int n = s.n;
    // Which masses meet others, and the box around them, read side by side.
    struct Reach {
        float rmax = 0.0f, minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        int meeting = 0;
    } all;
    std::mutex merge;
    s.meets.resize(static_cast<size_t>(n));
    ForRanges(s.pool, n, 16, [&](int begin, int end) {
        Reach r;
        for (int j = begin; j < end; ++j) {
            s.meets[j] = Meets(s, j);
            if (!s.meets[j]) continue;
            ++r.meeting;
            r.rmax = std::max(r.rmax, s.pt[j].radius);
            r.minX = std::min(r.minX, s.pt[j].posX);
            r.maxX = std::max(r.maxX, s.pt[j].posX);
            r.minY = std::min(r.minY, s.pt[j].posY);
            r.maxY = std::max(r.maxY, s.pt[j].posY);
        }
        std::lock_guard<std::mutex> lock(merge);  // the same whatever the order
        all.meeting += r.meeting;
        all.rmax = std::max(all.rmax, r.rmax);
        all.minX = std::min(all.minX, r.minX);
        all.maxX = std::max(all.maxX, r.maxX);
        all.minY = std::min(all.minY, r.minY);
        all.maxY = std::max(all.maxY, r.maxY);
    });
    const float rmax = all.rmax, minX = all.minX, minY = all.minY, maxX = all.maxX, maxY = all.maxY;
    int meeting = all.meeting;
    Pairs& p = s.pairs;
    p.count = 0;
    p.keep = rmax * kReachShare;
    const float margin = p.keep;
    int cols = 1, rows = 1;
    s.cellOf.assign(static_cast<size_t>(n), -1);
    if (meeting >= 2) {
        // Cells at least as wide as the widest pair can reach, and no more of them than
        // a few per mass: a scattered world gets wider cells, never a huge table.
        double cell = std::max(2.0 * rmax + margin, 1e-3);
        const double spanX = static_cast<double>(maxX) - minX;
        const double spanY = static_cast<double>(maxY) - minY;
        const double most = 4.0 * meeting + 64.0;
        while ((spanX / cell + 1.0) * (spanY / cell + 1.0) > most) cell *= 1.5;
        cols = static_cast<int>(spanX / cell) + 1;
        rows = static_cast<int>(spanY / cell) + 1;
        const double inv = 1.0 / cell;
        s.cellStart.assign(static_cast<size_t>(cols) * rows + 1, 0);
        ForRanges(s.pool, n, 16, [&](int begin, int end) {
            for (int j = begin; j < end; ++j) {
                if (!s.meets[j]) continue;
                const int cx = std::min(cols - 1, static_cast<int>((s.pt[j].posX - minX) * inv));
                const int cy = std::min(rows - 1, static_cast<int>((s.pt[j].posY - minY) * inv));
                s.cellOf[j] = cy * cols + cx;
            }
        });
        for (int j = 0; j < n; ++j) {
            if (s.cellOf[j] >= 0) ++s.cellStart[s.cellOf[j] + 1];
        }
        for (size_t c = 1; c < s.cellStart.size(); ++c) s.cellStart[c] += s.cellStart[c - 1];
    } else {
        meeting = 0;
        s.cellStart.assign(2, 0);
    }
    // The step's order: the masses that meet others cell after cell, then the rest in
    // slot order. The search reads its own copies of what it tests, padded with
    // entries that are never near (a position that is no number) for the lanes that
    // read past the end.
    s.sorted.resize(static_cast<size_t>(n));
    s.rank.resize(static_cast<size_t>(n));
    s.sp.resize(static_cast<size_t>(n));
    s.sobj.resize(static_cast<size_t>(n));
    for (auto* v : {&s.sx, &s.sy, &s.sr, &s.sg}) v->resize(static_cast<size_t>(meeting) + 4);
    for (int e = meeting; e < meeting + 4; ++e) {
        s.sx[e] = s.sy[e] = NAN;
        s.sr[e] = s.sg[e] = 0.0f;
    }
    s.sf.resize(static_cast<size_t>(meeting));
    {
        std::vector<int>& next = s.tmp;
        next.assign(s.cellStart.begin(), s.cellStart.end() - 1);
        int rest = meeting;
        for (int j = 0; j < n; ++j) {
            const int e = s.cellOf[j] < 0 ? rest++ : next[s.cellOf[j]]++;
            s.sorted[e] = j;
            s.rank[j] = e;
        }
    }
    ForRanges(s.pool, n, 16, [&](int begin, int end) {
        for (int e = begin; e < end; ++e) {
            if (e + kAheadScattered < end) Prefetch(&s.pt[s.sorted[e + kAheadScattered]]);
            const int j = s.sorted[e];
            s.sp[e] = s.pt[j];
            s.sobj[e] = s.obj[j];
            if (e < meeting) {
                s.sx[e] = s.pt[j].posX;
                s.sy[e] = s.pt[j].posY;
                s.sr[e] = s.pt[j].radius;
                s.sg[e] = s.group[j];
                s.sf[e] = s.pt[j].frozen != 0.0f;
            }
        }
    });
    if (meeting < 2) return;

    // Bands of whole rows of about as many masses each: a band's pairs reach into
    // the next band down and no farther, so bands two apart share no mass and are
    // searched, coloured and solved side by side.
    const int want = std::max(1, meeting / kBandsWanted);
    for (int row = 0; row < rows;) {
        if (static_cast<int>(p.bands.size()) == p.count) p.bands.emplace_back();
        Band& band = p.bands[p.count++];
        band.rowBegin = row;
        int held = 0;
        while (row < rows && held < want) {
            held += s.cellStart[(row + 1) * cols] - s.cellStart[row * cols];
            ++row;
        }
        band.rowEnd = row;
    }
    s.colourUsed.assign(static_cast<size_t>(n), 0);
    for (int parity = 0; parity < 2; ++parity) {
        s.pool.For((p.count + 1 - parity) / 2,
                   [&](int k) { SearchBand(s, p.bands[2 * k + parity], cols, rows, margin); });
    }
}

/// The constraints' masses named by their entries in the step's order instead of
/// their slots.
void PlaceConstraints(Batch& s) {
    Constraints& c = s.cons;
    const int* rank = s.rank.data();
    ForRanges(s.pool, static_cast<int>(c.a.size()), 16, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            c.a[i] = rank[c.a[i]];
            c.b[i] = rank[c.b[i]];
        }
    });
}

/// A mass of the batch as the box sees it: its point, radius and friction.
struct BoxMass {
    float &posX, &posY, &oldPosX, &oldPosY;
    float radius, friction;
};

/// Box contacts of a piece of the box pass, raised afterwards in piece order.
struct Gathered {
    static thread_local std::vector<StepContactRecord>* into;
    static void Contact(TMass* m, Object* o, int kind, float x, float y, float force) {
        into->push_back({m, o, x, y, force, kind});
    }
};
thread_local std::vector<StepContactRecord>* Gathered::into = nullptr;

/// The box and the zones. With zones, mass by mass in slot order on the calling
/// thread; without, the box alone, side by side in the step's order, its contacts
/// raised afterwards in that order.
void BoxAndZones(TPhysics& w, Batch& s) {
    if (zones.count == 0) {
        const int pieces = PiecesOf(s.pool, s.n);
        if (static_cast<int>(s.boxContacts.size()) < pieces) s.boxContacts.resize(pieces);
        ForPieces(s.pool, s.n, 16, [&](int k, int begin, int end) {
            std::vector<StepContactRecord>& into = s.boxContacts[k];
            into.clear();
            Gathered::into = &into;
            for (int e = begin; e < end; ++e) {
                TMass* m = s.sobj[e];
                if (!m) continue;
                Point& h = s.sp[e];
                BoxMass box{h.posX, h.posY, h.oldPosX, h.oldPosY, h.radius, h.friction};
                KeepInBox<Gathered>(w, box, m);
            }
        });
        for (int k = 0; k < pieces; ++k) {
            StepContacts(s.boxContacts[k].data(), s.boxContacts[k].size());
        }
        return;
    }
    for (int j = 0; j < s.n; ++j) {
        TMass* m = s.obj[j];
        if (!m) continue;
        Point& h = s.sp[s.rank[j]];
        BoxMass box{h.posX, h.posY, h.oldPosX, h.oldPosY, h.radius, h.friction};
        KeepInBox<Recorded>(w, box, m);
        if (h.frozen != 0.0f || s.group[j] == 0.0f) continue;
        CopyMotion(h, *m);
        CollideZones(*m);
        CopyMotion(*m, h);
    }
}

/// The events of the pairs that touched, band by band and colour by colour: each
/// band's counted side by side, then given their places at the end of the events'
/// log in that order and written there side by side, the mass of the lower slot
/// first.
void RaisePairEvents(Batch& s) {
    Pairs& p = s.pairs;
    // The pairs that touched, listed branch-free.
    s.pool.For(p.count, [&](int k) {
        Band& band = p.bands[k];
        int* hit = band.near.data();
        int hits = 0;
        for (int c = 0; c <= kColours; ++c) {
            for (int i = band.start[c]; i < band.live[c]; ++i) {
                hit[hits] = i;
                hits += band.force[i] != 0.0f;
            }
        }
        band.hits = hits;
    });
    size_t total = 0;
    for (int k = 0; k < p.count; ++k) total += static_cast<size_t>(p.bands[k].hits);
    StepContactRecord* into = StepContactsRoom(total);
    if (!into) return;
    for (int k = 0; k < p.count; ++k) {
        p.bands[k].into = into;
        into += p.bands[k].hits;
    }
    s.pool.For(p.count, [&](int k) {
        const Band& band = p.bands[k];
        for (int h = 0; h < band.hits; ++h) {
            const int i = band.near[h];
            const int a = band.a[i], b = band.b[i];
            // The lower slot first, chosen without a branch (either is as likely).
            const int swap = -static_cast<int>(s.sorted[a] > s.sorted[b]);
            const int lo = a ^ ((a ^ b) & swap), hi = b ^ ((a ^ b) & swap);
            band.into[h] = {s.sobj[lo], s.sobj[hi],    band.x[i],
                            band.y[i],  band.force[i], TColEvent::MASS_MASS};
        }
    });
}

/// Each mass's motion back to it, and every active mass registered in the cell of
/// its position, the cells listing their masses in slot order (as the exact step
/// leaves them). Every entry of the cells is an active mass's (the step declines
/// otherwise), so the cells the masses were in are emptied and filled anew: the
/// entries' places handed out cell by cell in slot order, then the masses and their
/// entries written, side by side.
void WriteBack(TPhysics& w, Batch& s) {
    const GridCell* first = &w.shiftgrid[0][0];
    s.cellNow.resize(static_cast<size_t>(s.n));
    s.entry.resize(static_cast<size_t>(s.n));
    // The cells, by slot, found in the step's order: the points are read in turn and
    // the cells written apart (a store does not wait).
    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int e = begin; e < end; ++e) {
            const Point& h = s.sp[e];
            s.cellNow[s.sorted[e]] = s.sobj[e]
                                         ? &w.shiftgrid[GridCoord(h.posX, w.ratiox, w.gridsize)]
                                                       [GridCoord(h.posY, w.ratioy, w.gridsize)]
                                         : nullptr;
        }
    });
    // The places, cell by cell in slot order: each thread takes the cells of a run of
    // grid columns, all of them, so who takes which changes nothing.
    const int owners = s.pool.Size();
    const auto owner = [&](const GridCell* cell) {
        return static_cast<int>((cell - first) * owners / (MAX_GRID * MAX_GRID));
    };
    s.pool.For(owners, [&](int k) {
        for (GridCell* was : s.cellWas) {
            if (was && owner(was) == k) was->size = was->holes = 0;
        }
        for (int j = 0; j < s.n; ++j) {
            GridCell* cell = s.cellNow[j];
            if (!cell || owner(cell) != k) continue;
            if (cell->size == cell->capacity) GridMakeRoom(*cell);
            s.entry[j] = cell->size++;
        }
    });
    // Each mass written once: its motion, and its registration where that changed (a
    // mass that keeps its cell and its place there only has its entry renewed, from
    // the step's own numbers; the mass itself is not read again).
    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(s.obj[j + kAheadObject]);
            if (j + kAheadScattered < end) Prefetch(&s.sp[s.rank[j + kAheadScattered]]);
            GridCell* cell = s.cellNow[j];
            if (!cell) continue;
            const int e = s.entry[j];
            const Point& h = s.sp[s.rank[j]];
            TMass* m = s.obj[j];
            CopyMotion(h, *m);
            CellStore(*cell, e, h.posX, h.posY, h.radius, s.group[j]);
            // The same mass in the same slot keeping its place (as the last write-back
            // left it, nothing changed since): the entry already names it.
            if (cell == s.cellWas[j] && e == s.entryWas[j]) continue;
            CellWho(*cell)[e] = m;
            CellSlots(*cell)[e] = j;
            if (cell != s.cellWas[j]) {  // the cell's column and row
                const int at = static_cast<int>(cell - first);
                m->gridx = at / MAX_GRID;
                m->gridy = at % MAX_GRID;
            }
            m->gridlink = cell;
            m->gridSlot = e;
            m->gridWorld = w.generation;
        }
    });
    // Where the masses are registered now, for the next step.
    s.cellWas.swap(s.cellNow);
    s.entryWas.swap(s.entry);
    s.editsSeen = gridEdits;
    s.worldSeen = w.generation;
}

}  // namespace

void BatchedSetLanes(int n) {
#if defined(SPRYMESH_AVX)
    lanes = n == 1 ? 1 : (n == 8 && HasAvx() ? 8 : 4);
#elif defined(SPRYMESH_BATCHED_SSE)
    lanes = n == 1 ? 1 : 4;
#else
    (void)n;
#endif
}

bool StepBatched(TPhysics& w) {
    if (OutsideCodeMayRun() || gridForeign != 0) return false;
    Batch& s = TheBatch();
    s.pool.Resize(w.threads);
    // The workers stay awake through the step's jobs, and sleep between steps.
    struct Awake {
        WorkerPool& pool;
        explicit Awake(WorkerPool& p) : pool(p) { pool.KeepAwake(true); }
        ~Awake() { pool.KeepAwake(false); }
    } awake(s.pool);
    Pack(w, s);
    if (!PackConstraints(s)) return false;

    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (s.pt[j].frozen == 0.0f) Integrate(w, s.pt[j]);  // empty slots count as frozen
        }
    });
    TColEvent::Flush();

    // The first constraint pass works on the masses in slot order; the pairs are
    // found after it, where the masses have come to, and the rest of the step works
    // in the order of the cells they are in.
    const int iterations = w.i;
    Point* pt = s.pt.data();
    // With the grid, the exact step meets a pair from both sides in a pass; without
    // it, once.
    const int sweeps = w.gridon ? 2 : 1;
    for (int it = 0; it < iterations; ++it) {
        SolveConstraintGroups(s.pool, pt, s.cons);
        if (it == 0) {
            FindPairs(s);
            s.pairs.replace = ColEventMode() == TColEvent::MODE_REPLACE;
            PlaceConstraints(s);
            pt = s.sp.data();
        }
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            // The box between the sweeps: before them all it leaves the pile pressed
            // through the floor, after them the floor presses masses into each other.
            if (sweep == sweeps - 1) BoxAndZones(w, s);
            SolveBands(s.pool, pt, s.pairs);
        }
    }
    if (iterations == 0) FindPairs(s);  // the write-back reads the step's order
    if (iterations > 0) RaisePairEvents(s);
    WriteBack(w, s);
    return true;
}

}  // namespace detail
}  // namespace sm
