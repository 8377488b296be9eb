// Collision events. Every event of the running step is a record in one array, in
// arrival order; the queue is the array from its head on. A pair is found through
// a short chain of records anchored at one of its masses (no hashing, no lookup
// away from the masses the step is touching), or through a small hash index for
// the rare pairs without a mass.
//
// A record the library raised for objects that its tables hold needs no event
// object and no shared references yet: it becomes a TColEvent only when someone
// looks at it, or before a table lets one of its objects go (ColEventSettle). The
// step therefore costs no allocation and no reference counting per contact.
//
// The step goes further: with no hook to run, a contact is only appended to a log
// of plain entries, and the log is replayed into the records, in order, the first
// time anything looks at or changes the events. A step whose events nobody reads
// thus never walks a pair chain at all; the next flush drops the log unread.
#include "col_event.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "internal/physics_internal.h"
#include "internal/slot_table_impl.h"
#include "mass.h"
#include "zone.h"

namespace sm {

int colEventUnsettled = 0;

namespace {

struct Record {
    TMass* mass;    // obj1
    Object* other;  // obj2
    float x, y, force;
    int id;
    TColEventPtr event;  // the event object, once there is one; then it holds the truth
};

/// A record's place in its anchor's chain, kept apart from the records so that a
/// chain walk reads 16 bytes per record instead of a whole record.
struct ChainLink {
    const Object* partner;  // the pair's other object (the anchor itself for a self-pair)
    int next;               // next record of the same anchor, -1 at the end; -2: massless
};

/// Index for pairs without a mass: open addressing, linear probing; a slot is in use
/// only while its stamp is the present one, so a flush empties it in O(1).
struct PairSlot {
    const Object* lo = nullptr;
    const Object* hi = nullptr;
    uint64_t stamp = 0;
    int record = 0;
};

/// A contact of the step not yet filed under its pair.
using LoggedContact = detail::StepContactRecord;

/// An allocator that leaves the elements a resize adds unwritten: the log's room is
/// written by whoever asked for it.
template <class T>
struct Unwritten : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unwritten<U>;
    };
    Unwritten() = default;
    template <class U>
    explicit Unwritten(const Unwritten<U>&) {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct EventState {
    int hookId = 0;
    int mode = TColEvent::MODE_UPDATE;
    std::vector<Record> records;   // storage kept across flushes
    std::vector<ChainLink> links;  // one per record
    size_t head = 0;
    uint64_t stamp = 1;  // masses' chains and pair slots of other stamps are empty
    std::vector<PairSlot> slots = std::vector<PairSlot>(64);
    size_t slotsUsed = 0;
    // Every entry was logged under the present mode: changing it replays the log
    // first. While the log is not empty it counts once in colEventUnsettled, so
    // that a table about to let an object go replays it while the object lives.
    std::vector<LoggedContact, Unwritten<LoggedContact>> log;  // storage kept across flushes
    std::vector<TColEventPtr> spare;  // library-made events nobody held at a flush
    TColEventPtr current;
    // The most the storage above held since it was last trimmed, and the flushes
    // since then.
    size_t peakRecords = 0, peakLog = 0, peakSlots = 0;
    int flushes = 0;
};

/// Flushes between looks at whether the storage can be given back: a burst of
/// contacts keeps its room for that long, and the step never allocates every time.
constexpr int kTrimEvery = 256;
/// Entries a kind of storage keeps however idle.
constexpr size_t kKeep = 64;

/// Halves the room of v while its peak (at least its size) filled a quarter of it
/// or less, keeping what it holds.
template <class Vector>
void Trim(Vector& v, size_t peak) {
    size_t room = v.capacity();
    while (room > kKeep && peak * 4 <= room) room /= 2;
    if (room == v.capacity()) return;
    Vector fresh;
    fresh.reserve(room);
    for (auto& item : v) fresh.push_back(std::move(item));
    v.swap(fresh);
}

/// Gives back what the events' storage has not needed for kTrimEvery flushes; at a
/// flush, when every record, log entry and pair slot is empty.
void TrimStorage(EventState& s) {
    if (++s.flushes < kTrimEvery) return;
    Trim(s.records, s.peakRecords);
    Trim(s.links, s.peakRecords);
    Trim(s.log, s.peakLog);
    const size_t spares = std::max(kKeep, s.peakRecords * 2);
    if (s.spare.size() > spares && s.peakRecords * 4 <= s.spare.size()) s.spare.resize(spares);
    Trim(s.spare, s.spare.size());
    size_t slots = s.slots.size();
    while (slots > kKeep && s.peakSlots * 8 <= slots) slots /= 2;
    if (slots != s.slots.size()) std::vector<PairSlot>(slots).swap(s.slots);
    s.peakRecords = s.peakLog = s.peakSlots = 0;
    s.flushes = 0;
}

// Never destroyed: events hold masses, and masses dropped at program exit would
// reach into the world's globals in an unknown order.
EventState& State() {
    static EventState* state = new EventState;
    return *state;
}

inline bool Lower(const Object* a, const Object* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

int KindOf(const Object* other) {
    if (dynamic_cast<const TMass*>(other)) return TColEvent::MASS_MASS;
    if (dynamic_cast<const TZone*>(other)) return TColEvent::MASS_ZONE;
    if (dynamic_cast<const TPhysics*>(other)) return TColEvent::MASS_BOUNDS;
    if (dynamic_cast<const TConstraint*>(other)) return TColEvent::CON_BREAK;
    return TColEvent::MASS_CUSTOM;
}

/// The mass a pair is filed under: the lower object when it is a mass, else the
/// higher one when that is; null when neither is.
inline TMass* Anchor(Object* lo, bool loIsMass, Object* hi, bool hiIsMass) {
    if (loIsMass) return static_cast<TMass*>(lo);
    if (hiIsMass) return static_cast<TMass*>(hi);
    return nullptr;
}

inline int FindInChain(const EventState& s, const TMass* anchor, const Object* partner) {
    if (anchor->evStamp != s.stamp) return -1;
    for (int r = anchor->evHead; r >= 0; r = s.links[r].next) {
        if (s.links[r].partner == partner) return r;
    }
    return -1;
}

inline size_t Hash(const Object* lo, const Object* hi) {
    uint64_t h = reinterpret_cast<uintptr_t>(lo) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(hi) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
}

PairSlot& FindSlot(EventState& s, const Object* lo, const Object* hi) {
    const size_t mask = s.slots.size() - 1;
    for (size_t k = Hash(lo, hi) & mask;; k = (k + 1) & mask) {
        PairSlot& slot = s.slots[k];
        if (slot.stamp != s.stamp || (slot.lo == lo && slot.hi == hi)) return slot;
    }
}

/// Files a new record (already appended) under its pair.
void Link(EventState& s, int r, TMass* anchor, const Object* lo, const Object* hi) {
    if (anchor) {
        if (anchor->evStamp != s.stamp) {
            anchor->evStamp = s.stamp;
            anchor->evHead = -1;
        }
        const Object* partner = anchor == lo ? hi : lo;
        s.links.push_back({partner, anchor->evHead});
        anchor->evHead = r;
        return;
    }
    s.links.push_back({nullptr, -2});
    if (++s.slotsUsed * 2 > s.slots.size()) {
        // Grow and refile every massless pair of this step.
        s.slots.assign(s.slots.size() * 2, PairSlot());
        for (size_t k = 0; k < s.records.size(); ++k) {
            const Record& rec = s.records[k];
            if (static_cast<int>(k) == r) continue;
            if (s.links[k].next != -2) continue;  // only massless records
            const Object *a = rec.mass, *b = rec.other;
            if (Lower(b, a)) std::swap(a, b);
            FindSlot(s, a, b) = {a, b, s.stamp, static_cast<int>(k)};
        }
    }
    FindSlot(s, lo, hi) = {lo, hi, s.stamp, r};
}

/// The record of the pair (a, b) in either order, or -1. A mass among them may be
/// known already; otherwise its kind is looked up.
int Find(EventState& s, Object* a, Object* b, TMass** anchorOut) {
    Object* lo = a;
    Object* hi = b;
    if (Lower(hi, lo)) std::swap(lo, hi);
    const bool loIsMass = lo && dynamic_cast<TMass*>(lo);
    const bool hiIsMass = !loIsMass && hi && dynamic_cast<TMass*>(hi);
    TMass* anchor = Anchor(lo, loIsMass, hi, hiIsMass);
    if (anchorOut) *anchorOut = anchor;
    if (anchor) return FindInChain(s, anchor, anchor == lo ? hi : lo);
    const PairSlot& slot = FindSlot(s, lo, hi);
    return slot.stamp == s.stamp ? slot.record : -1;
}

inline void MergeValues(float& x, float& y, float& force, float nx, float ny, float nforce,
                        int mode) {
    x = nx;
    y = ny;
    force = mode == TColEvent::MODE_REPLACE ? nforce : force + nforce;
}

inline void Merge(Record& rec, float x, float y, float force, int mode) {
    if (rec.event) {
        MergeValues(rec.event->x, rec.event->y, rec.event->force, x, y, force, mode);
    } else {
        MergeValues(rec.x, rec.y, rec.force, x, y, force, mode);
    }
}

TColEventPtr NewEvent(EventState& s) {
    if (s.spare.empty()) return std::make_shared<TColEvent>();
    TColEventPtr ev = std::move(s.spare.back());
    s.spare.pop_back();
    return ev;
}

/// Gives a record its event object and its shared references.
const TColEventPtr& Materialize(EventState& s, Record& rec) {
    if (rec.event) return rec.event;
    TColEventPtr ev = NewEvent(s);
    ev->id = rec.id;
    ev->obj1 =
        rec.mass ? std::static_pointer_cast<TMass>(rec.mass->weak_from_this().lock()) : nullptr;
    ev->obj2 = rec.other ? rec.other->weak_from_this().lock() : nullptr;
    ev->x = rec.x;
    ev->y = rec.y;
    ev->force = rec.force;
    rec.event = std::move(ev);
    --colEventUnsettled;
    return rec.event;
}

template <class T>
bool HeldBy(const SlotTable<T>& table, const T* obj) {
    return table.Holds(obj->aIndex, obj);
}

/// Whether the library keeps obj alive until it says otherwise (a table slot or
/// the current world), so a record may point at it without owning it.
bool LibraryHeld(const Object* obj, int kind) {
    if (!obj) return true;
    switch (kind) {
        case TColEvent::MASS_MASS:
            return HeldBy(masses, static_cast<const TMass*>(obj));
        case TColEvent::MASS_ZONE:
            return HeldBy(zones, static_cast<const TZone*>(obj));
        case TColEvent::MASS_BOUNDS:
            return obj == currentWorld.get();
        default:
            return false;
    }
}

/// Files a contact under its pair as Emit would without hooks: merged into the
/// pair's record under the present mode, or a new record at the end of the queue.
void FileContact(EventState& s, TMass* mass, Object* other, int kind, float x, float y,
                 float force) {
    TMass* anchor = mass;
    Object* partner = other;
    if (other && Lower(other, mass)) {
        if (kind == 0) kind = KindOf(other);
        if (kind == TColEvent::MASS_MASS) {
            anchor = static_cast<TMass*>(other);
            partner = mass;
        }
    }
    const int found = FindInChain(s, anchor, partner);
    if (found >= 0) {
        Merge(s.records[found], x, y, force, s.mode);
        return;
    }
    if (kind == 0) kind = KindOf(other);
    const int r = static_cast<int>(s.records.size());
    s.records.push_back({mass, other, x, y, force, kind, nullptr});
    Link(s, r, anchor, anchor, partner);
    ++colEventUnsettled;
    if (!LibraryHeld(mass, TColEvent::MASS_MASS) || !LibraryHeld(other, kind)) {
        Materialize(s, s.records[r]);
    }
}

void ReplayLog(EventState& s) {
    --colEventUnsettled;
    s.peakLog = std::max(s.peakLog, s.log.size());
    for (const LoggedContact& c : s.log) FileContact(s, c.mass, c.other, c.kind, c.x, c.y, c.force);
    s.log.clear();
}

/// The state with every logged contact filed; what every reader and writer of the
/// events starts from.
inline EventState& Resolved() {
    EventState& s = State();
    if (!s.log.empty()) ReplayLog(s);
    return s;
}

}  // namespace

void ColEventStart() {
    EventState& s = State();
    s.hookId = HookAllocId();
    s.mode = TColEvent::MODE_UPDATE;
}

void ColEventSettle() {
    EventState& s = Resolved();
    for (size_t r = s.head; r < s.records.size(); ++r) Materialize(s, s.records[r]);
    // Polled records were materialized when they were polled; the rest is done.
}

namespace detail {

void RaiseContact(TMass* mass, Object* other, int kind, float x, float y, float force) {
    EventState& s = Resolved();
    if (HookAny() && HookHas(s.hookId)) {
        // Hooks see every contact as an event object.
        TMassPtr m = std::static_pointer_cast<TMass>(mass->weak_from_this().lock());
        ObjectPtr o = other ? other->weak_from_this().lock() : nullptr;
        TColEvent::Emit(TColEvent::Create(m, o, x, y, force));
        return;
    }
    // Without hooks Emit would post the event unchanged.
    if (s.mode == TColEvent::MODE_DISCARD) return;
    FileContact(s, mass, other, kind, x, y, force);
}

void StepContact(TMass* mass, Object* other, int kind, float x, float y, float force) {
    EventState& s = State();
    if (s.mode == TColEvent::MODE_DISCARD) return;
    if (s.log.empty()) ++colEventUnsettled;
    s.log.push_back({mass, other, x, y, force, kind});
}

StepContactRecord* StepContactsRoom(size_t count) {
    EventState& s = State();
    if (s.mode == TColEvent::MODE_DISCARD || count == 0) return nullptr;
    if (s.log.empty()) ++colEventUnsettled;
    const size_t at = s.log.size();
    // Grown by doubling: a step's many contacts come after its few, and room for
    // exactly them would have to grow again at the next step.
    if (at + count > s.log.capacity()) s.log.reserve(std::max(at + count, 2 * s.log.capacity()));
    s.log.resize(at + count);
    return &s.log[at];
}

void StepContacts(const StepContactRecord* list, size_t count) {
    if (StepContactRecord* into = StepContactsRoom(count)) std::copy(list, list + count, into);
}

int ColEventMode() {
    return State().mode;
}

size_t ColEventRoom() {
    const EventState& s = State();
    return s.records.capacity() + s.links.capacity() + s.log.capacity() + s.spare.capacity() +
           s.slots.size();
}

}  // namespace detail

TColEventPtr TColEvent::Create(const TMassPtr& mass, const ObjectPtr& other, float x, float y,
                               float force) {
    TColEventPtr ev = NewEvent(State());
    ev->id = KindOf(other.get());
    ev->obj1 = mass;
    ev->obj2 = other;
    ev->x = x;
    ev->y = y;
    ev->force = force;
    return ev;
}

int TColEvent::SetMode(int mode) {
    Resolved().mode = mode;
    return 0;
}

int TColEvent::HookId() {
    return State().hookId;
}

int TColEvent::Emit(const TColEventPtr& event) {
    EventState& s = Resolved();
    ObjectPtr r = HookRun(s.hookId, event);
    if (s.mode == MODE_DISCARD) return 0;
    if (auto ev = std::dynamic_pointer_cast<TColEvent>(r)) Post(ev, s.mode);
    return 0;
}

int TColEvent::Post(const TColEventPtr& event, int mode) {
    if (!event) return 0;
    EventState& s = Resolved();
    TMass* anchor = nullptr;
    const int found = Find(s, event->obj1.get(), event->obj2.get(), &anchor);
    if (found >= 0) {
        Merge(s.records[found], event->x, event->y, event->force, mode);
        return 0;
    }
    const int r = static_cast<int>(s.records.size());
    s.records.push_back(
        {event->obj1.get(), event->obj2.get(), event->x, event->y, event->force, event->id, event});
    Object* lo = event->obj1.get();
    Object* hi = event->obj2.get();
    if (Lower(hi, lo)) std::swap(lo, hi);
    Link(s, r, anchor, lo, hi);
    return 0;
}

void TColEvent::Raise(TMass* mass, Object* other, float x, float y, float force) {
    detail::RaiseContact(mass, other, 0, x, y, force);
}

TColEventPtr TColEvent::Poll() {
    EventState& s = Resolved();
    s.current = s.head < s.records.size() ? Materialize(s, s.records[s.head++]) : nullptr;
    return s.current;
}

TColEventPtr TColEvent::Peek() {
    EventState& s = Resolved();
    return s.head < s.records.size() ? Materialize(s, s.records[s.head]) : nullptr;
}

TColEventPtr detail::SeekWithMass(TMass* mass, Object* other, bool otherIsMass) {
    EventState& s = Resolved();
    TMass* anchor = mass;
    const Object* partner = other;
    if (otherIsMass && Lower(other, mass)) {
        anchor = static_cast<TMass*>(other);
        partner = mass;
    }
    const int found = FindInChain(s, anchor, partner);
    return found >= 0 ? Materialize(s, s.records[found]) : nullptr;
}

TColEventPtr TColEvent::Seek(const ObjectPtr& a, const ObjectPtr& b) {
    EventState& s = Resolved();
    Object* other = b ? b.get() : currentWorld.get();
    const int found = Find(s, a.get(), other, nullptr);
    return found >= 0 ? Materialize(s, s.records[found]) : nullptr;
}

int TColEvent::Flush() {
    EventState& s = State();
    if (!s.log.empty()) {
        // The log can be dropped unread unless a logged contact would merge into an
        // event someone may hold (one polled or sought in the middle of the step).
        for (const Record& rec : s.records) {
            if (rec.event) {
                ReplayLog(s);
                break;
            }
        }
    }
    s.current.reset();
    s.peakRecords = std::max(s.peakRecords, s.records.size());
    s.peakLog = std::max(s.peakLog, s.log.size());
    s.peakSlots = std::max(s.peakSlots, s.slotsUsed);
    for (Record& rec : s.records) {
        TColEventPtr& ev = rec.event;
        // Only plain events held by nobody else can be handed out again.
        const TColEvent* raw = ev.get();
        if (raw && ev.use_count() == 1 && typeid(*raw) == typeid(TColEvent)) {
            ev->obj1.reset();
            ev->obj2.reset();
            s.spare.push_back(std::move(ev));
        }
    }
    s.log.clear();
    s.records.clear();
    s.links.clear();
    s.head = 0;
    s.slotsUsed = 0;
    ++s.stamp;
    colEventUnsettled = 0;
    TrimStorage(s);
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
TConstraintPtr TColEvent::GetConstraint() {
    return std::dynamic_pointer_cast<TConstraint>(obj2);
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
