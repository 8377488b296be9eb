#pragma once
/// The library-wide slot tables: an object array that only grows, a high-water count
/// and a stack of released slots. Iteration goes over slots 0..count-1 by index and
/// skips empty slots; nothing is ever compacted, so an object's slot number (its
/// aIndex) stays valid while it is active. Only the library claims and releases
/// slots.
#include <cstdint>
#include <memory>
#include <vector>

namespace sm {

template <class T>
struct SlotTable {
    std::vector<std::shared_ptr<T>> items;  // slot -> object (null: empty)
    std::vector<int> freeSlots;             // stack of released slots
    int count = 0;                          // slots handed out so far
    int freeCount = 0;                      // depth of the free stack
    uint64_t id = 0;                        // which set of fresh tables this is

    /// Whether slot s holds obj.
    bool Holds(int s, const T* obj) const { return s >= 0 && s < count && items[s].get() == obj; }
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

    // The library's own (defined in an internal header).
    void Reset(int n = 1024);
    void Clear();
    int Claim(std::shared_ptr<T> obj);
    bool Release(int s, const T* obj);
    bool ReleaseEmpty(int s);
};

}  // namespace sm
