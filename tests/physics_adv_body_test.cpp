// Advanced bodies: the slot scheme of the four families, removal cascades, the
// registry, activation, freeing and copying.
#include <climits>
#include <functional>

#include "physics_fixture.h"

namespace sm::testing {
namespace {

class AdvBody : public WorldTest {
protected:
    static Image SmallImage() {
        return GfxCreateImage(Pixmap{2, 2, std::vector<uint8_t>(16, 255)}, 0);
    }

    /// Masses 0..n-1 at (10 i, 0), each in group 1.
    static TAdvBodyPtr WithMasses(int n) {
        TAdvBodyPtr b = TAdvBody::Create();
        for (int i = 0; i < n; ++i) b->MassAdd(10.0f * i, 0, 1, 2, 0.5f, 1);
        return b;
    }
};

TEST_F(AdvBody, NewBodyAndArrayGrowth) {
    TAdvBodyPtr b = TAdvBody::Create();
    EXPECT_EQ(b->GetName(), "Body");
    EXPECT_EQ(b->mIndex, 0);
    EXPECT_EQ(b->mArray.size(), 0u);
    EXPECT_EQ(b->MassMaxIndex(), -1);
    // Slots after each add: twice the new count whenever the array is full.
    const size_t sizes[] = {2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(b->MassAdd(0, 0, 1, 1, 0, 0), i);
        EXPECT_EQ(b->mArray.size(), sizes[i]) << "after add " << i;
        EXPECT_EQ(b->mArray[i]->index, i);
        EXPECT_EQ(b->mArray[i]->abID, b->aIndex);
    }
    EXPECT_EQ(b->ImageAdd(SmallImage()), 0);
    EXPECT_EQ(b->iArray.size(), 2u);
    EXPECT_EQ(b->ImageAdd(Image()), -1) << "no image, no slot";
    EXPECT_EQ(b->ImageAdd(StreamSource("no/such/file.png")), -1);
    EXPECT_EQ(b->iIndex, 1);
}

TEST_F(AdvBody, RemoveLeavesHolesAndCleanIndexRenumbers) {
    TAdvBodyPtr b = WithMasses(4);
    const TMassPtr m0 = b->MassGet(0), m2 = b->MassGet(2), m3 = b->MassGet(3);
    ASSERT_EQ(b->ConAdd(2, 3, -1, 1), 0);
    b->MassRemove(1);
    EXPECT_EQ(b->MassMaxIndex(), 3);
    EXPECT_EQ(b->MassExists(1), 0);
    EXPECT_EQ(b->MassGet(1), nullptr);
    EXPECT_EQ(b->MassGetX(1), 0.0f);
    EXPECT_EQ(b->MassGetX(2), 20.0f);

    b->MassCleanIndex();
    EXPECT_EQ(b->MassMaxIndex(), 2);
    EXPECT_EQ(b->mArray.size(), 6u) << "the array keeps its length";
    EXPECT_EQ(b->MassGet(0), m0);
    EXPECT_EQ(b->MassGet(1), m2);
    EXPECT_EQ(b->MassGet(2), m3);
    EXPECT_EQ(m2->index, 1);
    EXPECT_EQ(m3->index, 2);
    EXPECT_EQ(b->ConGetMass1(0), 1);
    EXPECT_EQ(b->ConGetMass2(0), 2);
    EXPECT_EQ(b->MassExists(3), 0);
}

TEST_F(AdvBody, SwapIndexExchangesSlotsInRangeOnly) {
    TAdvBodyPtr b = WithMasses(4);
    const TMassPtr m0 = b->MassGet(0), m3 = b->MassGet(3);
    for (auto [x, y] : {std::pair{0, 4}, {-1, 0}, {4, 4}, {INT_MIN, 2}}) {
        b->MassSwapIndex(x, y);
        EXPECT_EQ(b->MassGet(0), m0) << x << "," << y;
        EXPECT_EQ(m0->index, 0);
    }
    b->MassSwapIndex(0, 3);
    EXPECT_EQ(b->MassGet(0), m3);
    EXPECT_EQ(b->MassGet(3), m0);
    EXPECT_EQ(m3->index, 0);
    EXPECT_EQ(m0->index, 3);
    b->MassRemove(1);
    b->MassSwapIndex(1, 2);  // with an empty slot
    EXPECT_EQ(b->MassExists(1), 1);
    EXPECT_EQ(b->MassExists(2), 0);
    EXPECT_EQ(b->MassGet(1)->index, 1);
}

TEST_F(AdvBody, ConAddRefusesAndConAddAllOrder) {
    TAdvBodyPtr b = WithMasses(3);
    b->MassAdd(0, 0, 1, 1, 0, 0);
    b->MassRemove(3);
    for (auto [m1, m2] : {std::pair{2, 2}, {0, 3}, {3, 0}, {-1, 0}, {0, 99}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(b->ConAdd(m1, m2, -1, 1), -1) << m1 << "," << m2;
        EXPECT_EQ(b->cIndex, 0);
    }
    b->MassCleanIndex();
    b->ConAddAll(0.5f);
    ASSERT_EQ(b->ConMaxIndex(), 2);
    const int expected[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->ConGetMass1(i), expected[i][0]) << i;
        EXPECT_EQ(b->ConGetMass2(i), expected[i][1]) << i;
        EXPECT_EQ(b->ConGetRestLength(i), 10.0f * (expected[i][1] - expected[i][0]));
        EXPECT_EQ(b->ConGetStiffness(i), 0.5f);
        EXPECT_EQ(b->ConGet(i)->abID, b->aIndex);
    }
}

TEST_F(AdvBody, RemovalCascades) {
    // Masses 0..2; constraints 0 (0-1) and 1 (1-2); rigs: 0 at mass 0, 1 at mass 2
    // turned by constraint 0, 2 at mass 2 with no constraint, 3 drawing image 1.
    TAdvBodyPtr b = WithMasses(3);
    b->ConAdd(0, 1, -1, 1);
    b->ConAdd(1, 2, -1, 1);
    b->ImageAdd(SmallImage());
    b->ImageAdd(SmallImage());
    b->RigAdd(0, 0, -1, 0);
    b->RigAdd(0, 2, 0, 0);
    b->RigAdd(0, 2, -1, 0);
    b->RigAdd(1, 1, 1, 0);
    b->Activate();
    const TRigPtr r0 = b->RigGet(0), r1 = b->RigGet(1);
    const TConstraintPtr c0 = b->ConGet(0);
    const TMassPtr m0 = b->MassGet(0);

    b->MassRemove(0);
    EXPECT_EQ(b->RigExists(0), 0) << "drawn at the mass";
    EXPECT_EQ(b->RigExists(1), 0) << "turned by a constraint of the mass";
    EXPECT_EQ(b->RigExists(2), 1);
    EXPECT_EQ(b->ConExists(0), 0);
    EXPECT_EQ(b->ConExists(1), 1);
    EXPECT_EQ(b->MassExists(1), 1);
    EXPECT_EQ(r0->abID, -1);
    EXPECT_EQ(r1->abID, -1);
    EXPECT_EQ(c0->abID, -1);
    EXPECT_EQ(m0->abID, -1);
    EXPECT_EQ(c0->IsActive(), 0) << "freed from the world";
    EXPECT_EQ(m0->IsActive(), 0);
    EXPECT_EQ(b->conList.size(), 1u);

    b->RigRemove(0);  // empty: nothing changes
    b->RigRemove(-3);
    EXPECT_EQ(b->RigMaxIndex(), 3);
    b->ImageRemove(1);
    EXPECT_EQ(b->RigExists(3), 0) << "drew the image";
    EXPECT_EQ(b->RigExists(2), 1);
    b->ConRemove(1);
    EXPECT_EQ(TConstraint::CountActive(), 0);
    EXPECT_EQ(b->MassIsActive(1), 0);
}

TEST_F(AdvBody, EmptyAndOutOfRangeSlotsGiveDefaults) {
    TAdvBodyPtr b = WithMasses(2);
    b->ConAdd(0, 1, -1, 1);
    b->ImageAdd(SmallImage());
    b->RigAdd(0, 0, 0, 0);
    b->MassRemove(1);  // takes constraint 0 and the rig with it
    for (int i : {-1, 1, 2, 7, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(i);
        float x = 5, y = 6;
        int r = 7, g = 8, bl = 9;
        b->MassSetName(i, "x");
        b->MassMove(i, 1, 1);
        b->MassPosition(i, 1, 1);
        b->MassSetVelocity(i, 1, 1);
        b->MassFreeze(i);
        b->MassDraw(i);
        b->ConSetRestLength(i, 3);
        b->ConAssign(i);
        b->ConDraw(i);
        b->RigSetColor(i, 1, 2, 3);
        b->RigSetImage(i, 0);
        b->RigDraw(i);
        b->MassRemove(i);
        b->ConRemove(i);
        b->RigRemove(i);
        b->ImageRemove(i);
        EXPECT_EQ(b->MassGetName(i), "");
        EXPECT_EQ(b->MassGetY(i), 0.0f);
        EXPECT_EQ(b->MassGetVelocity(i), 0.0f);
        EXPECT_EQ(b->MassGetColGroup(i), 0);
        EXPECT_EQ(b->MassIsFrozen(i), 0);
        b->MassGetPosition(i, x, y);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(b->ConGetName(i), "");
        EXPECT_EQ(b->ConGetMass1(i), 0);
        EXPECT_EQ(b->ConGetStress(i), 0.0f);
        EXPECT_EQ(b->RigGetImage(i), 0);
        EXPECT_EQ(b->RigGetMass(i), 0);
        EXPECT_EQ(b->RigGetConstraint(i), 0);
        EXPECT_EQ(b->RigGetBlend(i), 0);
        b->RigGetColor(i, r, g, bl);
        b->RigGetScale(i, x, y);
        EXPECT_EQ(r, 7);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(b->ImageGet(i), nullptr);
        EXPECT_EQ(b->RigAdd(0, i, -1, 0), -1);
        EXPECT_EQ(b->RigAdd(i, 0, -1, 0), -1);
        EXPECT_EQ(b->ImageReplace(i, SmallImage()), 0);
    }
    EXPECT_EQ(b->MassGetName(0), "Mass");
    EXPECT_EQ(b->mIndex, 2);
    EXPECT_EQ(b->iIndex, 1);
}

TEST_F(AdvBody, RigSlotsFollowTheBody) {
    TAdvBodyPtr b = WithMasses(3);
    b->ConAdd(0, 1, -1, 1);
    b->ImageAdd(SmallImage());
    b->ImageAdd(SmallImage());
    b->ImageRemove(0);
    ASSERT_EQ(b->RigAdd(1, 2, -1, 30), 0);
    ASSERT_EQ(b->RigAdd(1, 0, 0, 0), 1);
    EXPECT_EQ(b->RigAdd(0, 0, -1, 0), -1) << "empty image slot";
    EXPECT_EQ(b->RigAdd(1, 0, 5, 0), 2) << "an empty constraint slot gives no constraint";
    EXPECT_EQ(b->RigGetConstraint(2), -1);

    EXPECT_EQ(b->RigGetImage(0), 1);
    EXPECT_EQ(b->RigGetMass(0), 2);
    EXPECT_EQ(b->RigGetConstraint(0), -1);
    EXPECT_EQ(b->RigGetConstraint(1), 0);
    EXPECT_EQ(b->RigGetAngle(0), 30);
    b->RigSetImage(0, 0);  // empty image slot: unchanged
    EXPECT_EQ(b->RigGetImage(0), 1);
    b->RigSetMass(0, 1);
    EXPECT_EQ(b->RigGetMass(0), 1);
    b->RigSetMass(0, 9);
    EXPECT_EQ(b->RigGetMass(0), 1);
    b->RigSetConstraint(1, -1);
    EXPECT_EQ(b->RigGetConstraint(1), -1);
    b->RigSetConstraint(0, 0);
    EXPECT_EQ(b->RigGetConstraint(0), 0);

    // An image the body does not hold has no slot.
    b->RigGet(0)->SetImage(SmallImage());
    EXPECT_EQ(b->RigGetImage(0), -1);

    // Replacing repoints the rigs that drew the old image; an empty slot is filled.
    const Image fresh = SmallImage();
    EXPECT_EQ(b->ImageReplace(1, fresh), 1);
    EXPECT_EQ(b->RigGet(1)->GetImage(), fresh);
    EXPECT_NE(b->RigGet(0)->GetImage(), fresh);
    EXPECT_EQ(b->ImageReplace(0, fresh), 1);
    EXPECT_EQ(b->ImageGet(0), fresh);
    EXPECT_EQ(b->RigGetImage(1), 0) << "the lowest slot holding it";
    EXPECT_EQ(b->ImageReplace(0, Image()), 0);
    EXPECT_EQ(b->ImageReplace(0, StreamSource("no/such.png")), 0);
    EXPECT_EQ(b->ImageGet(0), fresh);

    b->RigRemove(0);
    b->RigCleanIndex();
    EXPECT_EQ(b->RigMaxIndex(), 1);
    EXPECT_EQ(b->RigGet(0)->index, 0);
    EXPECT_EQ(b->RigGet(1)->index, 1);
    b->ImageSwapIndex(0, 1);
    EXPECT_EQ(b->ImageGet(1), fresh);
    b->CleanIndex();
    EXPECT_EQ(b->ImageMaxIndex(), 1);
}

TEST_F(AdvBody, RegistryIndicesCountAndFree) {
    TAdvBodyPtr a = TAdvBody::Create(), b = TAdvBody::Create(), c = TAdvBody::Create();
    EXPECT_EQ(a->aIndex, 0);
    EXPECT_EQ(b->aIndex, 1);
    EXPECT_EQ(c->aIndex, 2);
    EXPECT_EQ(TAdvBody::CountAll(), 3);
    b->Free();
    EXPECT_EQ(b->aIndex, -1);
    EXPECT_EQ(TAdvBody::CountAll(), 2);
    b->Free();  // a second time: nothing
    EXPECT_EQ(TAdvBody::CountAll(), 2);
    TAdvBodyPtr d = TAdvBody::Create();
    EXPECT_EQ(d->aIndex, 1) << "the freed index first";
    for (auto& x : {a, c, d}) x->Free();
    EXPECT_EQ(TAdvBody::CountAll(), 0);
    EXPECT_EQ(TAdvBody::Create()->aIndex, 0) << "numbering restarts when all are free";
}

TEST_F(AdvBody, BodiesMadeWithoutCreateTakeAndGiveBackTheirIndex) {
    auto made = std::make_shared<TAdvBody>();
    EXPECT_EQ(made->aIndex, 0);
    {
        TAdvBody onStack;
        EXPECT_EQ(onStack.aIndex, 1);
        EXPECT_EQ(TAdvBody::CountAll(), 2);
        onStack.MassAdd(0, 0, 1, 1, 0, 0);
    }
    EXPECT_EQ(TAdvBody::CountAll(), 1) << "a body never held gives its index back";
    made->MassAdd(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(made->MassGet(0)->GetAdvBody(), made) << "held from its first member";
    std::vector<int> seen;
    TAdvBody::ApplyToAll([&](const TAdvBodyPtr& b) {
        seen.push_back(b->aIndex);
        return 0;
    });
    EXPECT_EQ(seen, std::vector<int>{0});
    EXPECT_EQ(TAdvBody::Create()->aIndex, 1);
    made->Free();
    EXPECT_EQ(TAdvBody::CountAll(), 1);
    auto dropped = std::make_shared<TAdvBody>();
    EXPECT_EQ(dropped->aIndex, 0);
    dropped.reset();
    EXPECT_EQ(TAdvBody::Create()->aIndex, 0);
}

TEST_F(AdvBody, ApplyToAllReadsTheCountOnceAndSkipsFreedBodies) {
    TAdvBodyPtr a = TAdvBody::Create(), b = TAdvBody::Create(), c = TAdvBody::Create();
    std::vector<int> seen;
    TAdvBody::ApplyToAll([&](const TAdvBodyPtr& body) {
        seen.push_back(body->aIndex);
        if (body == a) {
            TAdvBody::Create();  // index 3: beyond the count read at the start
            c->Free();
        }
        return 0;
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST_F(AdvBody, FreeEmptiesEverySlotAndLeavesTheWorld) {
    TAdvBodyPtr b = WithMasses(3);
    b->ConAddAll(1);
    b->ImageAdd(SmallImage());
    b->RigAdd(0, 1, 0, 0);
    b->Activate();
    EXPECT_EQ(TMass::CountActive(), 3);
    const TMassPtr m = b->MassGet(0);
    EXPECT_EQ(m->GetAdvBody(), b);
    b->Free();
    EXPECT_EQ(TMass::CountActive(), 0);
    EXPECT_EQ(TConstraint::CountActive(), 0);
    EXPECT_TRUE(b->conList.empty());
    EXPECT_EQ(b->mIndex, 3) << "counts and arrays keep their lengths";
    EXPECT_EQ(b->mArray.size(), 6u);
    for (const auto& x : b->mArray) EXPECT_EQ(x, nullptr);
    EXPECT_EQ(m->GetAdvBody(), nullptr);
    EXPECT_EQ(b->MassAdd(0, 0, 1, 1, 0, 0), 3);
    EXPECT_EQ(b->MassGet(3)->abID, -1) << "a freed body gives no owner";
}

TEST_F(AdvBody, ActivateAssignsEachConstraintOnce) {
    TAdvBodyPtr b = WithMasses(3);
    b->MassAdd(100, 0, 1, 1, 0, 1);  // used by no constraint
    b->ConAdd(0, 1, -1, 1);
    b->ConAdd(1, 2, -1, 1);
    b->DeActivate();  // inactive: nothing
    EXPECT_EQ(TConstraint::CountActive(), 0);
    b->Activate();
    b->Activate();
    EXPECT_EQ(b->conList.size(), 2u);
    EXPECT_EQ(b->ConGet(0)->refCounter, 1);
    EXPECT_EQ(TMass::CountActive(), 3);
    EXPECT_EQ(b->MassIsActive(3), 0);
    b->ConAdd(2, 3, -1, 1);
    EXPECT_EQ(b->MassIsActive(3), 0) << "not until activated again";
    b->DeActivate();
    EXPECT_EQ(TMass::CountActive(), 0);
    EXPECT_TRUE(b->conList.empty());
}

TEST_F(AdvBody, CopyMakesNewMembersSharesImagesAndRenewsGroups) {
    TAdvBodyPtr b = TAdvBody::Create();
    b->SetName("wheel");
    const int groups[] = {-7, -7, -9, 3, 0};
    for (int i = 0; i < 5; ++i) b->MassAdd(10.0f * i, 5, 1 + i, 2, 0.25f, groups[i]);
    b->MassRemove(4);
    b->MassFreeze(3);
    b->MassSetVelocity(1, 2, 3);
    b->ConAdd(0, 1, 7, 0.5f);
    b->ConAdd(1, 2, -1, 0.25f);
    b->ConRemove(0);
    b->ConSetName(1, "spoke");
    b->ImageAdd(SmallImage());
    b->RigAdd(0, 2, 1, 12);
    b->RigSetColor(0, 128, 64, 300);
    b->RigSetScale(0, 2, 3);
    b->RigSetAlpha(0, 0.5f);
    b->RigSetBlend(0, BLEND_ALPHA);
    b->Activate();

    TAdvBodyPtr c = b->Copy(0);
    EXPECT_NE(c->aIndex, b->aIndex);
    EXPECT_EQ(c->GetName(), "wheel");
    EXPECT_EQ(c->mIndex, 5);
    EXPECT_EQ(c->cIndex, 2);
    EXPECT_EQ(c->iIndex, 1);
    EXPECT_EQ(c->rIndex, 1);
    EXPECT_EQ(c->MassExists(4), 0);
    EXPECT_EQ(c->ConExists(0), 0);
    EXPECT_TRUE(c->conList.empty()) << "not active";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(c->MassGet(i), b->MassGet(i));
        EXPECT_EQ(c->MassGet(i)->index, i);
        EXPECT_EQ(c->MassGet(i)->GetAdvBody(), c);
        EXPECT_EQ(c->MassIsActive(i), 0);
        EXPECT_EQ(c->MassGetX(i), b->MassGetX(i));
        EXPECT_EQ(c->MassGetMass(i), b->MassGetMass(i));
        EXPECT_EQ(c->MassGetVX(i), b->MassGetVX(i));
        EXPECT_EQ(c->MassIsFrozen(i), b->MassIsFrozen(i));
    }
    const int g0 = c->MassGetColGroup(0), g2 = c->MassGetColGroup(2);
    EXPECT_LT(g0, 0);
    EXPECT_NE(g0, -7);
    EXPECT_EQ(c->MassGetColGroup(1), g0) << "copies of group -7 share one fresh group";
    EXPECT_LT(g2, 0);
    EXPECT_NE(g2, g0);
    EXPECT_NE(g2, -9);
    EXPECT_EQ(c->MassGetColGroup(3), 3);
    EXPECT_EQ(b->MassGetColGroup(0), -7) << "the source keeps its groups";

    ASSERT_NE(c->ConGet(1), b->ConGet(1));
    EXPECT_EQ(c->ConGet(1)->GetMass1(), c->MassGet(1));
    EXPECT_EQ(c->ConGetName(1), "spoke");
    EXPECT_EQ(c->ConGetRestLength(1), 10);
    EXPECT_EQ(c->ConGetStiffness(1), 0.25f);
    EXPECT_EQ(c->ConGet(1)->GetAdvBody(), c);
    EXPECT_EQ(c->ImageGet(0), b->ImageGet(0)) << "images are shared";

    const TRigPtr r = c->RigGet(0);
    ASSERT_NE(r, b->RigGet(0));
    EXPECT_EQ(r->GetMass(), c->MassGet(2));
    EXPECT_EQ(r->GetConstraint(), c->ConGet(1));
    EXPECT_EQ(r->GetAngle(), 12);
    EXPECT_EQ(r->GetAdvBody(), c);
    int red, green, blue;
    r->GetColor(red, green, blue);
    EXPECT_EQ(red, 128);
    EXPECT_EQ(green, 64);
    EXPECT_EQ(blue, 255);
    EXPECT_EQ(r->GetAlpha(), 0.5f);
    EXPECT_EQ(r->GetBlend(), BLEND_ALPHA);
    EXPECT_EQ(r->scaleY, 3);

    TAdvBodyPtr active = b->Copy(1);
    EXPECT_EQ(active->conList.size(), 1u);
    EXPECT_EQ(active->MassIsActive(1), 1);
}

TEST_F(AdvBody, MembersFindTheirOwnerOnlyWhileItHoldsThem) {
    TAdvBodyPtr b = WithMasses(2);
    b->ConAdd(0, 1, -1, 1);
    b->ImageAdd(SmallImage());
    b->RigAdd(0, 0, 0, 0);
    const TMassPtr m = b->MassGet(1);
    const TConstraintPtr c = b->ConGet(0);
    const TRigPtr r = b->RigGet(0);
    EXPECT_EQ(m->GetAdvBody(), b);
    EXPECT_EQ(c->GetAdvBody(), b);
    EXPECT_EQ(r->GetAdvBody(), b);
    EXPECT_EQ(TMass::Create(0, 0, 1, 1, 0, 0)->GetAdvBody(), nullptr);
    b->Activate();

    // A new world: its registry hands index 0 out again, to another body.
    TPhysics::Create(2048, 1024, 0, 0, 1);
    EXPECT_EQ(TAdvBody::CountAll(), 0);
    TAdvBodyPtr fresh = WithMasses(2);
    fresh->ConAdd(0, 1, -1, 1);
    fresh->ImageAdd(SmallImage());
    fresh->RigAdd(0, 0, 0, 0);
    ASSERT_EQ(fresh->aIndex, b->aIndex);
    EXPECT_EQ(m->GetAdvBody(), nullptr);
    EXPECT_EQ(c->GetAdvBody(), nullptr);
    EXPECT_EQ(r->GetAdvBody(), nullptr);

    // The old body still works on its own members and leaves the new registry alone.
    b->Move(1, 0);
    b->Copy(1)->Free();
    b->Free();
    EXPECT_EQ(TAdvBody::CountAll(), 1);
    EXPECT_EQ(fresh->MassGet(0)->GetAdvBody(), fresh);
    EXPECT_EQ(TAdvBody::Create()->aIndex, 1);

    // No world at all.
    TPhysics::Free();
    TAdvBodyPtr orphan = WithMasses(2);
    orphan->ConAddAll(1);
    orphan->Copy(0)->Free();
    orphan->Free();
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

}  // namespace
}  // namespace sm::testing
