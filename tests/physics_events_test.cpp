// Collision events: kinds, the hook chain, merging per pair, the queue and lookups.
#include <algorithm>
#include <tuple>

#include "physics_fixture.h"
#include "internal/physics_internal.h"

namespace sm::testing {
namespace {

using Events = WorldTest;

TMassPtr Loose(float x = 0) {
    return TMass::Create(x, 0, 1, 5, 0, 1);
}

TEST_F(Events, KindFollowsTheOtherObject) {
    TMassPtr m = Loose();
    auto zone = std::make_shared<TZone>();
    auto custom = std::make_shared<Object>();
    struct {
        ObjectPtr other;
        int id;
        bool isMass, isZone;
    } cases[] = {
        {Loose(1), TColEvent::MASS_MASS, true, false},
        {zone, TColEvent::MASS_ZONE, false, true},
        {currentWorld, TColEvent::MASS_BOUNDS, false, false},
        {custom, TColEvent::MASS_CUSTOM, false, false},
        {nullptr, TColEvent::MASS_CUSTOM, false, false},
    };
    for (const auto& c : cases) {
        TColEventPtr e = TColEvent::Create(m, c.other, 1, 2, 3);
        EXPECT_EQ(e->GetID(), c.id);
        EXPECT_EQ(e->GetMass1(), m);
        EXPECT_EQ(e->GetMass2() != nullptr, c.isMass);
        EXPECT_EQ(e->GetZone() != nullptr, c.isZone);
        EXPECT_EQ(e->GetX(), 1);
        EXPECT_EQ(e->GetY(), 2);
        EXPECT_EQ(e->GetForce(), 3);
    }
    EXPECT_EQ(TColEvent::Peek(), nullptr) << "Create queues nothing";
}

TEST_F(Events, MergingPerPairUnderEachMode) {
    struct {
        int mode;
        size_t queued;
        float force;
    } cases[] = {
        {TColEvent::MODE_UPDATE, 1, 5},
        {TColEvent::MODE_REPLACE, 1, 3},
        {TColEvent::MODE_DISCARD, 0, 0},
    };
    TMassPtr a = Loose(), b = Loose(1);
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        TColEvent::Flush();
        TColEvent::SetMode(c.mode);
        TColEventPtr first = TColEvent::Create(a, b, 1, 1, 2);
        TColEvent::Emit(first);
        TColEvent::Emit(TColEvent::Create(b, a, 7, 8, 3));  // the same pair, other order
        auto queued = Drain();
        ASSERT_EQ(queued.size(), c.queued);
        if (!c.queued) {
            EXPECT_EQ(TColEvent::Seek(a, b), nullptr);
            continue;
        }
        EXPECT_EQ(queued[0], first) << "keeps its place and its objects";
        EXPECT_EQ(first->GetMass1(), a);
        EXPECT_EQ(first->GetX(), 7);
        EXPECT_EQ(first->GetY(), 8);
        EXPECT_EQ(first->GetForce(), c.force);
    }
    // Post takes its mode directly.
    TColEvent::Flush();
    TColEventPtr e = TColEvent::Create(a, b, 0, 0, 2);
    TColEvent::Post(e, TColEvent::MODE_UPDATE);
    TColEvent::Post(e, TColEvent::MODE_UPDATE);
    EXPECT_EQ(e->GetForce(), 4);
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(Events, QueueLookupsAndFlush) {
    TMassPtr a = Loose(), b = Loose(1), c = Loose(2);
    TColEventPtr ab = TColEvent::Create(a, b, 0, 0, 1);
    TColEventPtr ca = TColEvent::Create(c, a, 0, 0, 1);
    TColEventPtr bounds = TColEvent::Create(b, currentWorld, 0, 0, 1);
    for (const auto& e : {ab, ca, bounds}) TColEvent::Emit(e);

    EXPECT_EQ(TColEvent::Seek(a, b), ab);
    EXPECT_EQ(TColEvent::Seek(b, a), ab);
    EXPECT_EQ(TColEvent::Seek(a, c), ca);
    EXPECT_EQ(TColEvent::Seek(b, nullptr), bounds) << "null is the world";
    EXPECT_EQ(TColEvent::Seek(b, c), nullptr);
    EXPECT_EQ(TColEvent::GetCurrent(), nullptr);

    EXPECT_EQ(TColEvent::Poll(), ab);
    EXPECT_EQ(TColEvent::GetCurrent(), ab);
    EXPECT_EQ(TColEvent::Peek(), ca);
    EXPECT_EQ(TColEvent::GetCurrent(), ab) << "Peek leaves the current event";
    EXPECT_EQ(TColEvent::Seek(b, a), ab) << "polled events stay findable";
    TColEvent::Emit(TColEvent::Create(b, a, 0, 0, 4));
    EXPECT_EQ(ab->GetForce(), 5) << "a polled event still merges";
    EXPECT_EQ(TColEvent::Poll(), ca);
    EXPECT_EQ(TColEvent::Poll(), bounds);
    EXPECT_EQ(TColEvent::Poll(), nullptr) << "nothing was queued again";
    EXPECT_EQ(TColEvent::GetCurrent(), nullptr);

    TColEvent::Emit(TColEvent::Create(c, b, 0, 0, 1));
    TColEvent::Poll();
    TColEvent::Flush();
    EXPECT_EQ(TColEvent::Poll(), nullptr);
    EXPECT_EQ(TColEvent::Peek(), nullptr);
    EXPECT_EQ(TColEvent::GetCurrent(), nullptr);
    EXPECT_EQ(TColEvent::Seek(a, b), nullptr);
    EXPECT_EQ(TColEvent::Seek(b, c), nullptr);
}

TEST_F(Events, HooksSeeEveryContactAndMayReplaceOrSwallowIt) {
    const int id = TColEvent::HookId();
    TMassPtr a = Loose(), b = Loose(1), c = Loose(2);
    TColEventPtr other = TColEvent::Create(c, b, 9, 9, 9);
    int calls = 0;
    const int h = HookAdd(id, [&](int, const ObjectPtr& data, void*) -> ObjectPtr {
        ++calls;
        auto e = std::static_pointer_cast<TColEvent>(data);
        if (e->force == 1) return other;                       // replaced
        if (e->force == 2) return std::make_shared<Object>();  // swallowed
        return data;
    });
    TColEvent::Emit(TColEvent::Create(a, b, 0, 0, 1));
    TColEvent::Emit(TColEvent::Create(a, c, 0, 0, 2));
    TColEvent::Emit(TColEvent::Create(a, c, 0, 0, 3));
    HookRemove(id, h);
    EXPECT_EQ(calls, 3);
    auto queued = Drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], other);
    EXPECT_EQ(queued[1]->GetForce(), 3);
    EXPECT_EQ(TColEvent::Seek(a, b), nullptr);

    // Under MODE_DISCARD the hooks still run, but nothing is queued.
    TColEvent::Flush();
    TColEvent::SetMode(TColEvent::MODE_DISCARD);
    calls = 0;
    const int h2 = HookAdd(id, [&](int, const ObjectPtr& data, void*) {
        ++calls;
        return data;
    });
    TColEvent::Emit(TColEvent::Create(a, b, 0, 0, 1));
    HookRemove(id, h2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TColEvent::Peek(), nullptr);
}

/// A pile of masses resting on the floor and on each other: many contacts, some
/// pairs touching in both iterations.
std::vector<std::tuple<int, float, float, float>> RunPile(bool withHook) {
    const int hook =
        withHook ? HookAdd(TColEvent::HookId(), [](int, const ObjectPtr& d, void*) { return d; })
                 : 0;
    TPhysics::Create(200, 100, 0.5f, 0, 2);
    TBody body;
    std::vector<TMassPtr> ms;
    for (int k = 0; k < 12; ++k) {
        ms.push_back(TMass::Create(20.0f + 13 * (k % 6), 60.0f + 13 * (k / 6), 1, 7, 0.3f, -1));
        TConstraint::Create(ms.back(), ms.back(), 1, 0)->Assign(body);
    }
    std::vector<std::tuple<int, float, float, float>> seen;
    for (int step = 0; step < 20; ++step) {
        TPhysics::Update();
        while (TColEventPtr e = TColEvent::Poll()) seen.emplace_back(e->id, e->x, e->y, e->force);
    }
    if (withHook) HookRemove(TColEvent::HookId(), hook);
    return seen;
}

TEST_F(Events, MergingInPlaceMatchesTheHookPath) {
    auto fast = RunPile(false);
    auto hooked = RunPile(true);
    ASSERT_GT(fast.size(), 20u);
    EXPECT_EQ(fast, hooked);
}

TEST_F(Events, StepQueuesEachPairOnceInFirstTouchOrder) {
    TPhysics::Create(2048, 1024, 0, 0, 2);
    TMassPtr floor = Active(100, 1019, 1, 5, 0, 1);
    TMassPtr top = Active(100, 1011, 1, 5, 0, 2);
    TPhysics::Update();
    auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->GetMass2(), top) << "the pair touched in the first pass";
    EXPECT_EQ(events[1]->GetID(), TColEvent::MASS_BOUNDS) << "pushed into the floor by it";
    EXPECT_EQ(TColEvent::Seek(top, floor), events[0]);
    EXPECT_EQ(TColEvent::Seek(floor, nullptr), events[1]);
}

TEST_F(Events, EventsKeptByTheCallerSurviveTheNextStep) {
    TMassPtr m = Active(2, 100);
    TPhysics::Update();
    TColEventPtr kept = TColEvent::Poll();
    ASSERT_NE(kept, nullptr);
    const float force = kept->force;
    for (int k = 0; k < 3; ++k) {  // fresh events in every step
        m->Position(2, 200.0f + k);
        TPhysics::Update();
    }
    EXPECT_EQ(kept->GetMass1(), m);
    EXPECT_EQ(kept->obj2, currentWorld);
    EXPECT_EQ(kept->GetY(), 100);
    EXPECT_EQ(kept->GetForce(), force);
    TColEventPtr fresh = TColEvent::Seek(m, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, kept);
    EXPECT_EQ(fresh->GetY(), 202);
}

TEST_F(Events, EventsOutliveTheirObjectsLeavingTheWorld) {
    TMass* raw[2];
    {
        TBody pair;
        TMassPtr a = TMass::Create(100, 1019, 1, 5, 0, 1);
        TMassPtr b = TMass::Create(100, 1011, 1, 5, 0, 2);
        raw[0] = a.get();
        raw[1] = b.get();
        for (const TMassPtr& m : {a, b}) TConstraint::Create(m, m, 1, 0)->Assign(pair);
        TPhysics::Update();
    }  // the body and every reference of ours are gone
    EXPECT_EQ(TMass::CountActive(), 0);
    TColEventPtr e = TColEvent::Poll();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetMass1().get(), raw[0]);
    EXPECT_EQ(e->GetMass2().get(), raw[1]);
    EXPECT_EQ(e->GetMass2()->posY, 1010);

    // A bounds event keeps its world after the world is replaced.
    TMassPtr m = Active(2, 100);
    TPhysics::Update();
    TPhysics* old = currentWorld.get();
    TPhysics::Create(100, 100, 0, 0, 1);
    TColEventPtr bounds = TColEvent::Seek(m, ObjectPtr(currentWorld, old));
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->obj2.get(), old);
    EXPECT_EQ(std::static_pointer_cast<TPhysics>(bounds->obj2)->boundsMaxX, 2048);
}

TEST_F(Events, ManyPairsInOneStep) {
    // Enough pairs to grow the index several times; every one stays findable.
    std::vector<TMassPtr> a, b;
    for (int k = 0; k < 3000; ++k) {
        a.push_back(Loose(0));
        b.push_back(Loose(1));
        TColEvent::Emit(TColEvent::Create(a[k], b[k], 0, 0, 1));
        TColEvent::Emit(TColEvent::Create(b[k], a[k], 0, 0, 1));
    }
    for (int k = 0; k < 3000; ++k) {
        TColEventPtr e = TColEvent::Seek(a[k], b[k]);
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->GetForce(), 2);
    }
    EXPECT_EQ(Drain().size(), 3000u);
}

TEST_F(Events, StorageOfABurstIsGivenBackOnceQuiet) {
    // A burst of pairs with and without a mass, all read; then quiet steps. The room
    // the burst took must not stay for ever, and the events still work after.
    {
        std::vector<TMassPtr> a, b;
        std::vector<ObjectPtr> c, d;
        for (int k = 0; k < 3000; ++k) {
            a.push_back(Loose(0));
            b.push_back(Loose(1));
            TColEvent::Emit(TColEvent::Create(a[k], b[k], 0, 0, 1));
        }
        for (int k = 0; k < 1000; ++k) {
            c.push_back(std::make_shared<Object>());
            d.push_back(std::make_shared<Object>());
            TColEvent::Post(TColEvent::Create(nullptr, c[k], 0, 0, 1), TColEvent::MODE_UPDATE);
            TColEvent::Post(TColEvent::Create(nullptr, d[k], 0, 0, 1), TColEvent::MODE_UPDATE);
        }
        EXPECT_EQ(Drain().size(), 5000u);
        TColEvent::Flush();
    }
    const size_t burst = detail::ColEventRoom();
    for (int k = 0; k < 600; ++k) TPhysics::Update();
    EXPECT_LT(detail::ColEventRoom() * 8, burst) << burst;
    TMassPtr m = Loose(0), o = Loose(1);
    TColEvent::Emit(TColEvent::Create(m, o, 2, 3, 4));
    ASSERT_NE(TColEvent::Seek(o, m), nullptr);
    EXPECT_EQ(TColEvent::Seek(o, m)->GetForce(), 4);
}

// Contacts the step logs without filing them: whatever reads the events afterwards
// must see what filing each contact at once would have given.

/// One scripted action: a contact of objects[a] against objects[b], a mode change,
/// or a caller's own event posted under a mode.
struct Op {
    enum What { CONTACT, MODE, POST } what;
    int a, b;
    float x, y, force;
    int mode;
};
Op Contact(int a, int b, float x, float y, float force) {
    return {Op::CONTACT, a, b, x, y, force, 0};
}
Op SetMode(int mode) {
    return {Op::MODE, 0, 0, 0, 0, 0, mode};
}
Op PostOwn(int a, int b, float x, float y, float force, int mode) {
    return {Op::POST, a, b, x, y, force, mode};
}

using Seen = std::tuple<int, const Object*, const Object*, float, float, float>;
Seen Look(const TColEventPtr& e) {
    if (!e) return {0, nullptr, nullptr, 0, 0, 0};
    return {e->id, e->obj1.get(), e->obj2.get(), e->x, e->y, e->force};
}

class LoggedContacts : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        for (int k = 0; k < 3; ++k) objects.push_back(Active(10.0f * k, 0));
        zone =
            TZone::Create(std::make_shared<std::vector<float>>(std::vector<float>{0, 50, 90, 50}),
                          TZone::LINE, 1, 7, 1);
        objects.push_back(zone);
        objects.push_back(currentWorld);
    }
    void TearDown() override {
        if (zone) zone->DeActivate();
        WorldTest::TearDown();
    }

    int KindOf(int k) const {
        return k < 3    ? TColEvent::MASS_MASS
               : k == 3 ? TColEvent::MASS_ZONE
                        : TColEvent::MASS_BOUNDS;
    }

    /// Plays ops with every contact filed at once (eager) or logged, then reads the
    /// events: the queue by Poll, and every pair by Seek in both orders, one reading
    /// before the other.
    std::vector<Seen> Play(const std::vector<Op>& ops, int startMode, bool eager, bool seekFirst) {
        TColEvent::Flush();
        TColEvent::SetMode(startMode);
        for (const Op& op : ops) {
            auto* mass = static_cast<TMass*>(objects[op.a].get());
            switch (op.what) {
                case Op::CONTACT:
                    (eager ? detail::RaiseContact : detail::StepContact)(
                        mass, objects[op.b].get(), KindOf(op.b), op.x, op.y, op.force);
                    break;
                case Op::MODE:
                    TColEvent::SetMode(op.mode);
                    break;
                case Op::POST:
                    TColEvent::Post(
                        TColEvent::Create(std::static_pointer_cast<TMass>(objects[op.a]),
                                          objects[op.b], op.x, op.y, op.force),
                        op.mode);
                    break;
            }
        }
        std::vector<Seen> seen;
        auto seekAll = [&] {
            for (int a = 0; a < 3; ++a) {
                for (size_t b = 0; b < objects.size(); ++b) {
                    seen.push_back(Look(TColEvent::Seek(objects[a], objects[b])));
                    seen.push_back(Look(TColEvent::Seek(objects[b], objects[a])));
                }
            }
        };
        if (seekFirst) seekAll();
        while (TColEventPtr e = TColEvent::Poll()) seen.push_back(Look(e));
        seen.push_back(Look(TColEvent::GetCurrent()));
        if (!seekFirst) seekAll();
        return seen;
    }

    std::vector<ObjectPtr> objects;  // three masses, a zone, the world
    TZonePtr zone;
};

TEST_F(LoggedContacts, ReadLikeContactsFiledAtOnce) {
    const int U = TColEvent::MODE_UPDATE, R = TColEvent::MODE_REPLACE, D = TColEvent::MODE_DISCARD;
    std::vector<Op> manyMerges;
    for (int k = 0; k < 40; ++k) {
        // Sums of these forces depend on their order.
        manyMerges.push_back(Contact(k % 2, 1 - k % 2, k * 0.5f, -k * 0.25f, 0.1f * k + 1e-3f));
        if (k % 3 == 0) manyMerges.push_back(Contact(2, 3, k * 1.5f, 50, 3e5f / (k + 1)));
        if (k % 7 == 0) manyMerges.push_back(Contact(k % 3, 4, 0, k * 2.0f, 0.7f));
    }
    const struct {
        const char* name;
        std::vector<Op> ops;
    } cases[] = {
        {"one pair in both orders",
         {Contact(0, 1, 1, 2, 0.5f), Contact(2, 4, 0, 3, 1.25f), Contact(1, 0, 4, 5, 0.75f),
          Contact(2, 1, 6, 7, 2), Contact(0, 1, 8, 9, 0.125f)}},
        {"pairs merged over many contacts", manyMerges},
        {"mode changed between logged contacts",
         {Contact(0, 1, 1, 1, 1), Contact(0, 4, 0, 2, 0.5f), SetMode(R), Contact(1, 0, 2, 2, 3),
          Contact(2, 3, 5, 50, 0.25f), SetMode(D), Contact(0, 1, 9, 9, 100), Contact(1, 2, 9, 9, 9),
          SetMode(U), Contact(0, 1, 3, 3, 0.5f), Contact(2, 3, 6, 50, 0.5f)}},
        {"own events posted among logged contacts",
         {Contact(0, 1, 1, 1, 1), Contact(2, 4, 0, 2, 0.5f), PostOwn(1, 0, 5, 5, 4, R),
          Contact(0, 1, 2, 2, 0.25f), PostOwn(2, 1, 7, 7, 2, U), Contact(1, 2, 8, 8, 0.5f),
          PostOwn(0, 4, 3, 3, 1, U), PostOwn(2, 3, 4, 50, 6, D)}},
    };
    for (const auto& c : cases) {
        for (int mode : {U, R, D}) {
            for (bool seekFirst : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", mode " << mode
                             << (seekFirst ? ", sought first" : ", polled first"));
                const auto eager = Play(c.ops, mode, true, seekFirst);
                const auto logged = Play(c.ops, mode, false, seekFirst);
                EXPECT_EQ(logged, eager);
                const bool anyQueued = std::any_of(
                    eager.begin(), eager.end(), [](const Seen& e) { return std::get<0>(e) != 0; });
                EXPECT_TRUE(anyQueued || mode == D) << "the sequence queues something";
            }
        }
    }
}

TEST_F(LoggedContacts, DiscardLogsNothing) {
    TColEvent::SetMode(TColEvent::MODE_DISCARD);
    auto* a = static_cast<TMass*>(objects[0].get());
    detail::StepContact(a, objects[1].get(), TColEvent::MASS_MASS, 1, 1, 1);
    TColEvent::SetMode(TColEvent::MODE_UPDATE);
    EXPECT_EQ(TColEvent::Peek(), nullptr);
    EXPECT_EQ(TColEvent::Seek(objects[0], objects[1]), nullptr);
}

TEST_F(LoggedContacts, AnEventTakenMidStepStillMergesLaterContacts) {
    auto* a = static_cast<TMass*>(objects[0].get());
    auto* b = static_cast<TMass*>(objects[1].get());
    detail::StepContact(a, b, TColEvent::MASS_MASS, 1, 1, 1);
    TColEventPtr taken = TColEvent::Poll();  // say, from a zone's own response
    ASSERT_NE(taken, nullptr);
    detail::StepContact(b, a, TColEvent::MASS_MASS, 2, 3, 2);
    detail::StepContact(a, objects[4].get(), TColEvent::MASS_BOUNDS, 0, 0, 1);
    TColEvent::Flush();  // the next step, nobody having read the rest
    EXPECT_EQ(Look(taken), Seen(TColEvent::MASS_MASS, a, b, 2, 3, 3));

    // Events kept from an earlier step are neither changed nor handed out again.
    detail::StepContact(a, b, TColEvent::MASS_MASS, 5, 5, 5);
    TColEvent::Flush();
    EXPECT_EQ(Look(taken), Seen(TColEvent::MASS_MASS, a, b, 2, 3, 3));
    EXPECT_EQ(taken.use_count(), 1);
}

TEST_F(LoggedContacts, PendingEventsOutliveObjectsLeavingTheWorld) {
    TBody pair;
    TMassPtr a = TMass::Create(100, 1019, 1, 5, 0, 1);
    TMassPtr b = TMass::Create(100, 1011, 1, 5, 0, 2);
    for (const TMassPtr& m : {a, b}) TConstraint::Create(m, m, 1, 0)->Assign(pair);
    TMass* rawA = a.get();
    TMass* rawB = b.get();
    TPhysics* oldWorld = currentWorld.get();
    detail::StepContact(rawA, rawB, TColEvent::MASS_MASS, 1, 2, 3);
    detail::StepContact(rawB, zone.get(), TColEvent::MASS_ZONE, 4, 50, 1);
    detail::StepContact(rawA, oldWorld, TColEvent::MASS_BOUNDS, 100, 1024, 2);
    detail::StepContact(rawB, rawA, TColEvent::MASS_MASS, 5, 6, 1);

    // Every object leaves the library while its contacts are still in the log.
    a.reset();
    b.reset();
    pair.Clear();
    ASSERT_EQ(TMass::CountActive(), 3);  // the fixture's own three
    zone->DeActivate();
    const TZone* rawZone = zone.get();
    zone.reset();
    objects[3].reset();
    objects[4].reset();
    TPhysics::Create(100, 100, 0, 0, 1);

    const auto queued = Drain();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(Look(queued[0]), Seen(TColEvent::MASS_MASS, rawA, rawB, 5, 6, 4));
    EXPECT_EQ(Look(queued[1]), Seen(TColEvent::MASS_ZONE, rawB, rawZone, 4, 50, 1));
    EXPECT_EQ(Look(queued[2]), Seen(TColEvent::MASS_BOUNDS, rawA, oldWorld, 100, 1024, 2));
    EXPECT_EQ(queued[0]->GetMass2()->posY, 1011) << "the mass itself is still there";
    EXPECT_EQ(queued[1]->GetZone()->area->size(), 4u);
    EXPECT_EQ(std::static_pointer_cast<TPhysics>(queued[2]->obj2)->boundsMaxX, 2048);

    // Freeing the world works the same way.
    TMassPtr m = Active(2, 50);
    TPhysics* freed = currentWorld.get();
    detail::StepContact(m.get(), freed, TColEvent::MASS_BOUNDS, 0, 50, 2);
    TPhysics::Free();
    TColEventPtr bounds = TColEvent::Seek(m, ObjectPtr(ObjectPtr(), freed));
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->obj2.get(), freed);
    EXPECT_EQ(std::static_pointer_cast<TPhysics>(bounds->obj2)->boundsMaxX, 0) << "freed, not gone";
}

}  // namespace
}  // namespace sm::testing
