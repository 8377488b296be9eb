#pragma once
// Claiming and releasing slots: the library's side of the slot tables. Not
// installed: releasing asks the collision events to settle first.
#include "slot_table.h"

namespace sm {

/// Collision events of the running step refer to their objects without owning
/// them while the tables hold those objects; before a table lets an object go, the
/// events take their own references.
extern int colEventUnsettled;
void ColEventSettle();

/// Fresh tables of n slots, nothing handed out.
template <class T>
void SlotTable<T>::Reset(int n) {
    static uint64_t lastId = 0;
    id = ++lastId;
    items.assign(n, nullptr);
    freeSlots.assign(n, 0);
    count = 0;
    freeCount = 0;
}

/// No slots at all (no world).
template <class T>
void SlotTable<T>::Clear() {
    items.clear();
    freeSlots.clear();
    count = 0;
    freeCount = 0;
}

/// Claims a slot for obj: the most recently released slot first, else the next
/// new one (doubling both arrays when they fill). Returns the slot.
template <class T>
int SlotTable<T>::Claim(std::shared_ptr<T> obj) {
    int slot;
    if (freeCount > 0) {
        slot = freeSlots[--freeCount];
    } else {
        if (items.empty()) Reset();
        slot = count++;
        if (count >= static_cast<int>(items.size())) {
            items.resize(static_cast<size_t>(count) * 2);
            freeSlots.resize(static_cast<size_t>(count) * 2);
        }
    }
    items[slot] = std::move(obj);
    return slot;
}

/// Releases slot s if it holds obj (otherwise nothing changes). True when it did.
template <class T>
bool SlotTable<T>::Release(int s, const T* obj) {
    if (!Holds(s, obj)) return false;
    if (colEventUnsettled) ColEventSettle();
    freeSlots[freeCount++] = s;
    items[s].reset();
    if (freeCount == count) {
        count = 0;
        freeCount = 0;
    }
    return true;
}

/// Releases slot s when it was claimed without an object and is still empty.
template <class T>
bool SlotTable<T>::ReleaseEmpty(int s) {
    if (s < 0 || s >= count || items[s]) return false;
    freeSlots[freeCount++] = s;
    if (freeCount == count) {
        count = 0;
        freeCount = 0;
    }
    return true;
}

}  // namespace sm
