// Body and zone files made by hand to hurt: FIFOs where the file or a picture beside
// it is looked for, pictures that would take more memory than a file may, files that
// fail after an image record has been read. Each is loaded on a thread of its own
// under a time limit, so a loader that waits for ever fails instead of hanging the
// run; each is refused with its reason, or loaded, and leaves nothing else changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "physics_fixture.h"
#include "temp_folder.h"

namespace sm::testing {
namespace {

namespace fs = std::filesystem;

void BigEndian(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

/// A PNG whose header declares width x height RGBA pixels and whose image data is
/// a few bytes: what it declares counts against its file's pictures, and it never
/// decodes (far too little data for its size), so it costs nothing to refuse.
std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
    const auto chunk = [&](const char* type, std::vector<uint8_t> data) {
        BigEndian(png, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        BigEndian(png,
                  static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    std::vector<uint8_t> ihdr;
    BigEndian(ihdr, width);
    BigEndian(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return png;
}

std::vector<uint8_t> OnePixelPng() {
    auto mem = std::make_shared<MemoryStream>();
    EXPECT_TRUE(PngSave(Pixmap{1, 1, {9, 8, 7, 255}}, StreamSource(mem), 9));
    return mem->Bytes();
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

/// A body of no masses, constraints or rigs, with one image record per picture: the
/// pictures inside the file, or (inside false) only the records, the pictures to be
/// put beside it. Every record's mask colour is 12, 34, 56.
std::vector<uint8_t> BodyOfPictures(const std::vector<std::vector<uint8_t>>& pictures,
                                    bool inside) {
    Bytes b;
    b.Text("B112").Line("pictures").Int(0).Int(-1).Int(0).Int(-1).Byte(inside ? 1 : 0);
    b.Int(static_cast<int32_t>(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) {
        b.Int(static_cast<int32_t>(i)).Byte(12).Byte(34).Byte(56).Byte(0).Float(0).Float(0);
        if (inside) b.Raw(pictures[i]);
    }
    return b.Int(-1).Int(0).Int(-1).Done();
}

/// What a load on its own thread gave.
struct Outcome {
    TAdvBodyPtr body;
    TZonePtr zone;
    bool raised = false;  // the zone loader's read error
    std::string why;      // LastLoadError, asked on the loading thread
};

/// Opens every FIFO in dir for writing and closes it again: a reader waiting on one
/// is let go (its open returns, its reads find the end).
void ReleaseFifos(const std::string& dir) {
    for (int round = 0; round < 50; ++round) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_fifo()) continue;
            const int fd = ::open(e.path().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

constexpr auto kTimeLimit = std::chrono::seconds(20);

Outcome LoadWithinTimeLimit(const std::string& path, bool zone, const std::string& dir) {
    std::future<Outcome> load = std::async(std::launch::async, [path, zone] {
        Outcome o;
        if (zone) {
            try {
                o.zone = TZone::Load(path);
            } catch (const StreamError&) {
                o.raised = true;
            }
            o.why = TZone::LastLoadError();
        } else {
            o.body = TAdvBody::Load(path, 0);
            o.why = TAdvBody::LastLoadError();
        }
        return o;
    });
    if (load.wait_for(kTimeLimit) == std::future_status::timeout) {
        ADD_FAILURE() << "still loading after " << kTimeLimit.count() << " s: it waits on a FIFO";
        ReleaseFifos(dir);
    }
    return load.get();
}

class HostileFiles : public WithFolder<WorldTest> {
protected:
    void Fifo(const std::string& name) const { ASSERT_EQ(::mkfifo(At(name).c_str(), 0600), 0); }
};

TEST_F(HostileFiles, AreRefusedWithTheirReasonOrLoadedAndLeaveNothingElseChanged) {
    const std::vector<uint8_t> pixel = OnePixelPng();
    const std::vector<uint8_t> full = HeaderOnlyPng(4096, 4096);  // 16 Mi pixels, the most of one
    const std::vector<std::vector<uint8_t>> fourFull(4, full);
    std::vector<std::vector<uint8_t>> fourFullAndAPixel = fourFull;
    fourFullAndAPixel.push_back(pixel);

    // A saved body with two pictures beside it, and a saved zone with its picture
    // beside it and an automatic group.
    const auto savedBody = [&](const std::string& name) {
        TAdvBodyPtr b = TAdvBody::Create();
        b->MassAdd(10, 10, 1, 2, 0, 1);
        b->ImageAdd(GfxCreateImage(Pixmap{1, 1, {1, 2, 3, 255}}, 0));
        b->ImageAdd(GfxCreateImage(Pixmap{1, 1, {4, 5, 6, 255}}, 0));
        EXPECT_EQ(b->Save(At(name), 0, 0), 0);
        b->Free();
    };
    const auto savedZone = [&](const std::string& name, bool embed) {
        TZonePtr z = TZone::Create(
            std::make_shared<std::vector<float>>(std::vector<float>{0, 0, 10, 0, 10, 10}),
            TZone::FILL, 0.5f, -1, 2);
        z->ImageSet(GfxCreateImage(Pixmap{1, 1, {1, 2, 3, 255}}, 0));
        EXPECT_EQ(z->Save(At(name), 0, embed ? 1 : 0), 0);
        z->Free();
    };
    // The bytes of a zone saved with its picture inside, up to and with its image
    // record's mask colour: a file that fails after the colour has been read.
    const auto zoneCutAfterMask = [&] {
        savedZone("whole.smz", true);
        std::vector<uint8_t> b;
        {
            std::FILE* f = std::fopen(At("whole.smz").c_str(), "rb");
            for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        }
        const auto png = std::search(b.begin(), b.end(), pixel.begin(), pixel.begin() + 8);
        // image present, mask r g b, flags, handle x y, embedded, then the PNG: kept
        // up to the mask colour.
        b.erase(png - 10, b.end());
        return b;
    };

    struct Case {
        const char* what;
        bool zone;
        std::function<void()> make;                           // the files, in dir
        std::string load;                                     // the name loaded
        std::string why;                                      // empty: it loads
        std::function<void(const Outcome&)> check = nullptr;  // more to check when it loads
    } cases[] = {
        // Not a regular file, named or beside.
        {"a FIFO as the body file", false, [&] { Fifo("pipe.smb"); }, "pipe.smb",
         "not a regular file"},
        {"a link to a FIFO as the body file", false,
         [&] {
             Fifo("pipe.smb");
             fs::create_symlink("pipe.smb", At("link.smb"));
         },
         "link.smb", "not a regular file"},
        {"a folder as the body file", false, [&] { fs::create_directory(At("dir.smb")); },
         "dir.smb", "not a regular file"},
        {"no body file there", false, [] {}, "missing.smb", "cannot be opened"},
        {"a FIFO where a body's picture is looked for", false,
         [&] {
             savedBody("pics.smb");
             fs::remove(At("pics_img0.png"));
             Fifo("pics_img0.png");
         },
         "pics.smb", "",
         [](const Outcome& o) {
             EXPECT_EQ(o.body->ImageExists(0), 0) << "counts as missing";
             EXPECT_EQ(o.body->ImageExists(1), 1);
         }},
        {"a FIFO as the zone file", true, [&] { Fifo("pipe.smz"); }, "pipe.smz",
         "not a regular file"},
        {"a FIFO where a zone's picture is looked for", true,
         [&] {
             savedZone("cave.smz", false);
             fs::remove(At("cave_img.png"));
             Fifo("cave_img.png");
         },
         "cave.smz", "", [](const Outcome& o) { EXPECT_EQ(o.zone->ImageGet(), nullptr); }},

        // Pictures past what one file may hold together (64 Mi pixels): refused from
        // the header of the picture that would pass it, before it is decoded.
        {"four of the largest pictures inside: up to the bound", false,
         [&] { WriteAll(At("four.smb"), BodyOfPictures(fourFull, true)); }, "four.smb", "",
         [](const Outcome& o) {
             EXPECT_EQ(o.body->iIndex, 4);
             for (int i = 0; i < 4; ++i) EXPECT_EQ(o.body->ImageExists(i), 0) << "none decodes";
         }},
        {"four of the largest and one pixel inside", false,
         [&] { WriteAll(At("five.smb"), BodyOfPictures(fourFullAndAPixel, true)); }, "five.smb",
         "pictures too large"},
        {"four of the largest and one pixel beside", false,
         [&] {
             WriteAll(At("beside.smb"), BodyOfPictures(fourFullAndAPixel, false));
             for (size_t i = 0; i < fourFullAndAPixel.size(); ++i)
                 WriteAll(At("beside_img" + std::to_string(i) + ".png"), fourFullAndAPixel[i]);
         },
         "beside.smb", "pictures too large"},
        {"32 of the largest inside", false,
         [&] {
             WriteAll(At("bomb.smb"),
                      BodyOfPictures(std::vector<std::vector<uint8_t>>(32, full), true));
         },
         "bomb.smb", "pictures too large"},

        // Malformed after an image record has set its mask colour.
        {"a body cut short after an image record", false,
         [&] {
             std::vector<uint8_t> b = BodyOfPictures({pixel}, true);
             b.resize(b.size() - 8);  // into the rig count
             WriteAll(At("cut.smb"), b);
         },
         "cut.smb",
         "cut short at byte " + std::to_string(BodyOfPictures({pixel}, true).size() - 8)},
        {"a zone cut short after its mask colour", true,
         [&] { WriteAll(At("cut.smz"), zoneCutAfterMask()); }, "cut.smz",
         "cut short at byte " + std::to_string(zoneCutAfterMask().size())},
        {"a body that loads sets the last record's mask colour", false,
         [&] { WriteAll(At("good.smb"), BodyOfPictures({pixel}, true)); }, "good.smb", "",
         [](const Outcome&) {
             int r, g, b;
             GfxGetMaskColor(r, g, b);
             EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({12, 34, 56}));
         }},

        // What else a load can say.
        {"no body file", false,
         [&] {
             WriteAll(At("text.smb"), {'h', 'e', 'l', 'l', 'o'});
         },
         "text.smb", "not a body file"},
        {"a bad image count", false,
         [&] {
             WriteAll(At("count.smb"), Bytes()
                                           .Text("B112")
                                           .Line("x")
                                           .Int(0)
                                           .Int(-1)
                                           .Int(0)
                                           .Int(-1)
                                           .Byte(1)
                                           .Int(-3)
                                           .Done());
         },
         "count.smb", "bad image count"},
        {"a mass slot outside its count", false,
         [&] { WriteAll(At("slot.smb"), Bytes().Text("B112").Line("x").Int(1).Int(5).Done()); },
         "slot.smb", "bad mass slot"},
        {"no zone file", true,
         [&] {
             WriteAll(At("text.smz"), {'h', 'e', 'l', 'l', 'o'});
         },
         "text.smz", "not a zone file"},
        {"a negative vertex count", true,
         [&] {
             WriteAll(At("verts.smz"), Bytes().Text("ZONE").Byte(112).Line("z").Int(-8).Done());
         },
         "verts.smz", "bad vertex count"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make();
        GfxSetMaskColor(0, 0, 0);
        const int bodies = TAdvBody::CountAll(), zones = TZone::CountActive();
        const int groups = nextColGroup;

        const Outcome o = LoadWithinTimeLimit(At(c.load), c.zone, dir);
        EXPECT_EQ(o.why, c.why);
        if (c.why.empty()) {
            ASSERT_TRUE(c.zone ? o.zone != nullptr : o.body != nullptr);
            if (c.check) c.check(o);
            if (o.body) o.body->Free();
            if (o.zone) o.zone->Free();
            continue;
        }
        EXPECT_EQ(o.body, nullptr);
        EXPECT_EQ(o.zone, nullptr);
        // The zone loader raises the read error for a file that is cut short or
        // malformed, and gives null for what is no zone file.
        EXPECT_EQ(o.raised,
                  c.zone && (c.why.rfind("cut short", 0) == 0 || c.why.rfind("bad", 0) == 0));
        // Nothing of a refused file is kept, and the host's settings are as they were.
        EXPECT_EQ(TAdvBody::CountAll(), bodies);
        EXPECT_EQ(TZone::CountActive(), zones);
        EXPECT_EQ(nextColGroup, groups);
        int r, g, b;
        GfxGetMaskColor(r, g, b);
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 0}));
    }
}

// The reason belongs to the last load on the thread: a load that succeeds clears it.
TEST_F(HostileFiles, ASuccessfulLoadClearsTheReason) {
    const auto load = [](const std::vector<uint8_t>& bytes) {
        return TAdvBody::Load(StreamSource(std::make_shared<MemoryStream>(bytes)), 0);
    };
    EXPECT_EQ(load({'B', '1'}), nullptr);
    EXPECT_EQ(TAdvBody::LastLoadError(), "cut short at byte 2");
    EXPECT_NE(load(BodyOfPictures({}, true)), nullptr);
    EXPECT_EQ(TAdvBody::LastLoadError(), "");
}

}  // namespace
}  // namespace sm::testing
