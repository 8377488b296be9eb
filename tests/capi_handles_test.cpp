// The C interface's guards, against libsprymesh_c alone: every function of the table
// refuses a NULL object and a handle of the wrong kind without touching either
// object; a constraint needs two masses; a call from a second thread is refused while
// one is inside; failed loads say why.
#include <gtest/gtest.h>
#include <sprymesh_c.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

class CapiTest : public ::testing::Test {
protected:
    void SetUp() override {
        sm_HostStart(SM_HOST_BACKEND_HEADLESS);
        sm_LibraryStart();
        sm_PhysicsCreate(800, 600, 0.1f, 0, 2);
    }
    void TearDown() override { sm_PhysicsFree(); }
};

std::string LastError() {
    return sm_LastError();
}

// One live handle of each kind, the arguments a probe passes where it wants the
// right kind.
struct Handles {
    sm_Mass* mass;
    sm_Mass* other;
    sm_Constraint* constraint;
    sm_Body* body;
    sm_AdvBody* advBody;
    sm_Rig* rig;
    sm_Zone* zone;
    sm_ColEvent* event;
    sm_Image* image;
};

template <class P>
constexpr bool kIsHandle =
    std::is_same_v<P, sm_Mass*> || std::is_same_v<P, sm_Constraint*> ||
    std::is_same_v<P, sm_Body*> || std::is_same_v<P, sm_AdvBody*> || std::is_same_v<P, sm_Rig*> ||
    std::is_same_v<P, sm_Zone*> || std::is_same_v<P, sm_ColEvent*> || std::is_same_v<P, sm_Image*>;

/// The right handle for a parameter of type P; NULL or 0 for the rest (buffers,
/// out-parameters, callbacks, numbers).
template <class P>
P Right(const Handles& h) {
    if constexpr (kIsHandle<P>)
        return std::get<P>(std::make_tuple(h.mass, h.constraint, h.body, h.advBody, h.rig, h.zone,
                                           h.event, h.image));
    else
        return P{};
}

/// A handle of another kind passed as a P: a zone for a mass, a mass for the rest.
template <class P>
P Wrong(const Handles& h) {
    if constexpr (!kIsHandle<P>)
        return P{};
    else if constexpr (std::is_same_v<P, sm_Mass*>)
        return reinterpret_cast<P>(h.zone);
    else
        return reinterpret_cast<P>(h.mass);
}

/// The handle parameters of a row, in order: (type code, name).
using Names = std::vector<std::pair<std::string, std::string>>;
std::pair<std::string, std::string> Param(const char* type, const char* name) {
    return {type, name};
}
Names HandleNames(Names all) {
    static const std::vector<std::string> codes = {"Mass", "Constraint", "Body",  "AdvBody", "Rig",
                                                   "Zone", "ColEvent",   "Image", "BodyRef"};
    Names out;
    for (auto& p : all)
        if (std::find(codes.begin(), codes.end(), p.first) != codes.end()) out.push_back(p);
    return out;
}

/// Calls fn once for each of its handle parameters with that one NULL (the object
/// of a per-object function) or of the wrong kind, the others right, and expects the
/// call refused: 0 or NULL, and a message naming the function and the argument.
template <class R, class... A, size_t... I>
void ProbeEach(const char* name, R (*fn)(A...), const Names& names, bool perObject,
               const Handles& h, std::index_sequence<I...>) {
    constexpr size_t count = sizeof...(A);
    constexpr bool handle[count + 1] = {kIsHandle<A>..., false};
    size_t seen = 0;
    for (size_t k = 0; k < count; ++k) {
        if (!handle[k]) continue;
        ASSERT_LT(seen, names.size()) << name << ": more handle parameters than the table lists";
        const std::string arg = names[seen].second;
        for (int nullCase = 0; nullCase < (perObject && seen == 0 ? 2 : 1); ++nullCase) {
            auto args = std::make_tuple((I == k ? (nullCase ? A{} : Wrong<A>(h)) : Right<A>(h))...);
            const R result = std::apply(fn, args);
            EXPECT_TRUE(result == R{}) << name << " with a bad '" << arg << "'";
            const std::string why = LastError();
            EXPECT_EQ(why.rfind(std::string(name) + ": ", 0), 0u) << why;
            if (nullCase)
                EXPECT_NE(why.find("null handle"), std::string::npos) << why;
            else
                EXPECT_NE(why.find("argument '" + arg + "' is a"), std::string::npos) << why;
        }
        ++seen;
    }
    EXPECT_EQ(seen, names.size()) << name << ": the table lists other handle parameters";
}

template <class R, class... A>
void Probe(const char* name, R (*fn)(A...), Names all, bool perObject, const Handles& h) {
    ProbeEach(name, fn, HandleNames(std::move(all)), perObject, h, std::index_sequence_for<A...>{});
}

std::string SelfName(const std::string& word) {
    if (word == "AdvBody") return "body";
    if (word == "ColEvent") return "event";
    std::string s = word;
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

TEST_F(CapiTest, EveryFunctionRefusesANullObjectAndAHandleOfTheWrongKind) {
    const float square[] = {0, 500, 800, 500, 800, 600, 0, 600};
    const unsigned char pixel[4] = {255, 0, 0, 255};
    Handles h{};
    h.mass = sm_MassCreate(100, 100, 2, 5, 0.5f, 1);
    h.other = sm_MassCreate(140, 100, 1, 5, 0.5f, 1);
    h.constraint = sm_ConstraintCreate(h.mass, h.other, -1, 1);
    h.body = sm_BodyCreate();
    sm_ConstraintAssign(h.constraint, h.body);
    h.advBody = sm_AdvBodyCreate();
    sm_AdvBodyMassAdd(h.advBody, 300, 100, 1, 4, 0.5f, 3);
    h.image = sm_ImageCreate(1, 1, pixel);
    h.rig = sm_RigCreate(h.image, h.mass, h.constraint, 0);
    h.zone = sm_ZoneCreate(square, 8, SM_ZONE_FILL, 0.25f, 2, 3);
    h.event = sm_ColEventCreate(h.mass, nullptr, 1, 2, 3);
    sm_MassSetName(h.mass, "kept");
    ASSERT_TRUE(h.mass && h.constraint && h.rig && h.zone && h.event && h.image);

    int probed = 0;
#define PN(t, n) Param(#t, #n)
#define SM_S(W, Op, R, N, P)                                              \
    Probe("sm_" #W #Op, &sm_##W##Op, Names{SM_LIST(PN, N, P)}, false, h); \
    ++probed;
#define SM_O_AS(W, CName, Op, R, N, P)                        \
    {                                                         \
        Names all{SM_LIST(PN, N, P)};                         \
        all.insert(all.begin(), {#W, SelfName(#W)});          \
        Probe("sm_" #W #CName, &sm_##W##CName, all, true, h); \
        ++probed;                                             \
    }
#define SM_O(W, Op, R, N, P) SM_O_AS(W, Op, Op, R, N, P)
#define SM_NEW(W)
#include "sprymesh/procedural_table.h"
#undef SM_S
#undef SM_O
#undef SM_O_AS
#undef SM_NEW
#undef PN
    EXPECT_GT(probed, 300);

    // Nothing was touched: the mass given for every other kind, the zone for masses.
    char name[8] = "";
    EXPECT_EQ(sm_MassGetX(h.mass), 100);
    EXPECT_EQ(sm_MassGetMass(h.mass), 2);
    EXPECT_EQ(sm_MassGetFriction(h.mass), 0.5f);
    EXPECT_EQ(sm_MassIsActive(h.mass), 1);
    EXPECT_EQ(sm_MassGetName(h.mass, name, sizeof name), 4u);
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(sm_ZoneGetFriction(h.zone), 0.25f);
    EXPECT_EQ(sm_ZoneVertCount(h.zone), 4);
    EXPECT_EQ(sm_ZoneGetStyle(h.zone), SM_ZONE_FILL);
    EXPECT_EQ(sm_ConstraintIsActive(h.constraint), 1);
    EXPECT_EQ(sm_AdvBodyCountAll(), 1);

    // Beside the table: the same rule, and an advanced body is a body.
    EXPECT_EQ(sm_ImageGetWidth(reinterpret_cast<sm_Image*>(h.zone)), 0);
    EXPECT_NE(LastError().find("'image' is a zone handle, not an image handle"), std::string::npos)
        << LastError();
    EXPECT_EQ(sm_ZoneGetQuadTree(reinterpret_cast<sm_Zone*>(h.mass)), nullptr);
    EXPECT_EQ(sm_AdvBodySaveMemory(reinterpret_cast<sm_AdvBody*>(h.mass), nullptr, nullptr), 0);
    EXPECT_EQ(sm_ZoneRetain(reinterpret_cast<sm_Zone*>(h.mass)), nullptr);
    sm_ZoneRelease(reinterpret_cast<sm_Zone*>(h.mass));  // refused: the handle stays
    EXPECT_NE(LastError().find("not a zone handle"), std::string::npos) << LastError();
    EXPECT_EQ(sm_MassGetX(h.mass), 100);
    sm_Body* asBody = reinterpret_cast<sm_Body*>(h.advBody);
    EXPECT_EQ(sm_BodySetName(asBody, "adv"), 0);
    EXPECT_EQ(LastError(), "");

    sm_ColEventRelease(h.event);
    sm_ZoneRelease(h.zone);
    sm_RigRelease(h.rig);
    sm_ImageRelease(h.image);
    sm_AdvBodyFree(h.advBody);
    sm_AdvBodyRelease(h.advBody);
    sm_BodyClear(h.body);
    sm_BodyRelease(h.body);
    sm_ConstraintRelease(h.constraint);
    sm_MassRelease(h.other);
    sm_MassRelease(h.mass);
}

TEST_F(CapiTest, AConstraintNeedsTwoMasses) {
    sm_Mass* a = sm_MassCreate(1, 2, 1, 1, 0, 1);
    sm_Body* body = sm_BodyCreate();
    for (auto [m1, m2] :
         {std::pair{(sm_Mass*)nullptr, (sm_Mass*)nullptr}, {a, nullptr}, {nullptr, a}}) {
        EXPECT_EQ(sm_ConstraintCreate(m1, m2, 10, 1), nullptr);
        EXPECT_EQ(LastError(), "sm_ConstraintCreate: a constraint needs two masses (m1 and m2)");
    }
    EXPECT_EQ(sm_ConstraintAssign(nullptr, body), 0);
    EXPECT_EQ(sm_MassCountActive(), 0);
    sm_BodyRelease(body);
    sm_MassRelease(a);
}

struct Held {
    std::atomic<int> stage{0};
    int insideActive = -1;
};
int HoldInside(sm_Mass* mass, void* user) {
    auto* held = static_cast<Held*>(user);
    if (held->stage == 0) {
        held->insideActive = sm_MassIsActive(mass);  // a callback calls back in: allowed
        held->stage = 1;
        while (held->stage != 2) std::this_thread::yield();
    }
    return 0;
}

TEST_F(CapiTest, ACallFromASecondThreadIsRefusedWhileOneIsInside) {
    sm_Mass* a = sm_MassCreate(100, 100, 1, 5, 0, 1);
    sm_Mass* b = sm_MassCreate(140, 100, 1, 5, 0, 1);
    sm_Constraint* c = sm_ConstraintCreate(a, b, -1, 1);
    sm_Body* body = sm_BodyCreate();
    sm_ConstraintAssign(c, body);

    Held held;
    std::thread inside([&] { sm_MassApplyToActive(HoldInside, &held); });
    while (held.stage != 1) std::this_thread::yield();
    EXPECT_EQ(sm_MassGetX(a), 0);
    EXPECT_EQ(LastError(), "sm_MassGetX: called from two threads at once");
    EXPECT_EQ(sm_MassCreate(1, 1, 1, 1, 0, 1), nullptr);
    EXPECT_EQ(sm_PhysicsUpdate(), 0);
    EXPECT_EQ(LastError(), "sm_PhysicsUpdate: called from two threads at once");
    sm_MassRelease(a);  // refused too: a stays
    EXPECT_EQ(LastError(), "sm_MassRelease: called from two threads at once");
    held.stage = 2;
    inside.join();
    EXPECT_EQ(held.insideActive, 1);

    EXPECT_EQ(sm_MassGetX(a), 100);
    EXPECT_EQ(LastError(), "");

    // The batched step's own threads are no second caller.
    EXPECT_EQ(sm_PhysicsSetSolver(SM_SOLVER_BATCHED), 0);
    EXPECT_EQ(sm_PhysicsSetThreads(2), 0);
    for (int step = 0; step < 5; ++step) EXPECT_EQ(sm_PhysicsUpdate(), 0);
    EXPECT_EQ(LastError(), "");
    EXPECT_GT(sm_MassGetY(a), 100);

    sm_BodyClear(body);
    sm_BodyRelease(body);
    sm_ConstraintRelease(c);
    sm_MassRelease(a);
    sm_MassRelease(b);
}

// The case that corrupted memory: two threads each making worlds, masses and
// constraints and stepping with a ray cast. Calls are refused, never interleaved.
TEST_F(CapiTest, TwoThreadsUsingTheLibraryAtOnceCorruptNothing) {
    std::atomic<int> refused{0};
    auto run = [&refused] {
        for (int round = 0; round < 40; ++round) {
            sm_PhysicsCreate(400, 400, 0.1f, 0, 2);
            sm_Mass* a = sm_MassCreate(100, 100, 1, 5, 0, 1);
            sm_Mass* b = sm_MassCreate(130, 100, 1, 5, 0, 1);
            sm_Constraint* c = sm_ConstraintCreate(a, b, -1, 1);
            sm_Body* body = sm_BodyCreate();
            sm_ConstraintAssign(c, body);
            for (int step = 0; step < 5; ++step) {
                sm_PhysicsUpdate();
                sm_PhysicsRayCast(0, 100, 400, 100, 0, 0, nullptr);
                const std::string why = sm_LastError();
                if (!why.empty()) {
                    EXPECT_NE(why.find("called from two threads at once"), std::string::npos)
                        << why;
                    ++refused;
                }
            }
            sm_BodyClear(body);
            sm_BodyRelease(body);
            sm_ConstraintRelease(c);
            sm_MassRelease(a);
            sm_MassRelease(b);
        }
    };
    std::thread first(run), second(run);
    first.join();
    second.join();
    std::printf("%d calls refused\n", refused.load());
}

std::string TempPath(const char* name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(CapiTest, AFailedLoadSaysWhy) {
    sm_AdvBody* body = sm_AdvBodyCreate();
    sm_AdvBodyMassAdd(body, 0, 0, 1, 1, 0, 1);
    sm_AdvBodyMassAdd(body, 10, 0, 1, 1, 0, 1);
    sm_AdvBodyConAdd(body, 0, 1, -1, 1);
    void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(sm_AdvBodySaveMemory(body, &data, &size), 0);
    const std::string bodyBytes(static_cast<const char*>(data), size);
    sm_BufferRelease(data);
    const float square[] = {0, 0, 10, 0, 10, 10};
    sm_Zone* zone = sm_ZoneCreate(square, 6, SM_ZONE_FILL, 0, 1, 1);
    ASSERT_EQ(sm_ZoneSaveMemory(zone, &data, &size), 0);
    const std::string zoneBytes(static_cast<const char*>(data), size);
    sm_BufferRelease(data);

    const std::string missing = ::testing::TempDir() + "no-such-file.smb";
    const std::string text = TempPath("text.smb", "hello, world\n");
    const std::string shortBody = TempPath("short.smb", bodyBytes.substr(0, 30));
    const std::string shortZone = TempPath("short.smz", zoneBytes.substr(0, 30));
    char reason[64];
    struct Case {
        std::string path;
        bool zone;
    };
    for (const Case& c : {Case{missing, false}, Case{text, false}, Case{shortBody, false},
                          Case{missing, true}, Case{text, true}, Case{shortZone, true}}) {
        const bool loaded = c.zone ? sm_ZoneLoad(c.path.c_str(), 0) != nullptr
                                   : sm_AdvBodyLoad(c.path.c_str(), 1) != nullptr;
        EXPECT_FALSE(loaded) << c.path;
        const std::string why = LastError();
        // The loader's own words, then the file.
        if (c.zone)
            sm_ZoneLastLoadError(reason, sizeof reason);
        else
            sm_AdvBodyLastLoadError(reason, sizeof reason);
        ASSERT_NE(reason[0], 0) << c.path;
        const std::string said = c.path == missing ? "no such file" : reason;
        EXPECT_EQ(why, std::string(c.zone ? "sm_ZoneLoad: " : "sm_AdvBodyLoad: ") + said + " ('" +
                           c.path + "')");
    }
    // From memory too.
    EXPECT_EQ(sm_AdvBodyLoadMemory(bodyBytes.data(), 30, 1), nullptr);
    EXPECT_NE(LastError().find("sm_AdvBodyLoadMemory: cut short at byte"), std::string::npos)
        << LastError();
    EXPECT_EQ(sm_ZoneLoadMemory("ZONX\0\0\0\0", 8, 0), nullptr);
    EXPECT_EQ(LastError(), "sm_ZoneLoadMemory: not a zone file");

    // The message stays as it is until the next call.
    const char* kept = sm_LastError();
    const std::string copy = kept;
    EXPECT_EQ(std::string(sm_LastError()), copy);
    EXPECT_EQ(kept, sm_LastError());

    sm_ZoneRelease(zone);
    sm_AdvBodyFree(body);
    sm_AdvBodyRelease(body);
}

}  // namespace
