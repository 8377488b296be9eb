// The batched step's pairs of masses: those within reach of touching, found once a
// step by cells of the search's own (after the first constraint pass), each coloured
// as it is found so that a colour's pairs share no mass, in bands of cell rows.
#include <algorithm>
#include <mutex>

#include "internal/batched.h"

namespace sm::detail {

namespace {

/// The entries [from, to) near enough to a probe and of another group, appended to
/// cand: four at a time where the build has the lanes (the copies are padded past
/// their end), else one at a time.
inline int ScanNear(const ScanRun& s, float x, float y, float r, float g, int from, int to,
                    int* cand) {
    int held = 0;
#if defined(SPRYMESH_LANES4)
    using L = Lanes4;
#else
    using L = Lanes1;
#endif
    const L lx = L::Set(x), ly = L::Set(y), lr = L::Set(r), lg = L::Set(g);
    for (int f = from; f < to; f += L::kWidth) {
        held += ScanKernel(s, lx, ly, lr, lg, f, to - f, cand + held);
    }
    return held;
}

/// Whether slot j takes part in mass-against-mass contacts at all.
inline bool Meets(const BatchedState& s, int j) {
    const HotMass& q = s.pt[j];
    return s.obj[j] && s.group[j] != 0.0f && MeetsMasses(q.mass, q.radius) &&
           std::isfinite(q.posX) && std::isfinite(q.posY);
}

/// The pairs of one band: each mass meets the masses after it in its own cell and
/// the next one (one run of entries: cells are in row order), and the three cells
/// below (another run), so every unordered pair is found once. Each pair takes the
/// first colour neither of its masses has in this band as it is found; the pairs
/// are then laid out colour after colour.
void SearchBand(BatchedState& s, Band& band, int cols, int rows, float margin) {
    constexpr int K = kColours + 1;
    int total = 0;  // pairs found so far; found and colour have room for more
    const float* sx = s.sx.data();
    const float* sy = s.sy.data();
    const float* sr = s.sr.data();
    const float* sg = s.sg.data();
    const uint8_t* sf = s.sf.data();
    const ScanRun run{sx, sy, sr, sg};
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
            held += ScanNear(run, x, y, r, g, e + 1, rowEnd, cand + held);
            held += ScanNear(run, x, y, r, g, belowBegin, belowEnd, cand + held);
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
                const int col = TakeColour(mine, used[f]);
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

}  // namespace

void FindPairs(BatchedState& s) {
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
    SortMasses(s, meeting);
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

}  // namespace sm::detail
