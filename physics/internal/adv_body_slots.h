#pragma once
// The slot scheme an advanced body's four families share (see TAdvBody): members in
// numbered slots, appended, swapped and packed down. Not installed: the body's own.
#include <utility>
#include <vector>

#include "adv_body.h"
#include "constraint.h"
#include "mass.h"

namespace sm::detail {

/// The member in slot i, or null for an empty slot or an index outside the array.
template <class P>
const P& Slot(const std::vector<P>& arr, int count, int i) {
    static const P none{};
    if (i < 0 || i >= count || i >= static_cast<int>(arr.size())) return none;
    return arr[i];
}

// Members that know their slot; images do not.
inline void Renumber(const TMassPtr& m, int i) {
    if (m) m->index = i;
}
inline void Renumber(const TConstraintPtr& c, int i) {
    if (c) c->index = i;
}
inline void Renumber(const TRigPtr& r, int i) {
    if (r) r->index = i;
}
inline void Renumber(const Image&, int) {}

inline void Own(TMass& m, int body, int i) {
    m.abID = body;
    m.index = i;
}
inline void Own(TConstraint& c, int body, int i) {
    c.abID = body;
    c.index = i;
}
inline void Own(TRig& r, int body, int i) {
    r.abID = body;
    r.index = i;
}

/// Takes the next slot, doubling the array (to twice the new count) when it is
/// full: 2, 6, 14, 30, ... slots as the count reaches 1, 3, 7, 15, ...
template <class P>
int Append(int& count, std::vector<P>& arr, P member) {
    ++count;
    if (static_cast<int>(arr.size()) < count) arr.resize(static_cast<size_t>(count) * 2);
    arr[count - 1] = std::move(member);
    return count - 1;
}

template <class P>
void Swap(int count, std::vector<P>& arr, int a, int b) {
    if (a < 0 || b < 0 || a >= count || b >= count) return;
    std::swap(arr[a], arr[b]);
    Renumber(arr[a], a);
    Renumber(arr[b], b);
}

/// Packs the members down in order; the array keeps its length.
template <class P>
void Clean(int& count, std::vector<P>& arr) {
    int k = 0;
    for (int j = 0; j < count; ++j) {
        if (arr[j]) Swap(count, arr, k++, j);
    }
    count = k;
}

}  // namespace sm::detail
