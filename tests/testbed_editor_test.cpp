// The testbed's editor headless: every kind of edit undone and redone in turn, with
// the live zone and its quadtree following the document; and the reason a failed
// load gives for each kind of bad file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor.h"
#include "files.h"

namespace {

using namespace sm;
using testbed::EditDoc;
using testbed::Editor;

struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/testbed-editor-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStart(HOST_BACKEND_HEADLESS);
        if (!GfxIsOpen()) GfxOpen(1024, 768, 0, 60);
        LibraryStart();
        TPhysics::Create(1024, 768, 0.1f, 0, 3);
    }
    void TearDown() override {
        editor.reset();
        TPhysics::Free();
    }
    TempDir dir;
    std::unique_ptr<Editor> editor = std::make_unique<Editor>();
};

// The live zone is the document's polygon, with the tree a fresh build gives.
void ExpectZoneFollows(Editor& e) {
    const std::vector<float>& v = e.doc().zone.verts;
    if (v.size() < 4) {
        EXPECT_FALSE(e.zone());
        return;
    }
    ASSERT_TRUE(e.zone());
    EXPECT_EQ(*e.zone()->origArea, v);
    EXPECT_EQ(e.zone()->GetStyle(), e.doc().zone.style);
    TZonePtr fresh = TZone::Create(std::make_shared<std::vector<float>>(v), e.doc().zone.style, 0,
                                   10, e.doc().zone.qtLevel);
    std::function<void(const TQuadTreePtr&, const TQuadTreePtr&)> same =
        [&](const TQuadTreePtr& a, const TQuadTreePtr& b) {
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->posX, b->posX);
            EXPECT_EQ(a->posY, b->posY);
            EXPECT_EQ(a->sizeX, b->sizeX);
            ASSERT_EQ(a->childList.size(), b->childList.size());
            for (size_t k = 0; k < a->childList.size(); ++k) same(a->childList[k], b->childList[k]);
        };
    same(e.zone()->quadTree, fresh->quadTree);
    fresh->Free();
}

// Each row is one edit; after all of them, undo walks back through every document
// and redo forward again. Rows that change nothing (an index out of range, a pair
// already linked) leave no step.
TEST_F(EditorTest, EveryEditUndoesAndRedoes) {
    const std::string zonePath = dir.path + "/z.smz", bodyPath = dir.path + "/b.smb";
    struct Row {
        const char* what;
        std::function<void(Editor&)> edit;
        bool step;
    } rows[] = {
        {"first vertex", [](Editor& e) { e.AddZoneVertex(100, 500); }, true},
        {"second vertex: a zone", [](Editor& e) { e.AddZoneVertex(600, 520); }, true},
        {"third vertex", [](Editor& e) { e.AddZoneVertex(350, 650); }, true},
        {"insert on an edge", [](Editor& e) { e.InsertZoneVertex(1, 350, 480); }, true},
        {"insert out of range", [](Editor& e) { e.InsertZoneVertex(9, 0, 0); }, false},
        {"drag a vertex",
         [](Editor& e) {
             e.StartDrag();
             for (int k = 0; k < 10; ++k) e.DragZoneVertex(2, 600 + 5 * k, 520 - 3 * k);
         },
         true},
        {"remove a vertex", [](Editor& e) { e.RemoveZoneVertex(0); }, true},
        {"style, colour, level",
         [](Editor& e) {
             testbed::ZoneDoc z = e.doc().zone;
             z.style = TZone::HOLE;
             z.color[1] = 40;
             z.qtLevel = 3;
             e.SetZone(z);
         },
         true},
        {"same zone again", [](Editor& e) { e.SetZone(e.doc().zone); }, false},
        {"a slider held: friction through three values in one step",
         [](Editor& e) {
             testbed::ZoneDoc z = e.doc().zone;
             for (int k = 0; k < 3; ++k) {
                 z.friction = 0.1f * static_cast<float>(k + 1);
                 e.SetZone(z, k > 0);
             }
         },
         true},
        {"save the zone (no edit)",
         [&](Editor& e) {
             std::string why;
             EXPECT_TRUE(e.SaveZone(zonePath, why)) << why;
         },
         false},
        {"clear the zone", [](Editor& e) { e.ClearZone(); }, true},
        {"load it back",
         [&](Editor& e) {
             std::string why;
             EXPECT_TRUE(e.LoadZone(zonePath, why)) << why;
         },
         true},
        {"mass a",
         [](Editor& e) {
             e.AddMass({200, 100});
         },
         true},
        {"mass b",
         [](Editor& e) {
             e.AddMass({260, 100});
         },
         true},
        {"mass c",
         [](Editor& e) {
             e.AddMass({230, 150});
         },
         true},
        {"link a-b", [](Editor& e) { e.AddCon(0, 1); }, true},
        {"link b-a: already linked", [](Editor& e) { e.AddCon(1, 0); }, false},
        {"link b-c", [](Editor& e) { e.AddCon(1, 2); }, true},
        {"link c-a", [](Editor& e) { e.AddCon(2, 0); }, true},
        {"stiffness",
         [](Editor& e) {
             testbed::ConDoc c = e.doc().body.cons[1];
             c.stiffness = 0.25f;
             e.SetCon(1, c);
         },
         true},
        {"damping and break stress",
         [](Editor& e) {
             testbed::ConDoc c = e.doc().body.cons[1];
             c.damping = 0.3f;
             c.breakStress = 1.5f;
             e.SetCon(1, c);
         },
         true},
        {"hull: mass c picked", [](Editor& e) { e.AddHullMass(2); }, true},
        {"hull: mass c again", [](Editor& e) { e.AddHullMass(2); }, false},
        {"hull: no such mass", [](Editor& e) { e.AddHullMass(3); }, false},
        {"hull: every mass in placing order",
         [](Editor& e) {
             e.SetHull({0, 1, 2});
         },
         true},
        {"hull with a mass twice",
         [](Editor& e) {
             e.SetHull({0, 2, 0});
         },
         false},
        {"pressure and rest area", [](Editor& e) { e.SetGas(0.5f, 3000); }, true},
        {"mass radius",
         [](Editor& e) {
             testbed::MassDoc m = e.doc().body.masses[2];
             m.radius = 14;
             e.SetMass(2, m);
         },
         true},
        {"drag a mass",
         [](Editor& e) {
             e.StartDrag();
             e.DragMass(0, 180, 90);
         },
         true},
        {"rig",
         [](Editor& e) {
             e.AddRig({1, 0, 0, 90, 2});
         },
         true},
        {"rig without such a constraint",
         [](Editor& e) {
             e.AddRig({0, 0, 7, 0, 1});
         },
         false},
        {"save and load the body",
         [&](Editor& e) {
             std::string why;
             const testbed::BodyDoc saved = e.doc().body;
             EXPECT_TRUE(e.SaveBody(bodyPath, why)) << why;
             EXPECT_TRUE(e.LoadBody(bodyPath, why)) << why;
             const testbed::BodyDoc& loaded = e.doc().body;
             EXPECT_EQ(loaded.hull, saved.hull);
             EXPECT_EQ(loaded.pressure, saved.pressure);
             EXPECT_EQ(loaded.restArea, saved.restArea);
             ASSERT_EQ(loaded.cons.size(), saved.cons.size());
             for (size_t k = 0; k < saved.cons.size(); ++k) {
                 EXPECT_EQ(loaded.cons[k].damping, saved.cons[k].damping);
                 EXPECT_EQ(loaded.cons[k].breakStress, saved.cons[k].breakStress);
             }
         },
         true},
        {"remove mass b: its links and the rig stay only where they may",
         [](Editor& e) { e.RemoveMass(1); }, true},
        {"remove a constraint", [](Editor& e) { e.RemoveCon(0); }, true},
        {"clear the body", [](Editor& e) { e.ClearBody(); }, true},
    };
    Editor& e = *editor;
    std::vector<EditDoc> docs = {e.doc()};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const size_t steps = e.history().UndoSteps();
        r.edit(e);
        EXPECT_EQ(e.history().UndoSteps(), steps + (r.step ? 1 : 0));
        if (r.step) docs.push_back(e.doc());
        ExpectZoneFollows(e);
    }
    // The body file holds what the document held.
    EXPECT_EQ(docs[docs.size() - 4].body.masses.size(), 3u);
    EXPECT_EQ(docs[docs.size() - 4].body.rigs.size(), 1u);
    EXPECT_EQ(docs[docs.size() - 3].body.cons.size(), 1u);  // b's two links went with it
    EXPECT_EQ(docs[docs.size() - 3].body.rigs.size(), 0u);  // the rig turned with a-b
    EXPECT_EQ(docs[docs.size() - 3].body.hull, (std::vector<int>{0, 1}));  // a, c
    for (size_t k = docs.size() - 1; k > 0; --k) {
        SCOPED_TRACE("undo to " + std::to_string(k - 1));
        ASSERT_TRUE(e.Undo());
        EXPECT_TRUE(e.doc() == docs[k - 1]);
        ExpectZoneFollows(e);
    }
    EXPECT_FALSE(e.Undo());
    for (size_t k = 1; k < docs.size(); ++k) {
        SCOPED_TRACE("redo to " + std::to_string(k));
        ASSERT_TRUE(e.Redo());
        EXPECT_TRUE(e.doc() == docs[k]);
        ExpectZoneFollows(e);
    }
    EXPECT_FALSE(e.Redo());
    // A new edit after an undo drops what could be redone.
    e.Undo();
    e.AddMass({10, 10});
    EXPECT_FALSE(e.Redo());
}

// The body made from the document runs in the world and leaves it again.
TEST_F(EditorTest, RunsTheBodyAndStopsIt) {
    Editor& e = *editor;
    e.AddMass({200, 100});
    e.AddMass({240, 100});
    e.AddCon(0, 1);
    e.Run();
    ASSERT_TRUE(e.running());
    for (int k = 0; k < 30; ++k) TPhysics::Update();
    EXPECT_EQ(TMass::CountActive(), 2);
    EXPECT_GT(e.runner()->MassGetY(0), 100);
    e.Stop();
    EXPECT_EQ(TMass::CountActive(), 0);
    EXPECT_EQ(e.doc().body.masses[0].y, 100);  // the document stays as edited
}

// A ring linked round in order is made even links, then odd ones (a made body's
// links in that order, its rig still on the link it was put on); an order that is so
// already, or a triangle (three colours), is made as it stands.
TEST_F(EditorTest, MakesALoopLinkedInOrderEvenLinksThenOdd) {
    Editor& e = *editor;
    for (int k = 0; k < 6; ++k) e.AddMass({200.0f + 40 * k, 100.0f + 10 * (k % 2)});
    for (int k = 0; k < 6; ++k) e.AddCon(k, (k + 1) % 6);
    e.AddRig({0, 0, 3, 90, 1});  // on link 3-4
    EXPECT_EQ(testbed::LinkOrder(e.doc().body), (std::vector<int>{0, 2, 4, 1, 3, 5}));
    const TAdvBodyPtr made = e.MakeBody();
    const int firsts[] = {0, 2, 4, 1, 3, 5};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(made->ConGetMass1(k), firsts[k]) << "link " << k;
    const int rigCon = made->RigGetConstraint(0);
    EXPECT_EQ(made->ConGetMass1(rigCon), 3);
    EXPECT_EQ(made->ConGetMass2(rigCon), 4);
    made->Free();

    testbed::BodyDoc evenOdd = e.doc().body;
    evenOdd.cons.clear();
    for (int k : {0, 2, 4, 1, 3, 5}) evenOdd.cons.push_back(e.doc().body.cons[k]);
    EXPECT_EQ(testbed::LinkOrder(evenOdd), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    testbed::BodyDoc triangle;
    triangle.masses.resize(3);
    for (int k = 0; k < 3; ++k) {
        testbed::ConDoc c;
        c.a = k;
        c.b = (k + 1) % 3;
        triangle.cons.push_back(c);
    }
    EXPECT_EQ(testbed::LinkOrder(triangle), (std::vector<int>{0, 1, 2}));
}

// Every kind of bad file gives its own reason.
TEST_F(EditorTest, LoadFailuresSayWhy) {
    Editor& e = *editor;
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path + "/" + name, std::ios::binary) << bytes;
        return dir.path + "/" + name;
    };
    e.AddMass({200, 100});
    e.AddMass({240, 100});
    e.AddCon(0, 1);
    e.AddZoneVertex(0, 0);
    e.AddZoneVertex(100, 0);
    e.AddZoneVertex(50, 80);
    std::string why;
    const std::string body = dir.path + "/good.smb", zone = dir.path + "/good.smz";
    ASSERT_TRUE(e.SaveBody(body, why));
    ASSERT_TRUE(e.SaveZone(zone, why));
    std::ifstream in(body, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream zin(zone, std::ios::binary);
    const std::string zbytes((std::istreambuf_iterator<char>(zin)),
                             std::istreambuf_iterator<char>());
    const struct {
        const char* what;
        std::string path;
        bool asZone;
        const char* reason;
    } cases[] = {
        {"missing", dir.path + "/none.smb", false, "no such file"},
        {"a folder", dir.path, false, "a folder"},
        {"empty", write("empty.smb", ""), false, "an empty file"},
        {"text as a body", write("text.smb", "hello, world"), false, "not a body file"},
        {"text as a zone", write("text.smz", "hello, world"), true, "not a zone file"},
        {"a zone file as a body", zone, false, "not a body file"},
        {"a body file as a zone", body, true, "not a zone file"},
        {"a body cut short", write("cut.smb", bytes.substr(0, bytes.size() / 2)), false,
         "cut short"},
        {"a zone cut short", write("cut.smz", zbytes.substr(0, zbytes.size() - 9)), true,
         "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EditDoc before = e.doc();
        std::string reason;
        const bool ok = c.asZone ? e.LoadZone(c.path, reason) : e.LoadBody(c.path, reason);
        EXPECT_FALSE(ok);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(e.doc() == before);  // nothing of a bad file is taken
    }
}

// The files the testbed writes go into the user's data folder.
TEST(TestbedFiles, WritesIntoTheUsersDataFolder) {
    TempDir dir;
    const char* was = std::getenv("XDG_DATA_HOME");
    const std::string saved = was ? was : "";
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    EXPECT_EQ(testbed::DataPath("a.smb"), dir.path + "/sprymesh-testbed/a.smb");
    EXPECT_EQ(testbed::DataPath("/elsewhere/a.smb"), "/elsewhere/a.smb");
    unsetenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(testbed::DataDir(), home + "/.local/share/sprymesh-testbed");
    }
    if (was) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
