#pragma once
// The library-wide slot tables: an object array that only grows, a high-water count
// and a stack of released slots. Iteration goes over slots 0..count-1 by index and
// skips empty slots; nothing is ever compacted, so an object's slot number (its
// aIndex) stays valid while it is active.
#include <cstdint>
#include <memory>
#include <vector>

namespace sm {

/// Collision events of the running step refer to their objects without owning
/// them while the tables hold those objects; before a table lets an object go, the
/// events take their own references.
extern int colEventUnsettled;
void ColEventSettle();

template <class T>
struct SlotTable {
    std::vector<std::shared_ptr<T>> items;  // slot -> object (null: empty)
    std::vector<int> freeSlots;             // stack of released slots
    int count = 0;                          // slots handed out so far
    int freeCount = 0;                      // depth of the free stack
    uint64_t id = 0;                        // which set of fresh tables this is

    /// Fresh tables of n slots, nothing handed out.
    void Reset(int n = 1024) {
        static uint64_t lastId = 0;
        id = ++lastId;
        items.assign(n, nullptr);
        freeSlots.assign(n, 0);
        count = 0;
        freeCount = 0;
    }
    /// No slots at all (no world).
    void Clear() {
        items.clear();
        freeSlots.clear();
        count = 0;
        freeCount = 0;
    }
    /// Claims a slot for obj: the most recently released slot first, else the next
    /// new one (doubling both arrays when they fill). Returns the slot.
    int Claim(std::shared_ptr<T> obj) {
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
    /// Whether slot s holds obj.
    bool Holds(int s, const T* obj) const { return s >= 0 && s < count && items[s].get() == obj; }
    /// Releases slot s if it holds obj (otherwise nothing changes). True when it did.
    bool Release(int s, const T* obj) {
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
    bool ReleaseEmpty(int s) {
        if (s < 0 || s >= count || items[s]) return false;
        freeSlots[freeCount++] = s;
        if (freeCount == count) {
            count = 0;
            freeCount = 0;
        }
        return true;
    }
    int Active() const { return count - freeCount; }
    /// Calls fn(object) for every occupied slot in order. The count is read once,
    /// so objects claimed meanwhile are not visited; fn may release any slot.
    template <class Fn>
    void ForEach(const Fn& fn) const {
        const int n = count;
        for (int s = 0; s < n && s < static_cast<int>(items.size()); ++s) {
            std::shared_ptr<T> obj = items[s];  // fn may release the slot
            if (obj) fn(obj);
        }
    }
};

}  // namespace sm
