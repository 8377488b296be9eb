// The batched step: the exact step's model (Verlet integration, the box with its
// friction, the zones, mass-against-mass contacts split by mass with friction,
// constraint relaxation with its stiffness, the same number of iterations, every
// contact raising its event) in another order. Constraints and contacts are
// grouped into colours in which no mass appears twice, so a colour's members are
// independent: they are solved eight, four or one at a time in lanes and shared out
// between threads, and the result does not depend on who solved what. How its work
// is split between files, and where its numbers live: batched.h.
//
// Each step: integration; the first constraint pass on pt; the pairs of masses within
// reach found by cells, coloured band by band, and the masses sorted into sp (the
// constraints renamed to their entries); then each iteration's contact sweep (in the
// last iteration twice with the grid on, as the exact step then meets a pair from both
// sides; every other iteration backward), the box and the zones coming before the last
// sweep, and the next iteration's constraint pass (each pass sweeps the colours there
// and back, so that it carries no direction around a closed loop: see
// SolveConstraintGroups); at the end, the masses the last sweep left with their
// centre beyond a wall held by the box once more. A sweep first closes each colour run
// up over the pairs still within reach (or touched) and lists those that may touch,
// then solves those. A pair's contacts are merged through the step as its event
// merges them, and one event per touching pair is raised at the end, in band and
// colour order. Every order above is fixed by the inputs alone, never by the number
// of threads; all of it is chosen in this file (the scheduling below and StepBatched).
#include "internal/batched.h"
#include "internal/step_batched.h"
#include "internal/step_phases.h"

namespace sm::detail {

namespace {

/// The kernel runs a world asking for `lanes` gets on this build and processor:
/// the widest first, the 1-lane ones last (they take what the others leave).
void ChooseRuns(BatchedState& s, int lanes) {
    int k = 0;
    if (lanes == 8 && KernelRuns8()) s.runs[k++] = KernelRuns8();
    if (lanes >= 4 && KernelRuns4()) s.runs[k++] = KernelRuns4();
    s.runs[k++] = &KernelRuns1();
    while (k < 3) s.runs[k++] = nullptr;
}

// ---------------------------------------------------------------------------
// Scheduling: the order of the work and who does which part. The bits depend on the
// order below, never on the threads.

/// Colours [from, K) of one block in turn, counted from colour 0 up (forward) or
/// from the last run down (backward); the last run, whose members may share masses,
/// one at a time in the same direction. A damped constraint is damped after its
/// relaxation in the backward half of a pass only, which meets every constraint once
/// (the turn's colour 0 included), as the exact step damps once a pass. (Damping
/// moves two masses along the line between them by shares of their masses: it
/// carries no spin whichever way it is swept.)
void SolveBlock(const BatchedState& s, HotMass* pt, const ConstraintRun& run, int blk,
                bool backward, int from) {
    constexpr int K = kColours + 1;
    const Constraints& c = s.cons;
    const bool damp = c.damped && backward;
    for (int k = from; k < K; ++k) {
        const int col = backward ? K - 1 - k : k;
        int i = c.start[blk * K + col];
        const int end = c.start[blk * K + col + 1];
        if (i == end) continue;  // most of the colours a block could have it has not
        if (col < kColours) {
            const int first = i;
            for (const KernelRuns* r : s.runs) {
                if (r) i = r->constraints(pt, run, i, end);
            }
            if (damp) DampConstraints(pt, c, first, end);
        } else if (backward) {
            for (int j = end - 1; j >= i; --j) {
                KernelRuns1().constraints(pt, run, j, j + 1);
                if (damp) DampConstraints(pt, c, j, j + 1);
            }
        } else if (damp) {
            for (int j = i; j < end; ++j) {
                KernelRuns1().constraints(pt, run, j, j + 1);
                DampConstraints(pt, c, j, j + 1);
            }
        } else {
            KernelRuns1().constraints(pt, run, i, end);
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
/// none, so neither order matters there; group 63 holds blocks that must run one at a
/// time, in the sweep's direction.
void SolveConstraintGroups(BatchedState& s, HotMass* pt) {
    const Constraints& c = s.cons;
    if (c.groupStart.empty()) return;  // no constraint was ever laid out
    int turn = 0;
    while (turn < 64 && c.groupStart[turn + 1] == c.groupStart[turn]) ++turn;
    if (turn == 64) return;
    const ConstraintRun run = c.Run();
    const auto group = [&](int g, bool backward) {
        const int first = c.groupStart[g], count = c.groupStart[g + 1] - first;
        if (g == 63) {
            for (int k = 0; k < count; ++k)
                SolveBlock(s, pt, run, first + (backward ? count - 1 - k : k), backward, 0);
        } else if (count > 0) {
            s.pool.For(count, [&](int k) { SolveBlock(s, pt, run, first + k, backward, 0); });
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
    s.pool.For(count, [&](int k) {
        SolveBlock(s, pt, run, first + k, true, 0);
        SolveBlock(s, pt, run, first + k, false, 1);
    });
    for (int g = turn + 1; g < 64; ++g) group(g, false);
}

/// One sweep over a band, colour run after colour run (from the last one backward). A
/// first pass over a run closes it up over the pairs to keep (touched this step, or
/// within the keep reach of touching) and lists those whose masses may touch now;
/// only those are solved, as many at a time as the lanes take, but in the last run,
/// whose pairs may share a mass and go one at a time. The pairs of a run share no
/// mass, so none moves a mass another one's test has read.
void SweepBand(const BatchedState& s, HotMass* pt, Band& band, bool backward) {
    const Pairs& p = s.pairs;
    const PairRun run = band.Run();
    for (int at = 0; at <= kColours; ++at) {
        const int c = backward ? kColours - at : at;
        int to = band.start[c], listed = 0, i = band.start[c];
        const int end = band.live[c];
        if (i == end) continue;  // an empty run, or one the sweeps have emptied
        for (const KernelRuns* k : s.runs) {
            if (k) i = k->filter(pt, run, p.keep, i, end, to, listed);
        }
        band.live[c] = to;
        if (c == kColours) {
            KernelRuns1().pairs(pt, run, run.near, 0, listed, p.replace);
            continue;
        }
        int done = 0;
        for (const KernelRuns* k : s.runs) {
            if (k) done = k->pairs(pt, run, run.near, done, listed, p.replace);
        }
    }
}

/// The pairs, the even bands side by side, then the odd ones (backward: the odd ones,
/// then the even ones, each band's colours from the last): a band is solved colour
/// after colour by one thread, its masses staying in that thread's caches.
void SolveBands(BatchedState& s, HotMass* pt, bool backward) {
    Pairs& p = s.pairs;
    for (int half = 0; half < 2; ++half) {
        const int parity = backward ? 1 - half : half;
        s.pool.For((p.count + 1 - parity) / 2,
                   [&](int k) { SweepBand(s, pt, p.bands[2 * k + parity], backward); });
    }
}

// ---------------------------------------------------------------------------
// The box, the zones and the events.

/// A mass of the batch as the box sees it: its point, radius and friction.
struct BoxMass {
    float &posX, &posY, &oldPosX, &oldPosY;
    float radius, friction;
};

/// Box contacts of a piece of the box pass, gathered into its list and raised
/// afterwards in piece order.
struct Gathered {
    std::vector<StepContactRecord>* into;
    void Contact(TMass* m, Object* o, int kind, float x, float y, float force) const {
        into->push_back({m, o, x, y, force, kind});
    }
};

/// The entries [begin, end) that may lie beyond where the walls hold them (walls: min
/// x, max x, min y, max y, and the radius to inset them by), found in lanes on the
/// points alone and listed in `near`; each then held by the box as the exact step
/// holds a mass, its contacts raised through events.
template <class Events>
void HoldInBox(TPhysics& w, BatchedState& s, const float (&walls)[5], int begin, int end,
               std::vector<int>& near, const Events& events) {
    if (static_cast<int>(near.size()) < end - begin + 8) near.resize(end - begin + 8);
    int listed = 0, i = begin;
    for (const KernelRuns* r : s.runs) {
        if (r) i = r->box(s.sp.data(), walls, i, end, near.data(), listed);
    }
    for (int c = 0; c < listed; ++c) {
        const int e = near[c];
        TMass* m = s.sobj[e];
        if (!m) continue;
        HotMass& h = s.sp[e];
        BoxMass box{h.posX, h.posY, h.oldPosX, h.oldPosY, h.radius, h.friction};
        KeepInBox(w, box, m, events);
    }
}

/// The box and the zones. With zones, mass by mass in slot order on the calling
/// thread; without, the box alone, side by side in the step's order, its contacts
/// raised afterwards in that order.
void BoxAndZones(TPhysics& w, BatchedState& s) {
    if (zones.count == 0) {
        const int pieces = PiecesOf(s.pool, s.n);
        if (static_cast<int>(s.boxContacts.size()) < pieces) s.boxContacts.resize(pieces);
        ForPieces(s.pool, s.n, 16, [&](int k, int begin, int end) {
            std::vector<StepContactRecord>& into = s.boxContacts[k].list;
            into.clear();
            // Most masses are clear of every wall: only those that may not be are
            // read further.
            const float walls[5] = {w.boundsMinX, w.boundsMaxX, w.boundsMinY, w.boundsMaxY,
                                    s.radiusMax};
            HoldInBox(w, s, walls, begin, end, s.boxContacts[k].near, Gathered{&into});
        });
        for (int k = 0; k < pieces; ++k) {
            StepContacts(s.boxContacts[k].list.data(), s.boxContacts[k].list.size());
        }
        return;
    }
    for (int j = 0; j < s.n; ++j) {
        TMass* m = s.obj[j];
        if (!m) continue;
        HotMass& h = s.sp[s.rank[j]];
        BoxMass box{h.posX, h.posY, h.oldPosX, h.oldPosY, h.radius, h.friction};
        KeepInBox<Recorded>(w, box, m);
        if (h.frozen != 0.0f || s.group[j] == 0.0f) continue;
        CopyMotion(h, *m);
        CollideZones(w, *m);
        CopyMotion(*m, h);
    }
}

/// The masses whose centre the step's last sweep left beyond a wall, held by the
/// box once more, in the step's order on the calling thread: no mass ends a step
/// outside the box. (At few iterations a pile dropped on the floor presses some
/// through it; the box before the last sweep is not the last word there.) Masses
/// pressed into a wall by less than their radius are left as the sweep left them:
/// held back to the wall, they would be pressed into the masses above.
void KeepCentresInBox(TPhysics& w, BatchedState& s) {
    const float walls[5] = {w.boundsMinX, w.boundsMaxX, w.boundsMinY, w.boundsMaxY, 0.0f};
    HoldInBox(w, s, walls, 0, s.n, s.escaped, Recorded());
}

/// The events of the pairs that touched, band by band and colour by colour: each
/// band's counted side by side, then given their places at the end of the events'
/// log in that order and written there side by side, the mass of the lower slot
/// first.
void RaisePairEvents(BatchedState& s) {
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

}  // namespace

void BatchedStateDelete::operator()(BatchedState* p) const {
    delete p;
}

void BatchedSetLanes(TPhysics& w, int n) {
    w.internals->lanes = n == 1 ? 1 : (n == 4 ? 4 : 8);
}

bool StepBatched(TPhysics& w, bool extras) {
    WorldInternals& in = *w.internals;
    if (OutsideCodeMayRun() || in.gridForeign != 0) return false;
    if (!in.batched) in.batched.reset(new BatchedState);
    BatchedState& s = *in.batched;
    s.pool.Resize(w.threads);
    ChooseRuns(s, in.lanes);
    // The workers stay awake through the step's jobs, and sleep between steps.
    struct Awake {
        WorkerPool& pool;
        explicit Awake(WorkerPool& p) : pool(p) { pool.KeepAwake(true); }
        ~Awake() { pool.KeepAwake(false); }
    } awake(s.pool);
    PackMasses(w, s);
    Lap(in, TStepProfile::INTEGRATE);
    if (!PackConstraints(s)) return false;
    Lap(in, TStepProfile::COLOUR);

    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (s.pt[j].frozen == 0.0f) Integrate(w, s.pt[j]);  // empty slots count as frozen
        }
    });
    Lap(in, TStepProfile::INTEGRATE);
    TColEvent::Flush();
    Lap(in, TStepProfile::EVENTS);
    s.cons.damped = false;
    if (extras) BreakAndPressBatched(w, s);
    Lap(in, TStepProfile::CONSTRAINTS);

    // The first constraint pass works on the masses in slot order; the pairs are
    // found after it, where the masses have come to, and the rest of the step works
    // in the order of the cells they are in.
    const int iterations = w.i;
    HotMass* pt = s.pt.data();
    // With the grid, the exact step meets a pair from both sides in a pass; without
    // it, once. The batched step sweeps the contacts twice in its last iteration
    // only: the step ends as pressed apart as with two sweeps in every iteration, and
    // an earlier iteration's second sweep buys less than the constraint pass that
    // follows it (the contacts and the constraints that hold the bodies together
    // then take turns more often: rings dropped onto a pile pass into one another
    // less, at fewer sweeps in all). Every other iteration sweeps backward: a sweep
    // carries a correction far in its own direction only (down a pile or up it,
    // across the bands one way), and turn about the pile holds sooner.
    const int lastSweeps = w.gridon ? 2 : 1;
    for (int it = 0; it < iterations; ++it) {
        const int sweeps = it == iterations - 1 ? lastSweeps : 1;
        SolveConstraintGroups(s, pt);
        Lap(in, TStepProfile::CONSTRAINTS);
        if (it == 0) {
            FindPairs(s);
            Lap(in, TStepProfile::PAIRS);
            s.pairs.replace = ColEventMode() == TColEvent::MODE_REPLACE;
            PlaceConstraints(s);
            Lap(in, TStepProfile::COLOUR);
            pt = s.sp.data();
        }
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            // The box between the sweeps: before them all it leaves the pile pressed
            // through the floor, after them the floor presses masses into each other.
            if (sweep == sweeps - 1) BoxAndZones(w, s);
            Lap(in, TStepProfile::ZONES);
            SolveBands(s, pt, (it & 1) != 0);
            Lap(in, TStepProfile::CONTACTS);
        }
    }
    if (iterations == 0) FindPairs(s);  // the write-back reads the step's order
    Lap(in, TStepProfile::PAIRS);
    if (iterations > 0) KeepCentresInBox(w, s);
    Lap(in, TStepProfile::ZONES);
    if (iterations > 0) RaisePairEvents(s);
    Lap(in, TStepProfile::EVENTS);
    WriteBack(w, s);
    FreeBrokenBatched(s);
    return true;
}

}  // namespace sm::detail
