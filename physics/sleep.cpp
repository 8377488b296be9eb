// Sleeping: the settings, waking, and the bookkeeping around a step that builds the
// islands and puts the still ones to sleep (internal/sleep.h).
#include "internal/sleep.h"

#include <cmath>
#include <cstdint>

#include "constraint.h"
#include "internal/world_internals.h"
#include "mass.h"

namespace sm {

namespace detail {

namespace {

SleepState* SleepOf() {
    return currentWorld ? &currentWorld->internals->sleep : nullptr;
}

/// Wakes island id of s: every mass the table still holds in it.
void WakeIsland(SleepState& s, int id) {
    if (id < 0 || id >= static_cast<int>(s.islands.size())) return;
    std::vector<int>& slots = s.islands[id];
    for (const int slot : slots) {
        if (slot < 0 || slot >= masses.count) continue;
        TMass* m = masses.items[slot].get();
        if (!m || m->sleepIsland != id) continue;
        m->sleepIsland = -1;
        m->stillSteps = 0;
        if (m->frozen == kSleepFrozen) m->frozen = 0;  // woken during a step
        --s.asleep;
    }
    slots.clear();
    s.freeIslands.push_back(id);
}

int Find(std::vector<int>& parent, int k) {
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

void Join(std::vector<int>& parent, int a, int b) {
    a = Find(parent, a);
    b = Find(parent, b);
    if (a == b) return;
    // The smaller root stays: the islands do not depend on the order of the joins.
    if (a < b)
        parent[b] = a;
    else
        parent[a] = b;
}

/// Whether two collision groups meet (neither 0, not the same).
bool GroupsMeet(float a, float b) {
    return a != 0.0f && b != 0.0f && a != b;
}

uint32_t CellHash(int64_t cx, int64_t cy, uint32_t mask) {
    const uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(h >> 32) & mask;
}

}  // namespace

void WakeMass(TMass& m) {
    m.stillSteps = 0;
    if (m.sleepIsland < 0) return;
    SleepState* s = SleepOf();
    const int id = m.sleepIsland;
    if (s && masses.Holds(m.aIndex, &m)) {
        WakeIsland(*s, id);
    } else {
        m.sleepIsland = -1;  // a mass outside the table keeps no island
    }
}

void WakeAll() {
    SleepState* s = SleepOf();
    if (!s) return;
    for (int id = 0; id < static_cast<int>(s->islands.size()); ++id) {
        if (!s->islands[id].empty()) WakeIsland(*s, id);
    }
    s->asleep = 0;
}

bool SleepBefore(TPhysics& w) {
    SleepState& s = w.internals->sleep;
    if (s.asleep > 0 && s.asleep >= masses.Active()) return true;
    for (int id = 0; id < static_cast<int>(s.islands.size()); ++id) {
        for (const int slot : s.islands[id]) {
            if (slot >= masses.count) continue;
            TMass* m = masses.items[slot].get();
            if (m && m->sleepIsland == id && m->frozen == 0) m->frozen = kSleepFrozen;
        }
    }
    return false;
}

void SleepAfter(TPhysics& w) {
    SleepState& s = w.internals->sleep;
    for (const auto& island : s.islands) {
        for (const int slot : island) {
            if (slot >= masses.count) continue;
            TMass* m = masses.items[slot].get();
            if (m && m->frozen == kSleepFrozen) m->frozen = 0;
        }
    }
    const int n = masses.count;
    // The awake masses, their still counts, and their place in the union-find.
    s.local.assign(n, -1);
    s.awake.clear();
    const float speed2 = s.speed * s.speed;
    for (int slot = 0; slot < n; ++slot) {
        TMass* m = masses.items[slot].get();
        if (!m || m->sleepIsland >= 0) continue;
        const float vx = m->posX - m->oldPosX, vy = m->posY - m->oldPosY;
        if (m->frozen || vx * vx + vy * vy < speed2) {
            if (m->stillSteps < s.steps) ++m->stillSteps;
        } else {
            m->stillSteps = 0;
        }
        s.local[slot] = static_cast<int>(s.awake.size());
        s.awake.push_back(slot);
    }
    const int awake = static_cast<int>(s.awake.size());
    // The islands are needed only when one may fall asleep (some mass has been still
    // long enough) or an asleep one may be touched.
    bool candidate = false;
    for (int k = 0; k < awake && !candidate; ++k)
        candidate = masses.items[s.awake[k]]->stillSteps >= s.steps;
    if (!candidate && s.asleep == 0) return;
    s.parent.resize(awake);
    for (int k = 0; k < awake; ++k) s.parent[k] = k;
    s.wake.clear();

    // Constraints join their masses; one between an awake and an asleep mass wakes
    // the asleep one.
    for (int c = 0; c < constraints.count; ++c) {
        const TConstraint* con = constraints.items[c].get();
        if (!con) continue;
        TMass* a = con->m[0].get();
        TMass* b = con->m[1].get();
        if (!a || !b || !masses.Holds(a->aIndex, a) || !masses.Holds(b->aIndex, b)) continue;
        const int la = s.local[a->aIndex], lb = s.local[b->aIndex];
        if (la >= 0 && lb >= 0)
            Join(s.parent, la, lb);
        else if (la >= 0 && b->sleepIsland >= 0)
            s.wake.push_back(b->sleepIsland);
        else if (lb >= 0 && a->sleepIsland >= 0)
            s.wake.push_back(a->sleepIsland);
    }

    // Contacts: masses that touch (within the sleep speed), found through cells of a
    // hash of their own over a packed copy sorted by cell. Contacts with a frozen mass
    // neither join nor wake.
    if (awake > 0) {
        std::vector<SleepPoint>& pts = s.points;
        pts.clear();
        float maxR = 0.0f;
        for (int slot = 0; slot < n; ++slot) {
            const TMass* m = masses.items[slot].get();
            if (!m || m->colGroup == 0.0f || m->frozen) continue;
            if (!std::isfinite(m->posX) || !std::isfinite(m->posY) || !(m->radius >= 0.0f) ||
                !std::isfinite(m->radius))
                continue;
            maxR = std::fmax(maxR, m->radius);
            pts.push_back({m->posX, m->posY, m->radius, m->colGroup, s.local[slot],
                           m->sleepIsland, 0});
        }
        const double h = 2.0 * maxR + s.speed + 1e-6;
        uint32_t size = 64;
        while (size < 2 * pts.size()) size <<= 1;
        const uint32_t mask = size - 1;
        const int count = static_cast<int>(pts.size());
        auto cellOf = [h](float p) { return static_cast<int64_t>(std::floor(p / h)); };
        s.cellStart.assign(size + 1, 0);
        for (SleepPoint& p : pts) {
            p.key = CellHash(cellOf(p.x), cellOf(p.y), mask);
            ++s.cellStart[p.key + 1];
        }
        for (uint32_t c = 0; c < size; ++c) s.cellStart[c + 1] += s.cellStart[c];
        s.sorted.resize(count);
        s.order.assign(s.cellStart.begin(), s.cellStart.end() - 1);
        for (const SleepPoint& p : pts) s.sorted[s.order[p.key]++] = p;
        const float margin = s.speed;
        for (int k = 0; k < count; ++k) {
            const SleepPoint& a = s.sorted[k];
            if (a.local < 0) continue;  // asleep: met from the awake side
            const int64_t cx = cellOf(a.x), cy = cellOf(a.y);
            for (int64_t x = cx - 1; x <= cx + 1; ++x) {
                for (int64_t y = cy - 1; y <= cy + 1; ++y) {
                    const uint32_t key = CellHash(x, y, mask);
                    for (int e = s.cellStart[key]; e < s.cellStart[key + 1]; ++e) {
                        const SleepPoint& b = s.sorted[e];
                        if (!GroupsMeet(a.group, b.group)) continue;  // a itself too
                        const float dx = a.x - b.x, dy = a.y - b.y;
                        const float reach = a.r + b.r + margin;
                        if (dx * dx + dy * dy >= reach * reach) continue;
                        if (b.local >= 0)
                            Join(s.parent, a.local, b.local);
                        else
                            s.wake.push_back(b.island);
                    }
                }
            }
        }
    }

    // Islands whose every mass is still fall asleep (before the touched asleep ones
    // wake: those join no island this step).
    s.still.assign(awake, 1);
    for (int k = 0; k < awake; ++k) {
        const TMass* m = masses.items[s.awake[k]].get();
        if (m->stillSteps < s.steps) s.still[Find(s.parent, k)] = 0;
    }
    std::vector<int> islandOf(awake, -1);
    for (int k = 0; k < awake; ++k) {
        const int root = Find(s.parent, k);
        if (!s.still[root]) continue;
        int& id = islandOf[root];
        if (id < 0) {
            if (!s.freeIslands.empty()) {
                id = s.freeIslands.back();
                s.freeIslands.pop_back();
            } else {
                id = static_cast<int>(s.islands.size());
                s.islands.emplace_back();
            }
        }
        TMass* m = masses.items[s.awake[k]].get();
        m->sleepIsland = id;
        m->oldPosX = m->posX;  // asleep, it reads a velocity of 0
        m->oldPosY = m->posY;
        s.islands[id].push_back(s.awake[k]);
        ++s.asleep;
    }
    for (const int id : s.wake) {
        if (id >= 0 && !s.islands[id].empty()) WakeIsland(s, id);
    }
}

}  // namespace detail

int TPhysics::SetSleep(int on) {
    if (!currentWorld) return 0;
    detail::SleepState& s = currentWorld->internals->sleep;
    if (!on) detail::WakeAll();
    if (on && !s.on) {
        for (int slot = 0; slot < masses.count; ++slot) {
            if (TMass* m = masses.items[slot].get()) m->stillSteps = 0;
        }
    }
    s.on = on != 0;
    return 0;
}

int TPhysics::GetSleep() {
    return currentWorld && currentWorld->internals->sleep.on ? 1 : 0;
}

int TPhysics::SetSleepSpeed(float unitsPerStep) {
    if (!currentWorld || !(unitsPerStep >= 0.0f) || !std::isfinite(unitsPerStep)) return 0;
    currentWorld->internals->sleep.speed = unitsPerStep;
    return 0;
}

float TPhysics::GetSleepSpeed() {
    return currentWorld ? currentWorld->internals->sleep.speed : 0.0f;
}

int TPhysics::SetSleepSteps(int steps) {
    if (!currentWorld || steps < 1) return 0;
    currentWorld->internals->sleep.steps = steps;
    return 0;
}

int TPhysics::GetSleepSteps() {
    return currentWorld ? currentWorld->internals->sleep.steps : 0;
}

int TPhysics::AwakeMassCount() {
    const int active = masses.Active();
    if (!currentWorld) return active;
    return active - currentWorld->internals->sleep.asleep;
}

int TMass::IsAsleep() {
    return sleepIsland >= 0 && currentWorld && currentWorld->internals->sleep.on &&
                   masses.Holds(aIndex, this)
               ? 1
               : 0;
}

int TMass::Wake() {
    detail::WakeMass(*this);
    return 0;
}

}  // namespace sm
