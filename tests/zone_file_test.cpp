// Zone files: the record's layout, round trips through paths and streams, images
// embedded or beside the file, safe saving, and hostile input.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "temp_folder.h"
#include "zone_fixture.h"

namespace sm::zonetest {
namespace {

namespace fs = std::filesystem;

// The unit square as flat x,y pairs: eight floats for four vertices, so a saved record stores a
// count of 8 and its vertices fill bytes 15 to 46.
const std::vector<float> kSquare = {0, 0, 100, 0, 100, 100, 0, 100};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, because
// the iterator range is then empty.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's content with the bytes. The unnamed stream closes at the end of the
// statement, so the file is complete before a test reads it back.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Reads a 4-byte int in host byte order at a byte offset. memcpy is used because offsets such as
// 11 or 47 are not multiples of 4. The caller must keep at + 4 within the vector.
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The float counterpart of IntAt, with the same bounds rule.
float FloatAt(const std::vector<uint8_t>& b, size_t at) {
    float v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// A 3 x 2 picture whose 24 RGBA bytes run 0, 10, ..., 230. Every byte differs, so a lost or
// swapped pixel shows up in ExpectSameImage.
Image TestImage() {
    Pixmap px{3, 2, {}};
    for (int k = 0; k < 3 * 2 * 4; ++k) px.rgba.push_back(static_cast<uint8_t>(k * 10));
    return GfxCreateImage(px, 0);
}

class ZoneFileTest : public sm::testing::WithFolder<ZoneTest> {
protected:
    /// The bytes of z saved into a fresh memory stream.
    static std::vector<uint8_t> Bytes(const TZonePtr& z) {
        auto mem = std::make_shared<MemoryStream>();
        // Arguments after the source are backup 0 and embed 1. EXPECT rather than ASSERT lets a
        // failed save still return whatever bytes reached the stream.
        EXPECT_EQ(z->Save(StreamSource(mem), 0, 1), 0);
        return mem->Bytes();
    }
};

// Compares every stored field and the tree. aIndex, the group and the image are left to each test,
// because loading takes a new slot and may draw a fresh automatic group.
void ExpectSameZone(const TZone& a, const TZone& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(*a.origArea, *b.origArea);
    EXPECT_EQ(*a.area, *b.area);
    EXPECT_EQ(a.style, b.style);
    EXPECT_EQ(a.friction, b.friction);
    EXPECT_EQ(a.offsetX, b.offsetX);
    EXPECT_EQ(a.offsetY, b.offsetY);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.scaleX, b.scaleX);
    EXPECT_EQ(a.scaleY, b.scaleY);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, b.green);
    EXPECT_EQ(a.blue, b.blue);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.blend, b.blend);
    EXPECT_EQ(a.qtLevel, b.qtLevel);
    EXPECT_EQ(a.imgScaleX, b.imgScaleX);
    EXPECT_EQ(a.imgScaleY, b.imgScaleY);
    ExpectSameTree(a.quadTree, b.quadTree);
}

void ExpectSameImage(const Image& a, const Image& b) {
    // ASSERT only ends this helper, not the calling test. Only the first frame's pixels are
    // compared.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(a->handleX, b->handleX);
    EXPECT_EQ(a->handleY, b->handleY);
    ASSERT_FALSE(a->frames.empty() || b->frames.empty());
    EXPECT_EQ(a->frames[0].rgba, b->frames[0].rgba);
}

/// The record of a small saved zone (132 bytes, tree from byte 111) with its tree
/// replaced by a chain of 10,000 single children, then "no image".
std::vector<uint8_t> WithDeepChain(const std::vector<uint8_t>& good) {
    // The first 111 bytes are everything before the tree in the 132-byte record: tag, name,
    // vertices and fields.
    std::vector<uint8_t> deep(good.begin(), good.begin() + 111);
    // Each link is a 16-byte cell followed by a 4-byte child count. Every link but the last claims
    // one child and the last claims none, giving 10,000 x 20 = 200,000 bytes of tree.
    for (int k = 0; k < 10000; ++k) {
        const float cell[4] = {0, 0, 1, 1};
        const int32_t count = k + 1 < 10000 ? 1 : 0;
        deep.insert(deep.end(), reinterpret_cast<const uint8_t*>(cell),
                    reinterpret_cast<const uint8_t*>(cell) + 16);
        deep.insert(deep.end(), reinterpret_cast<const uint8_t*>(&count),
                    reinterpret_cast<const uint8_t*>(&count) + 4);
    }
    // The trailing 0 is the image byte, so the record is 111 + 200,000 + 1 = 200,112 bytes.
    deep.push_back(0);
    return deep;
}

/// A zone with every stored field away from its default.
TZonePtr Elaborate() {
    // Arguments are polygon, style, friction 0.3, fixed group 10 and tree level 4.
    TZonePtr z = TZone::Create(Floats({0, 0, 80, 10, 60, 70, 5, 50}), TZone::HOLE, 0.3f, 10, 4);
    z->SetName("the cave");
    z->Position(12.5f, -7);
    z->SetScale(1.5f, 0.75f);
    z->Rotate(33);
    z->SetColor(10, 200, 77);
    z->SetAlpha(0.6f);
    z->SetBlend(BLEND_SHADE);
    z->ImageSetScale(2, 3);
    return z;
}

TEST_F(ZoneFileTest, SmallestRecordLayout) {
    TZonePtr z = TZone::Create(Floats(kSquare), TZone::FILL, 0.5f, -1, 1);
    // Group -1 asks for an automatic group, which comes out as a number at most -2. Byte 95 below
    // still stores -1, so automatic groups are written as -1 rather than as their value.
    ASSERT_LE(z->GetColGroup(), -2);
    const std::vector<uint8_t> b = Bytes(z);
    // 132 = 111 bytes before the tree + 16 for the root cell + 4 for its child count + 1 image
    // byte.
    ASSERT_EQ(b.size(), 132u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZONE");
    // The format byte; WrongTagOrMissingFileGivesNull shows that Load ignores it.
    EXPECT_EQ(b[4], 112);
    EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 11), "Zone\r\n");
    // A count of floats, not of vertices.
    EXPECT_EQ(IntAt(b, 11), 8);
    // Vertices start at 15, and x1 is the third float: 15 + 2 * 4 = 23.
    EXPECT_EQ(FloatAt(b, 15 + 2 * 4), 100.0f);  // x1
    EXPECT_EQ(IntAt(b, 47), TZone::FILL);
    EXPECT_EQ(FloatAt(b, 51), 0.5f);  // friction
    EXPECT_EQ(IntAt(b, 91), BLEND_MASK);
    EXPECT_EQ(IntAt(b, 95), -1);        // an automatic group
    EXPECT_EQ(IntAt(b, 99), 1);         // tree level
    // The root cell is the bounding box grown by 1 on each side: posX = 0 - 1 = -1, and the width
    // at 119 = 100 + 2 = 102.
    EXPECT_EQ(FloatAt(b, 111), -1.0f);  // root cell
    EXPECT_EQ(FloatAt(b, 119), 102.0f);
    // A level-1 tree is the root alone, so its child count is 0.
    EXPECT_EQ(IntAt(b, 127), 0);  // a leaf
    EXPECT_EQ(b[131], 0);         // no image
}

TEST_F(ZoneFileTest, RoundTripThroughAPath) {
    TZonePtr z = Elaborate();
    // The collision override is not stored, so the loaded zone has no ColResponse.
    z->OverrideCollision([](TZone&, TMass&, float, float, float) { return 0; });
    ASSERT_EQ(z->Save(At("cave.smz"), 0, 0), 0);
    const int before = TZone::CountActive();
    // Loading activates the zone in a fresh slot, so the active count rises by one.
    TZonePtr back = TZone::Load(At("cave.smz"));
    ASSERT_TRUE(back);
    ExpectSameZone(*z, *back);
    EXPECT_EQ(back->GetColGroup(), 10);
    EXPECT_GE(back->aIndex, 0);
    EXPECT_EQ(TZone::CountActive(), before + 1);
    EXPECT_FALSE(back->ColResponse);
    EXPECT_FALSE(back->image);
}

TEST_F(ZoneFileTest, RoundTripThroughAStreamLeavesItAfterTheZone) {
    TZonePtr z = Elaborate();
    GfxSetMaskColor(9, 8, 7);
    Image img = TestImage();
    GfxSetImageHandle(img, 1.5f, 2);
    z->ImageSet(img);

    auto mem = std::make_shared<MemoryStream>();
    // Leading bytes check that Load starts at the stream's current position, not at offset 0.
    mem->Write("head", 4);
    ASSERT_EQ(z->Save(StreamSource(mem), 0, 0), 0);  // a stream always embeds
    // The end of the record, taken before the tail is appended.
    const long end = mem->Pos();
    mem->Write("tail", 4);

    // Skip "head". The mask colour is cleared so that the one stored with the zone can be seen to
    // come back.
    mem->Seek(4);
    GfxSetMaskColor(0, 0, 0);
    TZonePtr back = TZone::Load(StreamSource(mem));
    ASSERT_TRUE(back);
    // Load consumes exactly the record, embedded image included, and leaves "tail" for the next
    // reader.
    EXPECT_EQ(mem->Pos(), end);
    char rest[4];
    ASSERT_EQ(mem->Read(rest, 4), 4u);
    EXPECT_EQ(std::string(rest, 4), "tail");
    ExpectSameZone(*z, *back);
    ExpectSameImage(img, back->image);
    int r, g, b;
    GfxGetMaskColor(r, g, b);  // loading sets the host's mask colour and leaves it
    EXPECT_EQ(r, 9);
    EXPECT_EQ(g, 8);
    EXPECT_EQ(b, 7);
}

TEST_F(ZoneFileTest, ImagesEmbeddedOrBesideTheFile) {
    Image img = TestImage();
    GfxSetImageHandle(img, -3, 4);
    // With embed 0 the picture goes to base + "_img.png" beside the zone file; with embed 1 it
    // goes inside the record. base has no extension, and Save adds ".smz".
    for (int embed : {0, 1}) {
        SCOPED_TRACE(embed);
        TZonePtr z = Elaborate();
        z->ImageSet(img);
        const std::string base = At(embed ? "inside" : "beside");
        ASSERT_EQ(z->Save(base, 0, embed), 0);
        EXPECT_EQ(FileKind(base + "_img.png"), embed ? FILE_NONE : FILE_FILE);
        TZonePtr back = TZone::Load(base + ".smz");
        ASSERT_TRUE(back);
        ExpectSameImage(img, back->image);
    }
    // A separate image that has gone missing: the zone loads without one.
    fs::remove(At("beside_img.png"));
    // Once its separate picture is missing, the zone still loads, just without an image rather
    // than failing.
    TZonePtr back = TZone::Load(At("beside.smz"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->image);
}

TEST_F(ZoneFileTest, AutomaticGroupsComeBackFresh) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    // -3 is kept as set, but the reload below shows it is saved as automatic. It comes back as the
    // next fresh group from nextColGroup, while the fixed group 10 is kept as is.
    z->SetColGroup(-3);
    auto mem = std::make_shared<MemoryStream>(Bytes(z));
    const int next = nextColGroup;
    TZonePtr back = TZone::Load(StreamSource(mem));
    EXPECT_EQ(back->GetColGroup(), next);

    z->SetColGroup(10);
    mem = std::make_shared<MemoryStream>(Bytes(z));
    EXPECT_EQ(TZone::Load(StreamSource(mem))->GetColGroup(), 10);
}

TEST_F(ZoneFileTest, LoadedZoneKeepsItsStoredTree) {
    // A solid square carrying a hollow square's tree: loading gives that tree back
    // rather than building the solid one, and recomputes area from the transform.
    TZonePtr z = Make(kSquare, TZone::FILL, 4);
    z->SetScale(2, 1);
    z->Rotate(10);
    TZonePtr hollow = Make(kSquare, TZone::LOOP, 4);
    hollow->SetScale(2, 1);
    hollow->Rotate(10);
    // The saved bytes carry the LOOP zone's tree while the style stays FILL, so rebuilding on load
    // would give a different tree.
    z->quadTree = hollow->quadTree;
    TZonePtr back = TZone::Load(StreamSource(std::make_shared<MemoryStream>(Bytes(z))));
    ASSERT_TRUE(back);
    ExpectSameTree(back->quadTree, hollow->quadTree);
    // The area is recomputed from the stored vertices and transform (scale 2,1, rotation 10), so
    // it matches z's.
    EXPECT_EQ(*back->area, *z->area);
    EXPECT_EQ(back->GetStyle(), TZone::FILL);
}

TEST_F(ZoneFileTest, SavingNamesBackupsAndRefusals) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    const std::vector<uint8_t> first = Bytes(z);

    // A name without an extension gets ".smz", and nothing is written under the bare name. Any
    // other extension, such as ".dat", is kept as given.
    EXPECT_EQ(z->Save(At("cave"), 0, 0), 0);
    EXPECT_EQ(ReadAll(At("cave.smz")), first);
    EXPECT_EQ(FileKind(At("cave")), FILE_NONE);
    EXPECT_EQ(z->Save(At("cave.dat"), 0, 0), 0);
    EXPECT_EQ(ReadAll(At("cave.dat")), first);

    // The backup is made of the file actually replaced, whichever name was given.
    z->SetName("second");
    const std::vector<uint8_t> second = Bytes(z);
    // With backup 1 the old cave.smz is copied to cave.smz.bak before being replaced, even though
    // the name was given without its extension.
    EXPECT_EQ(z->Save(At("cave"), 1, 0), 0);
    EXPECT_EQ(ReadAll(At("cave.smz.bak")), first);
    EXPECT_EQ(ReadAll(At("cave.smz")), second);
    z->SetName("third");
    // A second backup replaces the first, so .bak now holds the "second" save.
    EXPECT_EQ(z->Save(At("cave.smz"), 1, 0), 0);
    EXPECT_EQ(ReadAll(At("cave.smz.bak")), second);
    // With backup 0 no .bak is made, even where the target already exists.
    EXPECT_EQ(z->Save(At("cave.dat"), 0, 0), 0);
    EXPECT_EQ(FileKind(At("cave.dat.bak")), FILE_NONE);

    // Nothing to write to.
    EXPECT_EQ(z->Save("", 0, 0), -1);
    // The folder itself is refused.
    EXPECT_EQ(z->Save(dir, 0, 0), -1);
    fs::create_directory(At("folder.smz"));
    // "folder" resolves to folder.smz, which is a directory, so the save is refused and the
    // directory is left in place.
    EXPECT_EQ(z->Save(At("folder"), 0, 0), -1);
    EXPECT_EQ(z->Save(At("cave.dat/inner"), 0, 0), -1);  // a file in the way
    EXPECT_EQ(FileKind(At("folder.smz")), FILE_DIR);
}

TEST_F(ZoneFileTest, AZoneFileThatCannotBeCompletedLeavesTheOldPictureToo) {
    // Eight vertices push the zone record past 160 bytes while the picture stays under. The
    // ASSERTs below confirm that split.
    TZonePtr z =
        Make({0, 0, 50, 0, 100, 0, 100, 50, 100, 100, 50, 100, 0, 100, 0, 50}, TZone::FILL);
    z->ImageSet(TestImage());
    ASSERT_EQ(z->Save(At("cave.smz"), 0, 0), 0);
    const std::vector<uint8_t> oldZone = ReadAll(At("cave.smz"));
    const std::vector<uint8_t> oldImage = ReadAll(At("cave_img.png"));
    ASSERT_GT(oldZone.size(), 160u);
    ASSERT_LT(oldImage.size(), 160u);
    // A new picture, so the next save must replace both files.
    z->ImageSet(GfxCreateImage(Pixmap{1, 1, {9, 9, 9, 255}}, 0));

    // Files may not grow beyond 160 bytes: the picture fits, the zone does not.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of killing the
    // process. Limit and handler are restored before any check, so later steps and tests are
    // unaffected.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 160;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = z->Save(At("cave.smz"), 0, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The new picture alone would fit, yet neither file changes: the picture is not put in place
    // when the zone cannot be.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadAll(At("cave.smz")), oldZone);
    EXPECT_EQ(ReadAll(At("cave_img.png")), oldImage);
}

// The names in a folder, in order.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    // Directory order is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ZoneFileTest, AFailedSaveLeavesTheOldFileIntact) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    const std::vector<uint8_t> old = Bytes(z);
    z->SetName("new");
    // A save's temporary file is named after its target plus 11 characters (a dot,
    // six of its own, ".tmp"): beside a target whose name is near the longest a
    // folder takes, none can be made, and the save fails after it has begun.
    const std::string tooLong = std::string(246, 'c') + ".smz";  // 250 characters
    // The target itself, at 250 characters, can be written; only the temporary name is too long.
    WriteAll(At(tooLong), old);
    // A snapshot of the folder, so that any leftover temporary file shows up.
    std::vector<std::string> before = Names(dir);
    EXPECT_EQ(z->Save(At(tooLong), 0, 0), -1);
    EXPECT_EQ(ReadAll(At(tooLong)), old);
    EXPECT_EQ(Names(dir), before) << "no temporary file left behind";

    // The zone's temporary file can be made (244 + 11 characters), its separate
    // picture's cannot (248 + 11): neither file is replaced.
    const std::string base(240, 'p');
    WriteAll(At(base + ".smz"), old);
    before = Names(dir);
    z->ImageSet(TestImage());
    EXPECT_EQ(z->Save(At(base + ".smz"), 0, 0), -1);
    EXPECT_EQ(ReadAll(At(base + ".smz")), old);
    // The picture file never appears, although the zone's temporary could be made.
    EXPECT_EQ(FileKind(At(base + "_img.png")), FILE_NONE);
    EXPECT_EQ(Names(dir), before) << "no temporary file left behind";

    // A stream that refuses writes.
    struct Refusing : Stream {
        // Accepts writes until 40 bytes in total, then returns 0 for any write that would cross
        // that. Save fails partway and must report -1 rather than throw.
        size_t written = 0;
        size_t Read(void*, size_t) override { return 0; }
        size_t Write(const void*, size_t n) override {
            if (written + n > 40) return 0;
            written += n;
            return n;
        }
        bool Eof() const override { return true; }
        long Pos() const override { return 0; }
    };
    EXPECT_EQ(z->Save(StreamSource(std::make_shared<Refusing>()), 0, 0), -1);
}

// Every name in the folder, with what each is: "f" file, "l" link, "p" FIFO, "d" folder.
std::vector<std::string> Listing(const std::string& dir) {
    // symlink_status lists a link as a link even when it dangles or loops. Names are relative to
    // dir and sorted, so two listings can be compared directly.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const fs::file_status st = fs::symlink_status(e.path());
        const char* kind = fs::is_symlink(st)     ? "l"
                           : fs::is_fifo(st)      ? "p"
                           : fs::is_directory(st) ? "d"
                                                  : "f";
        out.push_back(e.path().lexically_relative(dir).string() + ":" + kind);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// stat follows links, so a link gives its target's permission bits. A failed stat gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(ZoneFileTest, SavingThroughLinksKeepsThemAndThePermissions) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    z->ImageSet(TestImage());
    fs::create_directory(At("real"));
    WriteAll(At("real/cave.smz"), {1, 2, 3});
    WriteAll(At("real/pic.png"), {4, 5});
    ::chmod(At("real/cave.smz").c_str(), 0600);
    ::chmod(At("real/pic.png").c_str(), 0640);
    // One link is relative and one absolute, so both kinds of link are resolved.
    fs::create_symlink("real/cave.smz", At("cave.smz"));  // relative to the link's folder
    fs::create_symlink(At("real/pic.png"), At("cave_img.png"));

    // Writes through both links into the real files and leaves the links as links.
    ASSERT_EQ(z->Save(At("cave"), 1, 0), 0);
    EXPECT_TRUE(fs::is_symlink(At("cave.smz")));
    EXPECT_TRUE(fs::is_symlink(At("cave_img.png")));
    EXPECT_EQ(ReadAll(At("real/cave.smz")), ReadAll(At("cave.smz")));
    // The backup is a regular file beside the link name, holding the target's old content.
    EXPECT_EQ(ReadAll(At("cave.smz.bak")), std::vector<uint8_t>({1, 2, 3}));
    // The replaced target and its backup keep mode 0600, and the picture keeps 0640.
    EXPECT_EQ(ModeOf(At("real/cave.smz")), 0600u);
    EXPECT_EQ(ModeOf(At("cave.smz.bak")), 0600u);  // the old content is no less private
    EXPECT_EQ(ModeOf(At("real/pic.png")), 0640u);
    TZonePtr back = TZone::Load(At("cave.smz"));
    ASSERT_TRUE(back);
    ExpectSameImage(back->image, z->image);
    // Nothing else is left: no temporary file, and no backup beside the real file.
    EXPECT_EQ(Listing(dir),
              std::vector<std::string>({"cave.smz.bak:f", "cave.smz:l", "cave_img.png:l",
                                        "real/cave.smz:f", "real/pic.png:f", "real:d"}));
}

TEST_F(ZoneFileTest, WhatIsNoRegularFileIsRefusedAndNothingIsWrittenBesideIt) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    const std::vector<uint8_t> old = Bytes(z);
    WriteAll(At("old.smz"), old);
    ASSERT_EQ(::mkfifo(At("pipe.smz").c_str(), 0600), 0);
    fs::create_symlink("pipe.smz", At("to-pipe.smz"));
    // Two links pointing at each other, so resolving either never reaches a file.
    fs::create_symlink("loop-b.smz", At("loop-a.smz"));
    fs::create_symlink("loop-a.smz", At("loop-b.smz"));
    const std::vector<std::string> before = Listing(dir);
    struct Case {
        const char* what;
        std::string path;
        bool separateImage;
    } cases[] = {
        {"a FIFO", At("pipe.smz"), false},
        {"a link to a FIFO", At("to-pipe.smz"), false},
        {"links in a loop", At("loop-a.smz"), false},
        {"a link to a FIFO, with a picture", At("to-pipe.smz"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ImageSet(c.separateImage ? TestImage() : nullptr);
        // Refused both with and without a backup.
        for (int backup : {0, 1}) EXPECT_EQ(z->Save(c.path, backup, 0), -1);
    }
    // No backup, temporary or picture file was created anywhere.
    EXPECT_EQ(Listing(dir), before);
    EXPECT_TRUE(fs::is_fifo(At("pipe.smz")));

    // The picture cannot go where a FIFO is: the zone beside it is not replaced.
    fs::create_symlink("pipe.smz", At("old_img.png"));
    z->ImageSet(TestImage());
    EXPECT_EQ(z->Save(At("old.smz"), 1, 0), -1);
    EXPECT_EQ(ReadAll(At("old.smz")), old);
    EXPECT_EQ(FileKind(At("old.smz.bak")), FILE_NONE);
}

TEST_F(ZoneFileTest, WrongTagOrMissingFileGivesNull) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    std::vector<uint8_t> b = Bytes(z);
    b[4] = 7;  // the format byte is not examined
    EXPECT_TRUE(TZone::Load(StreamSource(std::make_shared<MemoryStream>(b))));
    // The tag 'Z' becomes 'z'.
    b[0] = 'z';
    auto mem = std::make_shared<MemoryStream>(b);
    EXPECT_FALSE(TZone::Load(StreamSource(mem)));
    // The tag and format byte, 5 bytes, are read before Load gives null.
    EXPECT_EQ(mem->Pos(), 5);
    EXPECT_FALSE(TZone::Load(At("missing.smz")));
    // A missing file and a directory both give null rather than an exception.
    EXPECT_FALSE(TZone::Load(dir));
}

// Passes only when Load throws StreamError with this message. A Load that returns, even null, is a
// failure, and other exceptions escape and fail the test.
void ExpectReadError(const StreamSource& source) {
    try {
        TZone::Load(source);
        ADD_FAILURE() << "no error";
    } catch (const StreamError& e) {
        EXPECT_STREQ(e.what(), "Error reading from stream");
    }
}

TEST_F(ZoneFileTest, ATruncatedFileRaisesTheReadErrorAtEveryLength) {
    // A five-vertex line at level 4 gives a record over 200 bytes, so the cuts fall in every
    // section.
    TZonePtr z = Make({0, 0, 50, 0, 50, 50, 20, 70, 0, 40}, TZone::LINE, 4);
    const std::vector<uint8_t> full = Bytes(z);
    ASSERT_GT(full.size(), 200u);
    const int active = TZone::CountActive();
    // Every prefix from empty to one byte short must throw. Unlike a wrong tag, none may return
    // null, even when cut within the tag.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        ExpectReadError(StreamSource(
            std::make_shared<MemoryStream>(std::vector<uint8_t>(full.begin(), full.begin() + n))));
    }
    // A file on disk behaves the same.
    WriteAll(At("cut.smz"), std::vector<uint8_t>(full.begin(), full.end() - 1));
    // One byte short: the image byte is missing.
    ExpectReadError(At("cut.smz"));
    // No failed load leaves an active zone behind.
    EXPECT_EQ(TZone::CountActive(), active);
}

TEST_F(ZoneFileTest, HostileCountsAndNestingRaiseTheReadError) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    const std::vector<uint8_t> good = Bytes(z);
    // A copy of the good record with 4 bytes at an offset replaced by an int.
    auto with = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // A root that claims a chain of single children far deeper than any tree.
    const std::vector<uint8_t> deep = WithDeepChain(good);
    // Offsets 11 and 127 are the vertex count and the root's child count from the 132-byte layout.
    // The deep chain is cut inside its last child count.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"vertex count past the end", with(11, 0x7FFFFFF0)},
        {"negative vertex count", with(11, -8)},
        {"odd vertex count", with(11, 7)},
        {"child count past the end", with(127, 0x7FFFFFFF)},
        {"nesting without bound, cut short", std::vector<uint8_t>(deep.begin(), deep.end() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectReadError(StreamSource(std::make_shared<MemoryStream>(c.bytes)));
        // The same bytes loaded through a file path must fail the same way.
        WriteAll(At("bad.smz"), c.bytes);
        ExpectReadError(At("bad.smz"));
    }
}

TEST_F(ZoneFileTest, StoredLevelsAndTreesLoadWithinTheBound) {
    constexpr int kMax = TQuadTree::MAX_LEVEL;
    TZonePtr z = Make(kSquare, TZone::FILL);
    const std::vector<uint8_t> good = Bytes(z);
    ASSERT_EQ(good.size(), 132u);
    ASSERT_EQ(IntAt(good, 99), 1);  // the level
    // Stored levels are clamped to 0..kMax, including the extreme ints. For example, -30 gives 0
    // and 30 gives kMax.
    for (int32_t level : {0, kMax, kMax + 1, 30, INT_MAX, -1, -30, INT_MIN}) {
        SCOPED_TRACE(level);
        std::vector<uint8_t> b = good;
        std::memcpy(&b[99], &level, 4);
        TZonePtr back = TZone::Load(StreamSource(std::make_shared<MemoryStream>(b)));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetQTLevel(), std::clamp(level, 0, kMax));
        // Rebuilding at the kept level must give a tree no deeper than kMax.
        back->Turn(0);  // rebuilds at the level kept
        EXPECT_LE(TreeDepth(back->QuadTree()), kMax);
        // Frees the slot so that iterations do not pile up active zones.
        back->Free();
    }

    // A stored tree far deeper than any built one: the chain is read to its end and
    // kept down to the deepest level.
    const std::vector<uint8_t> deep = WithDeepChain(good);
    auto in = std::make_shared<MemoryStream>(deep);
    TZonePtr back = TZone::Load(StreamSource(in));
    ASSERT_TRUE(back);
    // The 10,000-link chain is kept only down to depth kMax.
    EXPECT_EQ(TreeDepth(back->quadTree), kMax);
    // The whole 200,112-byte record, image byte included, is read.
    EXPECT_EQ(in->Pos(), static_cast<long>(deep.size()));
}

TEST_F(ZoneFileTest, NonFiniteValuesLoadWithoutTrouble) {
    TZonePtr z = Make(kSquare, TZone::FILL, 3);
    std::vector<uint8_t> b = Bytes(z);
    const float inf = INFINITY, nan = NAN;
    // Offset 15 is x0, 63 the angle and 119 the root's width.
    std::memcpy(&b[15], &nan, 4);       // x0
    std::memcpy(&b[63], &inf, 4);       // angle
    std::memcpy(&b[111 + 8], &inf, 4);  // root width
    TZonePtr back = TZone::Load(StreamSource(std::make_shared<MemoryStream>(b)));
    ASSERT_TRUE(back);
    TMassPtr m = TMass::Create(50, 50, 1, 5, 0, 2);
    // No checks follow: the test passes if collision and drawing return.
    back->Collide(*m);
    back->Draw();
    back->Free();
}

}  // namespace
}  // namespace sm::zonetest
