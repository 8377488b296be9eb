// The batched step's constraints: read from the table, coloured block by block so
// that a colour's members share no mass, and the blocks grouped so that a group's
// blocks share none; the colouring and layout are kept while the constraints join
// the same masses in the same order.
#include <algorithm>
#include <atomic>

#include "internal/batched.h"

namespace sm::detail {

namespace {

/// f(j, constraint) for every slot j of the constraint table, side by side, each
/// piece fetching ahead of its turn; false when any call said a constraint cannot be
/// read (the rest are read all the same).
template <class F>
bool ReadTable(BatchedState& s, F f) {
    std::atomic<bool> held{true};
    ForRanges(s.pool, constraints.count, 16, [&](int begin, int end) {
        const auto& items = constraints.items;
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(items[j + kAheadObject].get());
            if (!f(j, items[j].get())) held.store(false, std::memory_order_relaxed);
        }
    });
    return held.load();
}

/// Shares of a correction between constraint ends a and b (slots).
inline void ConstraintShares(const BatchedState& s, int a, int b, float& wA, float& wB) {
    const HotMass& A = s.pt[a];
    const HotMass& B = s.pt[b];
    Lanes1 shareA, shareB, tangentA, tangentB;
    Shares(Lanes1{A.mass}, Lanes1{B.mass}, Mask1{A.frozen != 0.0f}, Mask1{B.frozen != 0.0f}, shareA,
           shareB, tangentA, tangentB);
    wA = shareA.v;
    wB = shareB.v;
}

/// Colours the constraints block by block, and groups the blocks. A constraint
/// joining a mass to itself has no partner to share a colour with: it goes to its
/// block's last run.
void ColourConstraints(BatchedState& s, const std::vector<uint64_t>& key) {
    Constraints& c = s.cons;
    constexpr int K = kColours + 1;
    const int m = static_cast<int>(key.size());
    const auto A = [&](int i) { return static_cast<int>(key[i] >> 32); };
    const auto B = [&](int i) { return static_cast<int>(key[i] & 0xffffffffu); };
    // Blocks of `size` constraints, each carried on (up to twice that) to the first
    // place between bodies: where no set of masses joined by constraints has some of
    // its constraints before the place and some after. Where a body's constraints lie
    // together, neighbouring blocks then share no mass and fall in one group.
    std::vector<int> blockFirst;
    const int size = std::clamp(m / 16, kBlockMin, kBlock);
    {
        // The bodies, as sets of masses joined by constraints (union by index, paths
        // halved), and the last constraint of each.
        std::vector<int> up(static_cast<size_t>(s.n));
        for (int j = 0; j < s.n; ++j) up[j] = j;
        const auto root = [&](int j) {
            while (up[j] != j) j = up[j] = up[up[j]];
            return j;
        };
        for (int i = 0; i < m; ++i) {
            const int a = root(A(i)), b = root(B(i));
            if (a != b) up[std::max(a, b)] = std::min(a, b);
        }
        std::vector<int> last(static_cast<size_t>(s.n), -1);
        for (int i = 0; i < m; ++i) last[root(A(i))] = i;
        // reach: the last constraint of any body met so far; a place i is between
        // bodies when reach < i.
        int reach = -1;
        for (int i = 0; i < m; ++i) {
            if (i == 0 || i - blockFirst.back() >= 2 * size ||
                (i - blockFirst.back() >= size && reach < i)) {
                blockFirst.push_back(i);
            }
            reach = std::max(reach, last[root(A(i))]);
        }
        blockFirst.push_back(m);
    }
    const int blocks = static_cast<int>(blockFirst.size()) - 1;
    std::vector<int>& blockOf = s.blockOf;  // by constraint
    blockOf.resize(static_cast<size_t>(m));
    for (int blk = 0; blk < blocks; ++blk) {
        std::fill(blockOf.begin() + blockFirst[blk], blockOf.begin() + blockFirst[blk + 1], blk);
    }
    s.colourUsed.assign(static_cast<size_t>(s.n), 0);
    std::vector<uint64_t> groupsOf(static_cast<size_t>(s.n), 0);  // groups a mass is in
    std::vector<int> groupOf(static_cast<size_t>(blocks));
    std::vector<int>& colour = s.colourOf;
    colour.resize(static_cast<size_t>(m));
    for (int blk = 0; blk < blocks; ++blk) {
        const int first = blockFirst[blk], last = blockFirst[blk + 1];
        uint64_t taken = 0;
        for (int i = first; i < last; ++i) {
            taken |= groupsOf[A(i)] | groupsOf[B(i)];
            colour[i] =
                A(i) != B(i) ? TakeColour(s.colourUsed[A(i)], s.colourUsed[B(i)]) : kColours;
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
    for (int i = 0; i < m; ++i) ++c.start[blockOrder[blockOf[i]] * K + colour[i] + 1];
    for (size_t r = 1; r < c.start.size(); ++r) c.start[r] += c.start[r - 1];
    std::vector<int> next(c.start.begin(), c.start.end() - 1);
    c.order.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) c.order[i] = next[blockOrder[blockOf[i]] * K + colour[i]]++;
}

/// Where the constraints are laid out as last step and join the same masses, reads
/// their rest lengths and stiffnesses straight into their places; false (and nothing
/// to rely on) otherwise.
bool ReadConstraintsInPlace(BatchedState& s) {
    Constraints& c = s.cons;
    const int count = constraints.count;
    if (!s.propsSame || !c.dense || count != static_cast<int>(c.key.size()) ||
        c.groupStart.empty()) {
        return false;
    }
    const bool held = ReadTable(s, [&](int j, const TConstraint* con) {
        const uint64_t key = c.key[j];
        if (!con || !con->m[0] || !con->m[1] || s.obj[key >> 32] != con->m[0].get() ||
            s.obj[key & 0xffffffffu] != con->m[1].get()) {
            return false;
        }
        const int at = c.order[j];
        c.rest[at] = con->restLength;
        c.stiff[at] = con->stiffness;
        return true;
    });
    if (!held) return false;
    c.a = c.slotA;
    c.b = c.slotB;
    return true;
}

}  // namespace

bool PackConstraints(BatchedState& s) {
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
    const bool held = ReadTable(s, [&](int j, const TConstraint* con) {
        key[j] = kEmpty;
        if (!con) return true;
        const TMass* ma = con->m[0].get();
        const TMass* mb = con->m[1].get();
        const uint64_t was = seen[j];
        if (was != kEmpty && (was >> 32) < slots && (was & 0xffffffffu) < slots &&
            s.obj[was >> 32] == ma && s.obj[was & 0xffffffffu] == mb && ma && mb) {
            key[j] = was;
        } else if (!ma || !mb || !TableHolds(*ma) || !TableHolds(*mb)) {
            seen[j] = kEmpty;
            return false;
        } else {
            key[j] = static_cast<uint64_t>(ma->aIndex) << 32 | static_cast<uint32_t>(mb->aIndex);
        }
        seen[j] = key[j];
        rest[j] = con->restLength;
        stiff[j] = con->stiffness;
        return true;
    });
    if (!held) return false;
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
            ConstraintShares(s, ia, ib, c.wA[at], c.wB[at]);
        }
    });
    c.a = c.slotA;
    c.b = c.slotB;
    return true;
}

/// The constraints' masses named by their entries in the step's order instead of
/// their slots.
void PlaceConstraints(BatchedState& s) {
    Constraints& c = s.cons;
    const int* rank = s.rank.data();
    ForRanges(s.pool, static_cast<int>(c.a.size()), 16, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            c.a[i] = rank[c.a[i]];
            c.b[i] = rank[c.b[i]];
        }
    });
}

}  // namespace sm::detail
