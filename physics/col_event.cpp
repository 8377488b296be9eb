#include "col_event.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "mass.h"
#include "zone.h"

namespace sm {

namespace {

/// One slot of the pair index: open addressing, linear probing. A slot is in use
/// only while its stamp equals the index's stamp, so a flush empties the index by
/// bumping the stamp without touching the slots.
struct PairSlot {
    const Object* lo = nullptr;
    const Object* hi = nullptr;
    uint32_t stamp = 0;
    int32_t event = 0;  // position in EventState::events
};

struct EventState {
    int hookId = 0;
    int mode = TColEvent::MODE_UPDATE;
    /// Every event posted since the last flush, in arrival order; the queue is the
    /// tail from head on. Polled events stay here so the pair index can still reach
    /// them and so they live until the flush.
    std::vector<TColEventPtr> events;
    size_t head = 0;
    std::vector<PairSlot> slots = std::vector<PairSlot>(1024);
    uint32_t stamp = 1;
    size_t used = 0;
    /// Library-made events nobody else held at the last flush, reused for new pairs.
    std::vector<TColEventPtr> spare;
    TColEventPtr current;
};

// Never destroyed: events hold masses, and masses dropped at program exit would
// reach into the world's globals in an unknown order.
EventState& State() {
    static EventState* state = new EventState;
    return *state;
}

inline void Order(const Object*& a, const Object*& b) {
    if (reinterpret_cast<uintptr_t>(b) < reinterpret_cast<uintptr_t>(a)) std::swap(a, b);
}

inline size_t Hash(const Object* lo, const Object* hi) {
    uint64_t h = reinterpret_cast<uintptr_t>(lo) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(hi) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
}

/// The slot holding the pair, or the free slot where it would go.
inline PairSlot& FindSlot(EventState& s, const Object* lo, const Object* hi) {
    const size_t mask = s.slots.size() - 1;
    size_t k = Hash(lo, hi) & mask;
    for (;;) {
        PairSlot& slot = s.slots[k];
        if (slot.stamp != s.stamp || (slot.lo == lo && slot.hi == hi)) return slot;
        k = (k + 1) & mask;
    }
}

void Grow(EventState& s) {
    s.slots.assign(s.slots.size() * 2, PairSlot());
    s.stamp = 1;
    for (size_t k = 0; k < s.events.size(); ++k) {
        const Object* lo = s.events[k]->obj1.get();
        const Object* hi = s.events[k]->obj2.get();
        Order(lo, hi);
        PairSlot& slot = FindSlot(s, lo, hi);
        slot = {lo, hi, s.stamp, static_cast<int32_t>(k)};
    }
}

/// Queues ev under the free slot found for its pair.
void Insert(EventState& s, PairSlot& slot, const Object* lo, const Object* hi, TColEventPtr ev) {
    slot = {lo, hi, s.stamp, static_cast<int32_t>(s.events.size())};
    s.events.push_back(std::move(ev));
    if (++s.used * 2 > s.slots.size()) Grow(s);
}

inline void Merge(TColEvent& into, float x, float y, float force, int mode) {
    into.x = x;
    into.y = y;
    into.force = mode == TColEvent::MODE_REPLACE ? force : into.force + force;
}

int KindOf(const Object* other) {
    if (dynamic_cast<const TMass*>(other)) return TColEvent::MASS_MASS;
    if (dynamic_cast<const TZone*>(other)) return TColEvent::MASS_ZONE;
    if (dynamic_cast<const TPhysics*>(other)) return TColEvent::MASS_BOUNDS;
    return TColEvent::MASS_CUSTOM;
}

TColEventPtr Make(const TMassPtr& mass, const ObjectPtr& other, float x, float y, float force) {
    EventState& s = State();
    TColEventPtr ev;
    if (!s.spare.empty()) {
        ev = std::move(s.spare.back());
        s.spare.pop_back();
    } else {
        ev = std::make_shared<TColEvent>();
    }
    ev->id = KindOf(other.get());
    ev->obj1 = mass;
    ev->obj2 = other;
    ev->x = x;
    ev->y = y;
    ev->force = force;
    return ev;
}

}  // namespace

void ColEventStart() {
    EventState& s = State();
    s.hookId = HookAllocId();
    s.mode = TColEvent::MODE_UPDATE;
}

TColEventPtr TColEvent::Create(const TMassPtr& mass, const ObjectPtr& other, float x, float y,
                               float force) {
    return Make(mass, other, x, y, force);
}

int TColEvent::SetMode(int mode) {
    State().mode = mode;
    return 0;
}

int TColEvent::HookId() {
    return State().hookId;
}

int TColEvent::Emit(const TColEventPtr& event) {
    EventState& s = State();
    ObjectPtr r = HookRun(s.hookId, event);
    if (s.mode == MODE_DISCARD) return 0;
    if (auto ev = std::dynamic_pointer_cast<TColEvent>(r)) Post(ev, s.mode);
    return 0;
}

int TColEvent::Post(const TColEventPtr& event, int mode) {
    if (!event) return 0;
    EventState& s = State();
    const Object* lo = event->obj1.get();
    const Object* hi = event->obj2.get();
    Order(lo, hi);
    PairSlot& slot = FindSlot(s, lo, hi);
    if (slot.stamp == s.stamp) {
        Merge(*s.events[slot.event], event->x, event->y, event->force, mode);
    } else {
        Insert(s, slot, lo, hi, event);
    }
    return 0;
}

void TColEvent::Raise(TMass* mass, Object* other, float x, float y, float force) {
    EventState& s = State();
    if (!HookHas(s.hookId)) {
        // Without hooks Emit would post the event unchanged: merge in place, and
        // only a new pair costs an event.
        if (s.mode == MODE_DISCARD) return;
        const Object* lo = mass;
        const Object* hi = other;
        Order(lo, hi);
        PairSlot& slot = FindSlot(s, lo, hi);
        if (slot.stamp == s.stamp) {
            Merge(*s.events[slot.event], x, y, force, s.mode);
            return;
        }
        TMassPtr m = std::static_pointer_cast<TMass>(mass->weak_from_this().lock());
        ObjectPtr o = other ? other->weak_from_this().lock() : nullptr;
        Insert(s, slot, lo, hi, Make(m, o, x, y, force));
        return;
    }
    TMassPtr m = std::static_pointer_cast<TMass>(mass->weak_from_this().lock());
    ObjectPtr o = other ? other->weak_from_this().lock() : nullptr;
    Emit(Make(m, o, x, y, force));
}

TColEventPtr TColEvent::Poll() {
    EventState& s = State();
    s.current = s.head < s.events.size() ? s.events[s.head++] : nullptr;
    return s.current;
}

TColEventPtr TColEvent::Peek() {
    EventState& s = State();
    return s.head < s.events.size() ? s.events[s.head] : nullptr;
}

TColEventPtr TColEvent::Seek(const ObjectPtr& a, const ObjectPtr& b) {
    EventState& s = State();
    const Object* lo = a.get();
    const Object* hi = b ? b.get() : currentWorld.get();
    Order(lo, hi);
    const PairSlot& slot = FindSlot(s, lo, hi);
    return slot.stamp == s.stamp ? s.events[slot.event] : nullptr;
}

int TColEvent::Flush() {
    EventState& s = State();
    s.current.reset();
    for (TColEventPtr& ev : s.events) {
        // Only plain events held by nobody else can be handed out again.
        if (ev.use_count() == 1 && typeid(*ev) == typeid(TColEvent)) {
            ev->obj1.reset();
            ev->obj2.reset();
            s.spare.push_back(std::move(ev));
        }
    }
    s.events.clear();
    s.head = 0;
    s.used = 0;
    if (++s.stamp == 0) {
        for (PairSlot& slot : s.slots) slot.stamp = 0;
        s.stamp = 1;
    }
    return 0;
}

TColEventPtr TColEvent::GetCurrent() {
    return State().current;
}

int TColEvent::GetID() {
    return id;
}
TMassPtr TColEvent::GetMass1() {
    return obj1;
}
TMassPtr TColEvent::GetMass2() {
    return std::dynamic_pointer_cast<TMass>(obj2);
}
TZonePtr TColEvent::GetZone() {
    return std::dynamic_pointer_cast<TZone>(obj2);
}
float TColEvent::GetX() {
    return x;
}
float TColEvent::GetY() {
    return y;
}
float TColEvent::GetForce() {
    return force;
}

}  // namespace sm
