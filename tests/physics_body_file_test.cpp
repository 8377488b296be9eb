// Body files: the layout, round trips through paths and streams, older versions,
// safe saving, and malformed files.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "file_bytes.h"
#include "physics_fixture.h"
#include "temp_folder.h"

namespace sm::testing {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Image TestImage(int seed) {
    Pixmap px{3, 2, {}};
    for (int k = 0; k < 3 * 2 * 4; ++k) px.rgba.push_back(static_cast<uint8_t>(k * 10 + seed));
    return GfxCreateImage(px, 0);
}

TAdvBodyPtr LoadBytes(const std::vector<uint8_t>& bytes, int activate = 0) {
    return TAdvBody::Load(StreamSource(std::make_shared<MemoryStream>(bytes)), activate);
}

class BodyFile : public WithFolder<WorldTest> {
protected:
    static std::vector<uint8_t> Saved(TAdvBody& b, int inside = 1) {
        auto mem = std::make_shared<MemoryStream>();
        EXPECT_EQ(b.Save(StreamSource(mem), 0, inside), 0);
        return mem->Bytes();
    }

    /// Every kind of member and field away from its default, with holes.
    static TAdvBodyPtr Elaborate() {
        TAdvBodyPtr b = TAdvBody::Create();
        b->SetName("jelly");
        const int groups[] = {-4, 0, -4, -9, 3};
        for (int i = 0; i < 5; ++i)
            b->MassAdd(10.0f * i, 2.5f * i, 1 + i, 2 + i, 0.1f * i, groups[i]);
        b->MassSetName(2, "eye");
        b->MassSetVelocity(2, 1.5f, -2);
        b->MassSetVelocity(3, 7, 7);
        b->MassFreeze(3);
        b->ConAdd(0, 2, -1, 0.5f);
        b->ConAdd(2, 3, 40, 0.25f);
        b->ConAdd(3, 4, -1, 1);
        b->ConSetName(1, "spoke");
        b->MassRemove(1);
        b->ConRemove(0);
        GfxSetMaskColor(1, 2, 3);
        b->ImageAdd(TestImage(0));
        b->ImageAdd(TestImage(1));
        GfxSetImageHandle(b->ImageGet(1), 1.5f, -2);
        b->ImageRemove(0);
        b->ImageAdd(TestImage(2));
        b->RigAdd(1, 2, 1, 15);
        b->RigAdd(2, 4, -1, -30);
        b->RigSetColor(0, 128, 64, 300);
        b->RigSetScale(0, 2, 0.5f);
        b->RigSetAlpha(0, 0.25f);
        b->RigSetBlend(0, BLEND_SHADE);
        b->RigSetName(1, "hat");
        b->RigRemove(0);
        b->RigAdd(1, 2, 1, 15);
        b->RigSetColor(2, 128, 64, 300);
        b->RigSetScale(2, 2, 0.5f);
        b->RigSetAlpha(2, 0.25f);
        b->RigSetBlend(2, BLEND_SHADE);
        return b;
    }

    static void ExpectSame(TAdvBody& a, TAdvBody& b) {
        EXPECT_EQ(a.GetName(), b.GetName());
        ASSERT_EQ(a.mIndex, b.mIndex);
        ASSERT_EQ(a.cIndex, b.cIndex);
        ASSERT_EQ(a.iIndex, b.iIndex);
        ASSERT_EQ(a.rIndex, b.rIndex);
        for (int i = 0; i < a.mIndex; ++i) {
            SCOPED_TRACE("mass " + std::to_string(i));
            ASSERT_EQ(a.MassExists(i), b.MassExists(i));
            EXPECT_EQ(a.MassGetName(i), b.MassGetName(i));
            EXPECT_EQ(a.MassGetX(i), b.MassGetX(i));
            EXPECT_EQ(a.MassGetY(i), b.MassGetY(i));
            EXPECT_EQ(a.MassGetMass(i), b.MassGetMass(i));
            EXPECT_EQ(a.MassGetRadius(i), b.MassGetRadius(i));
            EXPECT_EQ(a.MassGetFriction(i), b.MassGetFriction(i));
            EXPECT_EQ(a.MassIsFrozen(i), b.MassIsFrozen(i));
            EXPECT_EQ(a.MassGetVX(i), b.MassGetVX(i));
            EXPECT_EQ(a.MassGetVY(i), b.MassGetVY(i));
            if (a.MassGetColGroup(i) >= 0) {
                EXPECT_EQ(a.MassGetColGroup(i), b.MassGetColGroup(i));
            }
            if (b.MassExists(i)) {
                EXPECT_EQ(b.MassGet(i)->GetAdvBody().get(), &b);
            }
        }
        for (int i = 0; i < a.cIndex; ++i) {
            SCOPED_TRACE("constraint " + std::to_string(i));
            ASSERT_EQ(a.ConExists(i), b.ConExists(i));
            EXPECT_EQ(a.ConGetName(i), b.ConGetName(i));
            EXPECT_EQ(a.ConGetMass1(i), b.ConGetMass1(i));
            EXPECT_EQ(a.ConGetMass2(i), b.ConGetMass2(i));
            EXPECT_EQ(a.ConGetRestLength(i), b.ConGetRestLength(i));
            EXPECT_EQ(a.ConGetStiffness(i), b.ConGetStiffness(i));
        }
        for (int i = 0; i < a.iIndex; ++i) {
            SCOPED_TRACE("image " + std::to_string(i));
            ASSERT_EQ(a.ImageExists(i), b.ImageExists(i));
            if (!a.ImageExists(i)) continue;
            const Image x = a.ImageGet(i), y = b.ImageGet(i);
            EXPECT_EQ(x->frames[0].rgba, y->frames[0].rgba);
            EXPECT_EQ(x->flags, y->flags);
            EXPECT_EQ(x->handleX, y->handleX);
            EXPECT_EQ(x->handleY, y->handleY);
            EXPECT_EQ(x->maskB, y->maskB);
        }
        for (int i = 0; i < a.rIndex; ++i) {
            SCOPED_TRACE("rig " + std::to_string(i));
            ASSERT_EQ(a.RigExists(i), b.RigExists(i));
            if (!a.RigExists(i)) continue;
            EXPECT_EQ(a.RigGetName(i), b.RigGetName(i));
            EXPECT_EQ(a.RigGetImage(i), b.RigGetImage(i));
            EXPECT_EQ(a.RigGetMass(i), b.RigGetMass(i));
            EXPECT_EQ(a.RigGetConstraint(i), b.RigGetConstraint(i));
            EXPECT_EQ(a.RigGetAngle(i), b.RigGetAngle(i));
            EXPECT_EQ(a.RigGetAlpha(i), b.RigGetAlpha(i));
            EXPECT_EQ(a.RigGetBlend(i), b.RigGetBlend(i));
            int r1, g1, b1, r2, g2, b2;
            float sx1, sy1, sx2, sy2;
            a.RigGetColor(i, r1, g1, b1);
            b.RigGetColor(i, r2, g2, b2);
            a.RigGetScale(i, sx1, sy1);
            b.RigGetScale(i, sx2, sy2);
            EXPECT_EQ(std::tie(r1, g1, b1, sx1, sy1), std::tie(r2, g2, b2, sx2, sy2));
        }
    }
};

TEST_F(BodyFile, EmptyBodyBytes) {
    TAdvBodyPtr b = TAdvBody::Create();
    const std::vector<uint8_t> want = Bytes()
                                          .Text("B112")
                                          .Line("Body")
                                          .Int(0)
                                          .Int(-1)
                                          .Int(0)
                                          .Int(-1)
                                          .Byte(1)
                                          .Int(0)
                                          .Int(-1)
                                          .Int(0)
                                          .Int(-1)
                                          .Done();
    EXPECT_EQ(Saved(*b), want);
    EXPECT_EQ(want.size(), 4u + 6 + 4 * 8 + 1);
}

TEST_F(BodyFile, RoundTripKeepsEverySlotAndSetting) {
    TAdvBodyPtr b = Elaborate();
    const std::vector<uint8_t> bytes = Saved(*b);
    TAdvBodyPtr back = LoadBytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->MassMaxIndex(), 4);
    EXPECT_EQ(back->MassExists(1), 0);
    EXPECT_TRUE(back->conList.empty()) << "inactive unless asked";
    ExpectSame(*b, *back);
    EXPECT_EQ(back->MassIsFrozen(3), 1);
    EXPECT_EQ(back->MassGetVelocity(3), 0) << "frozen masses load at rest";
    // Groups -4, -4, -9, 3 come back as g, g, h, 3.
    const int g = back->MassGetColGroup(0), h = back->MassGetColGroup(3);
    EXPECT_LT(g, 0);
    EXPECT_NE(g, -4);
    EXPECT_EQ(back->MassGetColGroup(2), g);
    EXPECT_LT(h, 0);
    EXPECT_NE(h, g);
    EXPECT_EQ(back->MassGetColGroup(4), 3);
    int r, gr, bl;
    back->RigGetColor(2, r, gr, bl);
    EXPECT_EQ(std::tie(r, gr, bl), std::make_tuple(128, 64, 255));

    // Activated on request; a caller's stream is left just after the body.
    std::vector<uint8_t> withTail = bytes;
    withTail.insert(withTail.end(), {'t', 'a', 'i', 'l'});
    auto mem = std::make_shared<MemoryStream>(withTail);
    TAdvBodyPtr active = TAdvBody::Load(StreamSource(mem), 1);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->conList.size(), 2u);
    EXPECT_EQ(mem->Pos(), static_cast<long>(bytes.size()));
}

TEST_F(BodyFile, PathsImagesBesideAndBackups) {
    TAdvBodyPtr b = Elaborate();
    ASSERT_EQ(b->Save(At("wheel"), 0, 0), 0);
    EXPECT_EQ(FileKind(At("wheel.smb")), FILE_FILE);
    EXPECT_EQ(FileKind(At("wheel")), FILE_NONE);
    EXPECT_EQ(FileKind(At("wheel_img1.png")), FILE_FILE);
    EXPECT_EQ(FileKind(At("wheel_img2.png")), FILE_FILE);
    EXPECT_EQ(FileKind(At("wheel_img0.png")), FILE_NONE) << "an empty slot";
    TAdvBodyPtr back = TAdvBody::Load(At("wheel.smb"), 0);
    ASSERT_NE(back, nullptr);
    ExpectSame(*b, *back);
    // From a stream the images beside a file have no name to be found by.
    auto mem = std::make_shared<MemoryStream>(ReadAll(At("wheel.smb")));
    TAdvBodyPtr blind = TAdvBody::Load(StreamSource(mem), 0);
    ASSERT_NE(blind, nullptr);
    EXPECT_EQ(blind->ImageExists(1), 0);
    EXPECT_EQ(blind->RigGet(1)->GetImage(), nullptr);

    ASSERT_EQ(b->Save(At("wheel.dat"), 0, 1), 0);
    EXPECT_EQ(FileKind(At("wheel.dat")), FILE_FILE);
    EXPECT_EQ(FileKind(At("wheel.dat.smb")), FILE_NONE);

    // The backup is of the file that is replaced: the final name's.
    const std::vector<uint8_t> first = ReadAll(At("wheel.smb"));
    b->SetName("renamed");
    ASSERT_EQ(b->Save(At("wheel"), 1, 1), 0);
    EXPECT_EQ(ReadAll(At("wheel.smb.bak")), first);
    EXPECT_EQ(TAdvBody::Load(At("wheel.smb"), 0)->GetName(), "renamed");

    EXPECT_EQ(b->Save(StreamSource(""), 0, 0), -1);
    EXPECT_EQ(b->Save(StreamSource(dir), 0, 0), -1) << "a folder";
    EXPECT_EQ(b->Save(At("no/such/folder/x.smb"), 0, 0), -1);
    EXPECT_EQ(TAdvBody::Load(At("missing.smb"), 0), nullptr);
    EXPECT_EQ(TAdvBody::Load(StreamSource(dir), 0), nullptr);
}

TEST_F(BodyFile, AFailedSaveKeepsTheOldFile) {
    TAdvBodyPtr b = Elaborate();
    ASSERT_EQ(b->Save(At("jelly.smb"), 0, 1), 0);
    const std::vector<uint8_t> old = ReadAll(At("jelly.smb"));
    ASSERT_GT(old.size(), 200u);

    // Files may not grow beyond 100 bytes: the new one cannot be completed.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int inside = b->Save(At("jelly.smb"), 0, 1);
    const int beside = b->Save(At("jelly.smb"), 0, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(inside, -1);
    EXPECT_EQ(beside, -1);
    EXPECT_EQ(ReadAll(At("jelly.smb")), old);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "jelly.smb") << "nothing left beside it";

    struct Refusing : Stream {
        size_t Read(void*, size_t) override { return 0; }
        size_t Write(const void*, size_t) override { return 0; }
        bool Eof() const override { return true; }
        long Pos() const override { return 0; }
    };
    EXPECT_EQ(b->Save(StreamSource(std::make_shared<Refusing>()), 0, 1), -1);
}

TEST_F(BodyFile, SavingFollowsLinksKeepsPermissionsAndRefusesWhatIsNoFile) {
    TAdvBodyPtr b = Elaborate();
    ASSERT_EQ(b->Save(At("real.smb"), 0, 1), 0);
    ASSERT_EQ(chmod(At("real.smb").c_str(), 0600), 0);
    fs::create_symlink(At("real.smb"), At("link.smb"));
    b->SetName("through the link");
    ASSERT_EQ(b->Save(At("link.smb"), 1, 0), 0);
    EXPECT_TRUE(fs::is_symlink(At("link.smb"))) << "the link stays a link";
    EXPECT_EQ(TAdvBody::Load(At("real.smb"), 0)->GetName(), "through the link");
    EXPECT_EQ(fs::status(At("real.smb")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FileKind(At("link_img1.png")), FILE_FILE) << "pictures named as loading finds them";

    ASSERT_EQ(mkfifo(At("pipe.smb").c_str(), 0600), 0);
    fs::create_symlink(At("pipe.smb"), At("to_pipe.smb"));
    ASSERT_EQ(mkfifo(At("fifo_img1.png").c_str(), 0600), 0);
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(b->Save(At("pipe.smb"), 0, 1), -1);
    EXPECT_EQ(b->Save(At("to_pipe.smb"), 1, 1), -1);
    EXPECT_EQ(b->Save(At("fifo.smb"), 0, 0), -1) << "a picture's name that is no file";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before)
        << "nothing written beside them";
    EXPECT_TRUE(fs::is_fifo(At("pipe.smb")));
}

// A save writes a temporary file of its own beside each target and renames only
// that: what a user keeps under the names "<target>.tmp" is left as it is.
TEST_F(BodyFile, ASaveTouchesNoFileItDidNotMake) {
    TAdvBodyPtr b = Elaborate();
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto put = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& at)> make;
    } cases[] = {
        {"a file", [&](const std::string& at) { put(at, "mine"); }},
        {"a link to a file",
         [&](const std::string& at) {
             put(At("kept"), "mine");
             fs::create_symlink(At("kept"), at);
         }},
        {"a folder", [](const std::string& at) { fs::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        for (int round = 0; round < 2; ++round) {  // new names, then replacing old ones
            const std::vector<std::string> theirs = {At("a.smb.tmp"), At("a_img1.png.tmp")};
            if (round == 0) {
                for (const std::string& at : theirs) c.make(at);
            }
            std::vector<std::string> before = names();
            EXPECT_EQ(b->Save(At("a.smb"), 1, 0), 0);
            for (const std::string& at : theirs) {
                const fs::file_status st = fs::symlink_status(at);
                if (fs::is_directory(st)) continue;
                EXPECT_EQ(fs::is_symlink(st), std::string(c.what) == "a link to a file");
                std::ifstream in(at);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine") << at;
            }
            for (const char* made : {"a.smb", "a_img1.png", "a_img2.png"}) before.push_back(made);
            if (round == 1) before.push_back("a.smb.bak");
            std::sort(before.begin(), before.end());
            before.erase(std::unique(before.begin(), before.end()), before.end());
            EXPECT_EQ(names(), before) << "nothing else made or left";
            TAdvBodyPtr back = TAdvBody::Load(At("a.smb"), 0);
            ASSERT_NE(back, nullptr);
            ExpectSame(*b, *back);
            back->Free();
        }
    }
}

TEST_F(BodyFile, OlderVersions) {
    // Two masses, one constraint, one separate image that is not there, one rig.
    auto file = [](const std::string& header, bool flag, bool rigFields) {
        Bytes f;
        f.Text(header).Line("old").Int(2).Mass(0, 0).Mass(1, 10).Int(-1);
        f.Int(1).Int(0).Int(0).Int(1).Float(10).Float(1).Line("c").Int(-1);
        if (flag) f.Byte(0);
        f.Int(1).Int(0).Byte(0).Byte(0).Byte(0).Byte(1).Float(0).Float(0).Int(-1);
        f.Int(1).Int(0).Int(0).Int(1).Int(0).Float(20);
        if (rigFields) f.Float(3).Float(4).Byte(255).Byte(0).Byte(0).Float(0.5f).Byte(2);
        return f.Line("rig").Int(-1).Done();
    };
    struct Case {
        const char* header;
        bool flag, rigFields;
    } cases[] = {{"BODY", false, false}, {"B103", false, false}, {"B109", false, false},
                 {"B110", false, true},  {"B111", true, true},   {"B112", true, true},
                 {"Bxyz", false, false}, {"B113", true, true},   {"B114", true, true},
                 {"B999", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        TAdvBodyPtr b = LoadBytes(file(c.header, c.flag, c.rigFields));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetName(), "old");
        EXPECT_EQ(b->ConGetMass2(0), 1);
        EXPECT_EQ(b->RigGetName(0), "rig");
        EXPECT_EQ(b->RigGetAngle(0), 20);
        EXPECT_EQ(b->RigGetConstraint(0), 0);
        EXPECT_EQ(b->ImageExists(0), 0);
        EXPECT_EQ(b->RigGetAlpha(0), c.rigFields ? 0.5f : 1.0f);
        EXPECT_EQ(b->RigGetBlend(0), c.rigFields ? 2 : BLEND_MASK);
    }
    for (const char* header : {"XODY", "body", "ZONE", "\0B12"}) {
        EXPECT_EQ(LoadBytes(file(std::string(header, 4), false, false)), nullptr) << header;
    }
    EXPECT_EQ(TAdvBody::CountAll(), static_cast<int>(std::size(cases)));
}

TEST_F(BodyFile, MalformedFilesGiveNullAndLeaveNothingBehind) {
    const std::vector<uint8_t> good = Saved(*Elaborate());
    const int bodies = TAdvBody::CountAll();
    const int groups = nextColGroup;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"mass slot beyond the count",
         Bytes().Text("B112").Line("x").Int(2).Mass(2, 0).Int(-1).Done()},
        {"negative mass slot", Bytes().Text("B112").Line("x").Int(2).Mass(-2, 0).Int(-1).Done()},
        {"a slot named twice",
         Bytes().Text("B112").Line("x").Int(2).Mass(0, 0).Mass(0, 1).Int(-1).Done()},
        {"negative count", Bytes().Text("B112").Line("x").Int(-5).Int(-1).Done()},
        {"a count no body has", Bytes().Text("B112").Line("x").Int(INT32_MAX).Int(-1).Done()},
        {"constraint on an empty mass slot", Bytes()
                                                 .Text("B112")
                                                 .Line("x")
                                                 .Int(3)
                                                 .Mass(0, 0)
                                                 .Mass(2, 5)
                                                 .Int(-1)
                                                 .Int(1)
                                                 .Int(0)
                                                 .Int(0)
                                                 .Int(1)
                                                 .Float(1)
                                                 .Float(1)
                                                 .Line("c")
                                                 .Int(-1)
                                                 .Done()},
        {"constraint beyond the mass count", Bytes()
                                                 .Text("B112")
                                                 .Line("x")
                                                 .Int(1)
                                                 .Mass(0, 0)
                                                 .Int(-1)
                                                 .Int(1)
                                                 .Int(0)
                                                 .Int(0)
                                                 .Int(7)
                                                 .Float(1)
                                                 .Float(1)
                                                 .Line("c")
                                                 .Int(-1)
                                                 .Done()},
        {"rig on an empty mass slot", Bytes()
                                          .Text("B112")
                                          .Line("x")
                                          .Int(2)
                                          .Mass(0, 0)
                                          .Int(-1)
                                          .Int(0)
                                          .Int(-1)
                                          .Byte(1)
                                          .Int(0)
                                          .Int(-1)
                                          .Int(1)
                                          .Int(0)
                                          .Int(-1)
                                          .Int(1)
                                          .Int(-1)
                                          .Float(0)
                                          .Float(1)
                                          .Float(1)
                                          .Byte(1)
                                          .Byte(1)
                                          .Byte(1)
                                          .Float(1)
                                          .Byte(1)
                                          .Line("r")
                                          .Int(-1)
                                          .Done()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadBytes(c.bytes, 1), nullptr);
    }
    // Cut short anywhere.
    for (size_t n = 0; n < good.size(); ++n) {
        ASSERT_EQ(
            LoadBytes(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), 1),
            nullptr)
            << n << " bytes";
    }
    EXPECT_EQ(TAdvBody::CountAll(), bodies) << "no half-built body stays registered";
    EXPECT_EQ(TMass::CountActive(), 0);
    EXPECT_EQ(nextColGroup, groups);
    ASSERT_NE(LoadBytes(good), nullptr);
}

/// What a load gives back of the gas besides the members ExpectSame compares.
void ExpectSameGas(TAdvBody& a, TAdvBody& b) {
    EXPECT_EQ(a.GetHull(), b.GetHull());
    EXPECT_EQ(a.GetPressure(), b.GetPressure());
    EXPECT_EQ(a.GetRestArea(), b.GetRestArea());
    for (int i = 0; i < a.cIndex && i < b.cIndex; ++i) {
        if (!a.ConExists(i) || !b.ConExists(i)) continue;
        EXPECT_EQ(a.ConGet(i)->GetDamping(), b.ConGet(i)->GetDamping()) << "constraint " << i;
        EXPECT_EQ(a.ConGet(i)->GetBreakStress(), b.ConGet(i)->GetBreakStress())
            << "constraint " << i;
    }
}

TEST_F(BodyFile, TheOutlineNamesOnlyMassesOfTheBodyAndFollowsThem) {
    TAdvBodyPtr b = TAdvBody::Create();
    for (int k = 0; k < 6; ++k)
        b->MassAdd(static_cast<float>(20 * CosDeg(60.0 * k)),
                   static_cast<float>(20 * SinDeg(60.0 * k)), 1, 2, 0, 5);
    b->SetPressure(0.5f);
    struct Case {
        const char* what;
        std::function<int(TAdvBody&)> op;
        int result;
        std::vector<int> hull;  // afterwards
    } cases[] = {
        {"taken",
         [](TAdvBody& t) {
             return t.SetHull({0, 1, 2, 3, 4, 5});
         },
         1,
         {0, 1, 2, 3, 4, 5}},
        {"a slot beyond the array",
         [](TAdvBody& t) {
             return t.SetHull({0, 1, 999});
         },
         -1,
         {0, 1, 2, 3, 4, 5}},
        {"a negative slot",
         [](TAdvBody& t) {
             return t.SetHull({-1, 2, 3});
         },
         -1,
         {0, 1, 2, 3, 4, 5}},
        {"removed: the slot leaves it",
         [](TAdvBody& t) { return t.MassRemove(1); },
         0,
         {0, 2, 3, 4, 5}},
        {"an emptied slot",
         [](TAdvBody& t) {
             return t.SetHull({0, 1, 2});
         },
         -1,
         {0, 2, 3, 4, 5}},
        {"packed: the slots follow",
         [](TAdvBody& t) { return t.MassCleanIndex(); },
         0,
         {0, 1, 2, 3, 4}},
        {"swapped: the slots follow",
         [](TAdvBody& t) { return t.MassSwapIndex(0, 3); },
         0,
         {3, 1, 2, 0, 4}},
        {"swapped with an empty slot",
         [](TAdvBody& t) {
             t.MassRemove(4);
             return t.MassSwapIndex(3, 4);
         },
         0,
         {4, 1, 2, 0}},
        {"packed as a whole", [](TAdvBody& t) { return t.CleanIndex(); }, 0, {3, 1, 2, 0}},
        {"two left: no outline",
         [](TAdvBody& t) {
             t.MassRemove(2);
             return t.MassRemove(1);
         },
         0,
         {}},
        {"fewer than three clears, whatever they name",
         [](TAdvBody& t) {
             t.SetHull({0, 1, 3});
             return t.SetHull({7, 8});
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(*b), c.result);
        EXPECT_EQ(b->GetHull(), c.hull);
        // Whatever the edits left is saved and loaded back as it is.
        TAdvBodyPtr back = LoadBytes(Saved(*b));
        ASSERT_NE(back, nullptr) << TAdvBody::LastLoadError();
        ExpectSame(*b, *back);
        ExpectSameGas(*b, *back);
        back->Free();
    }
    b->Free();
}

TEST_F(BodyFile, ABodyLoadWouldRefuseIsNeverWritten) {
    TMassPtr stranger = TMass::Create(0, 0, 1, 1, 0, 5);
    auto body = [] {
        TAdvBodyPtr b = TAdvBody::Create();
        for (int k = 0; k < 3; ++k) b->MassAdd(10.0f * k, 5.0f * (k % 2), 1, 2, 0, 5);
        b->ConAdd(0, 1, -1, 1);
        b->ImageAdd(TestImage(0));
        b->RigAdd(0, 0, 0, 0);
        b->SetHull({0, 1, 2});
        return b;
    };
    struct Case {
        const char* what;
        std::function<void(TAdvBody&)> spoil;
    } cases[] = {
        {"an outline set by hand through an empty slot",
         [](TAdvBody& b) {
             b.hull = {0, 1, 999};
         }},
        {"a constraint on a mass of no body", [&](TAdvBody& b) { b.ConGet(0)->m[1] = stranger; }},
        {"a rig at a mass of no body", [&](TAdvBody& b) { b.RigGet(0)->SetMass(stranger); }},
        {"a rig turned by a constraint of no body",
         [&](TAdvBody& b) {
             b.RigGet(0)->SetConstraint(TConstraint::Create(stranger, b.MassGet(2), 1, 1));
         }},
        {"pictures past what a file holds (one of the largest, in five slots)",
         [](TAdvBody& b) {
             const Image large =
                 GfxCreateImage(Pixmap{4096, 4096, std::vector<uint8_t>(4096 * 4096 * 4)}, 0);
             for (int k = 0; k < 5; ++k) b.ImageAdd(large);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAdvBodyPtr b = body();
        c.spoil(*b);
        auto mem = std::make_shared<MemoryStream>();
        EXPECT_EQ(b->Save(StreamSource(mem), 0, 1), -1);
        EXPECT_TRUE(mem->Bytes().empty());
        EXPECT_EQ(b->Save(At("spoilt"), 0, 0), -1);
        EXPECT_FALSE(fs::exists(At("spoilt.smb")));
        b->ConGet(0)->m[1] = b->MassGet(1);  // whole again for Free
        b->Free();
    }
}

TEST_F(BodyFile, ANameEndsAtItsFirstLineAndTheFileStillLoads) {
    TAdvBodyPtr b = TAdvBody::Create();
    b->SetName("two\nlines");
    b->MassAdd(0, 0, 1, 1, 0, 5);
    b->MassAdd(5, 0, 1, 1, 0, 5);
    b->MassSetName(0, std::string("nul\0after", 9));
    b->MassSetName(1, "cr\r\nlf");
    b->ConAdd(0, 1, -1, 1);
    b->ConSetName(0, "kept");
    TAdvBodyPtr back = LoadBytes(Saved(*b));
    ASSERT_NE(back, nullptr) << TAdvBody::LastLoadError();
    EXPECT_EQ(back->GetName(), "two");
    EXPECT_EQ(back->MassGetName(0), "nul");
    EXPECT_EQ(back->MassGetName(1), "cr");
    EXPECT_EQ(back->ConGetName(0), "kept");
    EXPECT_EQ(back->MassGetX(1), 5.0f);
    back->Free();
    b->Free();
}

TEST_F(BodyFile, EveryBodyTheOperationsMakeSavesAndLoadsBack) {
    // Random runs of the operations an editor or a program has on a body, out-of-range
    // and refused arguments included; every few operations the body must save, and
    // load back as it was.
    std::mt19937 rng(32);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* names[] = {"", "rim", "jelly"};
    const Image pictures[] = {TestImage(0), TestImage(1), TestImage(2)};
    using Op = std::function<void(TAdvBodyPtr&)>;
    auto slot = [&](int count) { return pick(-1, count); };
    const Op ops[] = {
        [&](TAdvBodyPtr& b) {
            b->MassAdd(pick(0, 200), pick(0, 200), 1 + pick(0, 3), 1 + pick(0, 4), 0.25f,
                       pick(0, 3) == 0 ? -1 : 5);
        },
        [&](TAdvBodyPtr& b) { b->MassRemove(slot(b->mIndex)); },
        [&](TAdvBodyPtr& b) { b->MassSwapIndex(slot(b->mIndex), slot(b->mIndex)); },
        [&](TAdvBodyPtr& b) { b->MassCleanIndex(); },
        [&](TAdvBodyPtr& b) { b->MassSetName(slot(b->mIndex), names[pick(0, 2)]); },
        [&](TAdvBodyPtr& b) { b->MassFreeze(slot(b->mIndex)); },
        [&](TAdvBodyPtr& b) { b->MassSetVelocity(slot(b->mIndex), 1.5f, -2); },
        [&](TAdvBodyPtr& b) {
            b->ConAdd(slot(b->mIndex), slot(b->mIndex), pick(0, 1) ? -1.0f : 30.0f, 0.5f);
        },
        [&](TAdvBodyPtr& b) {
            if (pick(0, 5) == 0) b->ConAddAll(1);
        },
        [&](TAdvBodyPtr& b) { b->ConRemove(slot(b->cIndex)); },
        [&](TAdvBodyPtr& b) { b->ConSwapIndex(slot(b->cIndex), slot(b->cIndex)); },
        [&](TAdvBodyPtr& b) { b->ConCleanIndex(); },
        [&](TAdvBodyPtr& b) {
            if (const TConstraintPtr c = b->ConGet(slot(b->cIndex))) {
                c->SetDamping(0.25f);
                c->SetBreakStress(pick(0, 1) ? 0.0f : 3.0f);
            }
        },
        [&](TAdvBodyPtr& b) { b->ImageAdd(pictures[pick(0, 2)]); },
        [&](TAdvBodyPtr& b) { b->ImageRemove(slot(b->iIndex)); },
        [&](TAdvBodyPtr& b) { b->ImageReplace(slot(b->iIndex), pictures[pick(0, 2)]); },
        [&](TAdvBodyPtr& b) { b->ImageSwapIndex(slot(b->iIndex), slot(b->iIndex)); },
        [&](TAdvBodyPtr& b) { b->ImageCleanIndex(); },
        [&](TAdvBodyPtr& b) {
            const int k = b->RigAdd(slot(b->iIndex), slot(b->mIndex), slot(b->cIndex), 15);
            b->RigSetScale(k, 2, 2);
            b->RigSetColor(k, 10, 300, -4);
        },
        [&](TAdvBodyPtr& b) { b->RigRemove(slot(b->rIndex)); },
        [&](TAdvBodyPtr& b) { b->RigSetMass(slot(b->rIndex), slot(b->mIndex)); },
        [&](TAdvBodyPtr& b) { b->RigSetConstraint(slot(b->rIndex), slot(b->cIndex)); },
        [&](TAdvBodyPtr& b) { b->RigSetImage(slot(b->rIndex), slot(b->iIndex)); },
        [&](TAdvBodyPtr& b) { b->RigSwapIndex(slot(b->rIndex), slot(b->rIndex)); },
        [&](TAdvBodyPtr& b) { b->RigCleanIndex(); },
        [&](TAdvBodyPtr& b) {
            std::vector<int> hull;
            for (int k = pick(0, 6); k > 0; --k) hull.push_back(slot(b->mIndex));
            b->SetHull(hull);
        },
        [&](TAdvBodyPtr& b) { b->SetPressure(pick(0, 1) * 0.5f); },
        [&](TAdvBodyPtr& b) { b->SetRestArea(pick(0, 500)); },
        [&](TAdvBodyPtr& b) { b->CleanIndex(); },
        [&](TAdvBodyPtr& b) {
            b->Rotate(30);
            b->Move(3, 4);
        },
        [&](TAdvBodyPtr& b) {
            TAdvBodyPtr copy = b->Copy(pick(0, 1));
            b->Free();
            b = copy;
        },
    };
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TAdvBodyPtr b = TAdvBody::Create();
        b->SetName(names[run % 3]);
        for (int k = 0; k < 4; ++k) ops[0](b);
        for (int step = 0; step < 40; ++step) {
            ops[pick(0, static_cast<int>(std::size(ops)) - 1)](b);
            if (step % 4 != 3) continue;
            const std::vector<uint8_t> bytes = Saved(*b);
            TAdvBodyPtr back = LoadBytes(bytes);
            ASSERT_NE(back, nullptr) << "after step " << step << ": " << TAdvBody::LastLoadError();
            ExpectSame(*b, *back);
            ExpectSameGas(*b, *back);
            back->Free();
            if (HasFailure()) return;
        }
        b->Free();
    }
}

}  // namespace
}  // namespace sm::testing
