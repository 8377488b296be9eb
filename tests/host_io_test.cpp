/*
 * Tests the host I/O layer: little-endian reading and writing through LEStream, memory and file
 * streams and the wrappers opened around a caller's stream, path and file helpers, PNG saving and
 * loading, and hook chains. Inputs come either from a MemoryStream built by Mem or from a fresh
 * temporary directory made by the TempDir fixture. ErrorOf turns a thrown StreamError into its
 * message, so failure cases compare text. MakePng assembles PNGs byte by byte with zlib, which
 * lets loader cases reach colour types and corruptions the saver never writes. The hook tests
 * share one global registry, so each takes new ids from HookAllocId.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "file.h"
#include "hook.h"
#include "png_io.h"
#include "stream.h"

namespace sm {
namespace {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<MemoryStream> Mem(const std::string& s) {
    // The range constructor copies s.size() bytes, so embedded NULs, as in std::string("x\0y", 3),
    // reach the stream.
    return std::make_shared<MemoryStream>(Bytes(s.begin(), s.end()));
}

// Runs f and returns the StreamError message it raised, or "" when none.
std::string ErrorOf(const std::function<void()>& f) {
    // Only StreamError is caught; any other exception escapes and fails the test. A call that
    // raises nothing gives "", so comparing against an expected message still fails visibly.
    try {
        f();
    } catch (const StreamError& e) {
        return e.what();
    }
    return "";
}

// A directory of its own for each test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array
        // rather than a pointer to a literal.
        char tmpl[] = "/tmp/sm_host_io_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // std::filesystem::remove_all deletes the links the tests create without following them, so
    // their targets outside the tree are not touched.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// ---------------------------------------------------------------- little-endian

TEST(LEStreamTest, WritesLittleEndianAndReadsBack) {
    auto mem = std::make_shared<MemoryStream>();
    LEStream le(mem);
    le.WriteByte(0xAB);
    le.WriteInt(0x01020304);
    le.WriteInt(-2);
    le.WriteFloat(1.0f);
    le.WriteFloat(-0.1f);
    le.WriteText(std::string("h\xE9\0!", 4));
    le.WriteLine("ok");

    // Each value is stored low byte first. 0x01020304 becomes 4 3 2 1, -2 in two's complement
    // becomes FE FF FF FF, and each float is written as its IEEE bits. WriteText adds no length
    // and no terminator and keeps the NUL. WriteLine appends CR LF (13, 10).
    const Bytes expected = {0xAB, 4, 3,    2,    1,    0xFE, 0xFF, 0xFF, 0xFF,
                            0,    0, 0x80, 0x3F, 0xCD, 0xCC, 0xCC, 0xBD, 'h',
                            0xE9, 0, '!',  'o',  'k',  13,   10};
    EXPECT_EQ(mem->Bytes(), expected);

    // LEStream reads through the shared MemoryStream, so seeking that stream rewinds the reader as
    // well.
    mem->Seek(0);
    EXPECT_EQ(le.ReadByte(), 0xAB);
    EXPECT_EQ(le.ReadInt(), 0x01020304);
    EXPECT_EQ(le.ReadInt(), -2);
    EXPECT_EQ(le.ReadFloat(), 1.0f);
    EXPECT_EQ(le.ReadFloat(), -0.1f);
    EXPECT_EQ(le.ReadText(4), std::string("h\xE9\0!", 4));
    EXPECT_EQ(le.ReadLine(), "ok");
    // Reading exactly up to the last byte does not set Eof. Only a short read does, as
    // MemoryStreamTest shows.
    EXPECT_FALSE(mem->Eof());
}

TEST(LEStreamTest, FloatBitsSurviveExactly) {
    // Bit patterns are compared rather than float values because NaN never equals itself and -0.0
    // equals +0.0, so a float comparison could miss a changed bit.
    const uint32_t patterns[] = {0x7FC00001u, 0xFF800000u, 0x00000001u, 0x80000000u};
    for (uint32_t bits : patterns) {
        float f;
        std::memcpy(&f, &bits, 4);
        auto mem = std::make_shared<MemoryStream>();
        LEStream le(mem);
        le.WriteFloat(f);
        mem->Seek(0);
        float back = le.ReadFloat();
        uint32_t backBits;
        std::memcpy(&backBits, &back, 4);
        EXPECT_EQ(backBits, bits);
    }
}

TEST(LEStreamTest, ReadLineRules) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;  // successive ReadLine results
    };
    // These cases show the rules: LF ends a line, NUL also ends one, and CR is dropped wherever it
    // appears. A line missing its terminator is still returned, and reading at the end gives ""
    // without raising. For "a\rb\r\n\rc", dropping the CRs gives "ab", then "c", then "".
    const Case cases[] = {
        {"ab\r\ncd\r\n", {"ab", "cd", ""}},
        {"a\rb\r\n\rc", {"ab", "c", ""}},  // CR dropped anywhere
        {std::string("x\0y", 3), {"x", "y"}},
        {"\n\n", {"", "", ""}},
        {"no end", {"no end", "", ""}},
        {"", {"", ""}},
        {"\r\r\r", {"", ""}},
    };
    for (const Case& c : cases) {
        LEStream le(Mem(c.input));
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(le.ReadLine(), c.lines[i])
                << "input " << testing::PrintToString(c.input) << " line " << i;
    }
}

TEST(LEStreamTest, ReadingPastTheEndRaises) {
    struct Case {
        const char* what;
        std::string input;
        std::function<void(LEStream&)> read;
    };
    // Every short read raises the same message, whatever the type. "abc" holds 3 of an int's 4
    // bytes. In "second int", 7 bytes satisfy the first int and leave 3 for the second. A count of
    // INT_MAX over 4 bytes must raise just as 5 does.
    const Case cases[] = {
        {"byte", "", [](LEStream& le) { le.ReadByte(); }},
        {"int", "abc", [](LEStream& le) { le.ReadInt(); }},
        {"float", "ab", [](LEStream& le) { le.ReadFloat(); }},
        {"text", "abcd", [](LEStream& le) { le.ReadText(5); }},
        {"huge text", "abcd", [](LEStream& le) { le.ReadText(INT_MAX); }},
        {"bytes", "a",
         [](LEStream& le) {
             char b[2];
             le.ReadBytes(b, 2);
         }},
        {"second int", "abcdefg",
         [](LEStream& le) {
             le.ReadInt();
             le.ReadInt();
         }},
    };
    for (const Case& c : cases) {
        LEStream le(Mem(c.input));
        EXPECT_EQ(ErrorOf([&] { c.read(le); }), "Error reading from stream") << c.what;
    }
}

TEST(LEStreamTest, EmptyAndNegativeTextReadNothing) {
    // Counts of zero or less return "" and consume nothing, so the final ReadText(2) still gets
    // both bytes.
    LEStream le(Mem("xy"));
    EXPECT_EQ(le.ReadText(0), "");
    EXPECT_EQ(le.ReadText(-5), "");
    EXPECT_EQ(le.ReadText(INT_MIN), "");
    EXPECT_EQ(le.ReadText(2), "xy");
}

// Accepts a fixed number of bytes, then refuses the rest.
class ShortStream : public Stream {
public:
    // room_ counts how many more bytes Write accepts across all calls, not per call.
    explicit ShortStream(size_t room) : room_(room) {}
    // Reads always return 0 and Eof is always true; only writes are exercised.
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t n) override {
        // Partial writes work like this: with room 6, WriteInt(1) takes 4 bytes and leaves 2, so
        // WriteInt(2) gets only 2 of its 4 bytes through.
        size_t took = n < room_ ? n : room_;
        room_ -= took;
        return took;
    }
    bool Eof() const override { return true; }
    long Pos() const override { return 0; }

private:
    size_t room_;
};

TEST(LEStreamTest, FailedWritesRaise) {
    LEStream le(std::make_shared<ShortStream>(6));
    le.WriteInt(1);
    EXPECT_EQ(ErrorOf([&] { le.WriteInt(2); }), "Error writing to stream");
    // With no room left, even an empty line fails, because WriteLine still writes CR LF.
    EXPECT_EQ(ErrorOf([&] { le.WriteLine(""); }), "Error writing to stream");
}

// ---------------------------------------------------------------- streams

TEST_F(TempDir, FileStreamWritesAndReadsBack) {
    // A missing file opened for reading, or a path in a missing directory opened for writing,
    // gives null rather than raising.
    EXPECT_EQ(StreamOpenRead(Path("missing")), nullptr);
    EXPECT_EQ(StreamOpenWrite(Path("no/such/dir")), nullptr);

    StreamPtr out = StreamOpenWrite(Path("f.bin"));
    ASSERT_NE(out, nullptr);
    LEStream w(out);
    w.WriteInt(77);
    w.WriteLine("line");
    StreamClose(out);
    // The LEStream still holds the closed stream; writing through it raises instead of crashing.
    EXPECT_EQ(ErrorOf([&] { w.WriteByte(1); }), "Error writing to stream");

    StreamPtr in = StreamOpenRead(Path("f.bin"));
    ASSERT_NE(in, nullptr);
    LEStream r(in);
    EXPECT_EQ(r.ReadInt(), 77);
    // Base() exposes the stream beneath the LEStream. Its position is 4 after one int.
    EXPECT_EQ(r.Base().Pos(), 4);
    EXPECT_EQ(r.ReadLine(), "line");
    EXPECT_EQ(ErrorOf([&] { r.ReadByte(); }), "Error reading from stream");
    EXPECT_TRUE(in->Eof());
    // A stream opened for reading refuses writes with the write error.
    EXPECT_EQ(ErrorOf([&] { r.WriteByte(1); }), "Error writing to stream");
    StreamClose(in);
}

TEST(StreamTest, ClosingAWrapperLeavesTheCallersStreamOpenAndPositioned) {
    auto mem = Mem("abcdef");
    // Opening a caller's stream returns a distinct wrapper. Closing the wrapper leaves mem open
    // and positioned where the wrapper stopped, so reading 2 bytes through it leaves "cd" next.
    StreamPtr reader = StreamOpenRead(mem);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader, mem);
    EXPECT_EQ(LEStream(reader).ReadText(2), "ab");
    StreamClose(reader);
    EXPECT_EQ(LEStream(mem).ReadText(2), "cd");

    // The writer starts at mem's position 4 and overwrites "ef" with "XY". The closed wrapper
    // refuses writes, while mem still accepts "!" at its own position, which gives "abcdXY!".
    StreamPtr writer = StreamOpenWrite(mem);
    LEStream(writer).WriteText("XY");
    StreamClose(writer);
    EXPECT_EQ(ErrorOf([&] { LEStream(writer).WriteByte(0); }), "Error writing to stream");
    LEStream(mem).WriteText("!");
    EXPECT_EQ(std::string(mem->Bytes().begin(), mem->Bytes().end()), "abcdXY!");
}

TEST_F(TempDir, WrapperOverAnOpenFileDoesNotCloseIt) {
    StreamPtr file = StreamOpenWrite(Path("f.txt"));
    ASSERT_NE(file, nullptr);
    StreamPtr wrapper = StreamOpenWrite(file);
    LEStream(wrapper).WriteText("one");
    StreamClose(wrapper);
    LEStream(file).WriteText("two");
    StreamClose(file);

    StreamPtr in = StreamOpenRead(Path("f.txt"));
    // ReadLine returns everything to the end because the file has no line terminator, so both
    // writes must have landed, in order.
    EXPECT_EQ(LEStream(in).ReadLine(), "onetwo");
}

TEST(StreamTest, CloseReportsBytesThatNeverReachedTheDisk) {
    // Writes to /dev/full fail for lack of space. WriteText succeeding means the bytes were only
    // buffered, so the failure can surface only when StreamClose flushes them, and it must raise
    // there.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    StreamPtr s = StreamOpenWrite("/dev/full");
    ASSERT_NE(s, nullptr);
    LEStream(s).WriteText("buffered");
    EXPECT_EQ(ErrorOf([&] { StreamClose(s); }), "Error writing to stream");
}

TEST(MemoryStreamTest, OverwritesAndExtendsAtItsPosition) {
    MemoryStream m(Bytes{1, 2, 3, 4});
    // Writing at position 2 overwrites 3 and 4 and appends one byte, growing the data to 5.
    // Reading 4 bytes from position 3 gets 2 and sets Eof. Seeking to 100 clamps to the size, 5,
    // and clears Eof.
    m.Seek(2);
    const uint8_t in[] = {9, 9, 9};
    EXPECT_EQ(m.Write(in, 3), 3u);
    EXPECT_EQ(m.Bytes(), (Bytes{1, 2, 9, 9, 9}));
    uint8_t out[4];
    m.Seek(3);
    EXPECT_EQ(m.Read(out, 4), 2u);
    EXPECT_TRUE(m.Eof());
    m.Seek(100);
    EXPECT_EQ(m.Pos(), 5);
    EXPECT_FALSE(m.Eof());
}

// ---------------------------------------------------------------- files and paths

TEST(PathTest, ExtensionRules) {
    struct Case {
        std::string path, stripped, ext;
    };
    // The extension is the text after the last dot of the final component; dots in directory names
    // do not count. A trailing dot gives an empty extension and is stripped. A leading-dot name
    // counts wholly as an extension, so "a/.hidden" strips to "a/".
    const Case cases[] = {
        {"cave.smz", "cave", "smz"},
        {"dir.v2/cave", "dir.v2/cave", ""},
        {"dir.v2/cave.old.smb", "dir.v2/cave.old", "smb"},
        {"/abs/path/x.", "/abs/path/x", ""},
        {"noext", "noext", ""},
        {"", "", ""},
        {"a/.hidden", "a/", "hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathStripExt(c.path), c.stripped) << c.path;
        EXPECT_EQ(PathExt(c.path), c.ext) << c.path;
    }
}

TEST(PathTest, AbsoluteJoinsRelativePathsToTheCurrentDirectory) {
    std::string cwd = std::filesystem::current_path().string();
    // A relative path gets the current directory and a slash prefixed. An absolute path comes back
    // unchanged.
    EXPECT_EQ(PathAbsolute("media/faces.png"), cwd + "/media/faces.png");
    EXPECT_EQ(PathAbsolute("x.smz"), cwd + "/x.smz");
    EXPECT_EQ(PathAbsolute("/etc/hosts"), "/etc/hosts");
}

TEST_F(TempDir, KindCopyRenameDelete) {
    EXPECT_EQ(FileKind(dir_), FILE_DIR);
    EXPECT_EQ(FileKind(Path("a")), FILE_NONE);
    // An empty path reports FILE_NONE, and copying a missing source fails.
    EXPECT_EQ(FileKind(""), FILE_NONE);
    EXPECT_FALSE(FileCopy(Path("a"), Path("b")));

    StreamPtr s = StreamOpenWrite(Path("a"));
    // The content has no line terminator, so ReadLine below returns the whole file and compares
    // every copied byte.
    LEStream(s).WriteText(std::string(100000, 'q') + "end");
    StreamClose(s);
    EXPECT_EQ(FileKind(Path("a")), FILE_FILE);

    EXPECT_TRUE(FileCopy(Path("a"), Path("b")));
    // Copying a file onto itself succeeds and leaves the content whole, as the loop below checks
    // for "a".
    EXPECT_TRUE(FileCopy(Path("a"), Path("a")));  // onto itself: left intact
    for (const char* name : {"a", "b"}) {
        StreamPtr in = StreamOpenRead(Path(name));
        EXPECT_EQ(LEStream(in).ReadLine(), std::string(100000, 'q') + "end") << name;
    }
    // A directory source and a target in a missing directory are both refused.
    EXPECT_FALSE(FileCopy(dir_, Path("c")));
    EXPECT_FALSE(FileCopy(Path("a"), Path("no/such/c")));

    // Rename replaces an existing target; afterwards only "a" exists.
    EXPECT_TRUE(FileRename(Path("b"), Path("a")));
    EXPECT_EQ(FileKind(Path("b")), FILE_NONE);
    EXPECT_EQ(FileKind(Path("a")), FILE_FILE);

    // FileDelete refuses directories and returns false for a file already gone.
    EXPECT_FALSE(FileDelete(dir_));
    EXPECT_TRUE(FileDelete(Path("a")));
    EXPECT_FALSE(FileDelete(Path("a")));
    EXPECT_EQ(FileKind(Path("a")), FILE_NONE);
}

// ---------------------------------------------------------------- PNG

Pixmap Gradient(int w, int h) {
    // Each channel is a different function of x and y, so a transposed, flipped or channel-swapped
    // result differs. uint8_t keeps only the low 8 bits; for 37 x 19, alpha stays between 201 and
    // 255.
    Pixmap p;
    p.width = w;
    p.height = h;
    p.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p.rgba[(size_t(y) * w + x) * 4];
            px[0] = uint8_t(x * 7);
            px[1] = uint8_t(y * 13);
            px[2] = uint8_t(x ^ y);
            px[3] = uint8_t(255 - x - y);
        }
    return p;
}

void PutBE(Bytes& b, uint32_t v) {
    // PNG stores its integers big-endian.
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A chunk is length, type, data and CRC. The CRC covers the type and data but not the length,
// which is why `at` is taken after the length is written.
void PutChunk(Bytes& b, const char* type, const Bytes& data) {
    PutBE(b, uint32_t(data.size()));
    size_t at = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    PutBE(b, uint32_t(crc32(0, b.data() + at, uInt(b.size() - at))));
}

// A well-formed PNG of any type, from unfiltered rows of packed samples.
Bytes MakePng(uint32_t w, uint32_t h, int depth, int colorType, const Bytes& rows,
              const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    // The fixed PNG signature comes first.
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    PutBE(ihdr, w);
    PutBE(ihdr, h);
    // After depth and colour type, the compression, filter and interlace fields are all 0: the
    // standard methods with no interlace.
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colorType), 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    for (const auto& [type, data] : extra) PutChunk(png, type, data);
    // compressBound gives the worst-case size and compress writes the real size back. rows must
    // already start each row with its filter byte, 0 for none.
    uLongf size = compressBound(uLong(rows.size()));
    Bytes z(size);
    compress(z.data(), &size, rows.data(), uLong(rows.size()));
    z.resize(size);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}

bool LoadBytes(const Bytes& b, Pixmap& out) {
    MemoryStream m(b);
    return PngLoad(m, out);
}

TEST_F(TempDir, PngSavedToAPathLoadsBackTheSamePixels) {
    Pixmap src = Gradient(37, 19);
    for (int level : {0, 5, 9}) {
        // Round trips at compression levels 0, 5 and 9 must return identical pixels, alpha
        // included.
        ASSERT_TRUE(PngSave(src, Path("p.png"), level)) << level;
        StreamPtr in = StreamOpenRead(Path("p.png"));
        ASSERT_NE(in, nullptr);
        Pixmap back;
        ASSERT_TRUE(PngLoad(*in, back)) << level;
        EXPECT_EQ(back.width, 37);
        EXPECT_EQ(back.height, 19);
        EXPECT_EQ(back.rgba, src.rgba);
        StreamClose(in);
    }
    // This check and the .part check below require that no side file remains after a save succeeds
    // or fails.
    EXPECT_EQ(FileKind(Path("p.png.tmp")), FILE_NONE);
    EXPECT_FALSE(PngSave(src, Path("no/such/p.png"), 5));
    // A save that cannot replace its target leaves it, and nothing else, behind.
    std::filesystem::create_directory(Path("d.png"));
    // The target is a directory: the save fails and the directory survives.
    EXPECT_FALSE(PngSave(src, Path("d.png"), 5));
    EXPECT_EQ(FileKind(Path("d.png")), FILE_DIR);
    EXPECT_EQ(FileKind(Path("d.png.part")), FILE_NONE);
    // An empty pixmap and an rgba buffer one byte short of width * height * 4 are refused. The
    // short one must also leave no file behind.
    EXPECT_FALSE(PngSave(Pixmap(), Path("empty.png"), 5));
    Pixmap tooFew = src;
    tooFew.rgba.pop_back();
    EXPECT_FALSE(PngSave(tooFew, Path("short.png"), 5));
    EXPECT_EQ(FileKind(Path("short.png")), FILE_NONE);
}

// What each saver of a path does with the file it replaces. The picture saver and
// a plain SafeSave are held to the same rules.
TEST_F(TempDir, SavesFollowLinksKeepPermissionsAndRefuseWhatIsNoFile) {
    namespace fs = std::filesystem;
    const Pixmap px = Gradient(5, 4);
    Bytes png;
    {
        auto mem = std::make_shared<MemoryStream>();
        // The bytes expected on disk come from saving the same pixmap into memory. This relies on
        // PngSave giving the same bytes for the same input and level.
        ASSERT_TRUE(PngSave(px, StreamSource(mem), 5));
        png = mem->Bytes();
    }
    const Bytes raw = {'n', 'e', 'w'};
    struct Saver {
        const char* what;
        std::function<bool(const std::string&)> save;
        Bytes content;
    } savers[] = {
        {"PngSave", [&](const std::string& p) { return PngSave(px, p, 5); }, png},
        {"SafeSave",
         [&](const std::string& p) {
             SafeSave save(p);
             StreamPtr s = save.Open();
             // Any failed step, a short write included, makes the save report false; Commit is
             // what replaces the target.
             return s && s->Write(raw.data(), raw.size()) == raw.size() && save.Commit();
         },
         raw},
    };
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    auto put = [](const std::string& p, unsigned mode) {
        // chmod after writing sets the exact mode, whatever the umask.
        std::ofstream(p) << "old";
        ::chmod(p.c_str(), mode);
    };
    auto mode = [](const std::string& p) {
        struct stat st;
        // stat follows links, so on a link this reports the target's mode. The mask 07777 keeps
        // the special bits, and a failed stat gives 0.
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // The umask can only be read by setting it, so it is restored at once. New files are expected
    // to get 0666 & ~mask, e.g. 0644 under umask 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const Saver& sv : savers) {
        SCOPED_TRACE(sv.what);
        // Each saver starts from a fresh tree, so the previous saver's results cannot leak into
        // its checks.
        fs::remove_all(dir_);
        fs::create_directories(Path("sub"));
        put(Path("sub/target"), 0640);
        // link2 points to link, which points to sub/target; dangling points to a missing
        // sub/nothing; to-pipe points to a FIFO; loop points to itself.
        fs::create_symlink("sub/target", Path("link"));
        fs::create_symlink("link", Path("link2"));  // a chain
        fs::create_symlink("sub/nothing", Path("dangling"));
        put(Path("private"), 0600);
        ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
        fs::create_symlink("pipe", Path("to-pipe"));
        fs::create_symlink("loop", Path("loop"));

        // Saving through the chain writes the final target. Both links stay links, and the target
        // keeps 0640.
        EXPECT_TRUE(sv.save(Path("link2")));
        EXPECT_TRUE(fs::is_symlink(Path("link")) && fs::is_symlink(Path("link2")));
        EXPECT_EQ(read(Path("sub/target")), sv.content);
        EXPECT_EQ(mode(Path("sub/target")), 0640u);
        // Saving through a dangling link creates its target with the default mode.
        EXPECT_TRUE(sv.save(Path("dangling")));
        EXPECT_TRUE(fs::is_symlink(Path("dangling")));
        EXPECT_EQ(read(Path("sub/nothing")), sv.content);
        EXPECT_EQ(mode(Path("sub/nothing")), 0666u & ~mask);
        // An existing private file keeps 0600 and is not widened to the default mode.
        EXPECT_TRUE(sv.save(Path("private")));
        EXPECT_EQ(read(Path("private")), sv.content);
        EXPECT_EQ(mode(Path("private")), 0600u);

        for (const char* refused : {"pipe", "to-pipe", "loop", "sub"}) {
            SCOPED_TRACE(refused);
            // A FIFO, a link to one, a self-loop and a directory are all refused.
            EXPECT_FALSE(sv.save(Path(refused)));
        }
        EXPECT_TRUE(fs::is_fifo(Path("pipe")));
        EXPECT_TRUE(fs::is_symlink(Path("to-pipe")));
        EXPECT_TRUE(fs::is_symlink(Path("loop")));
        // The full listing must match the tree as set up, so a refused or finished save has left
        // no extra name anywhere.
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            names.push_back(e.path().lexically_relative(dir_).string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  std::vector<std::string>({"dangling", "link", "link2", "loop", "pipe", "private",
                                            "sub", "sub/nothing", "sub/target", "to-pipe"}));
    }
    fs::create_directories(dir_);
}

TEST(PngTest, PngInsideAStreamIsReadExactlyAndLeavesTheStreamAfterIt) {
    auto mem = std::make_shared<MemoryStream>();
    LEStream le(mem);
    le.WriteInt(1111);
    Pixmap a = Gradient(5, 3), b = Gradient(2, 9);
    // Two PNGs lie back to back between two ints. PngLoad must consume exactly one PNG, so the
    // next read starts right after it.
    ASSERT_TRUE(PngSave(a, mem, 9));
    ASSERT_TRUE(PngSave(b, mem, 0));
    le.WriteInt(2222);

    mem->Seek(0);
    EXPECT_EQ(le.ReadInt(), 1111);
    Pixmap back;
    ASSERT_TRUE(PngLoad(*mem, back));
    EXPECT_EQ(back.rgba, a.rgba);
    // The second PNG is read through a wrapper. Closing the wrapper leaves mem positioned after
    // that PNG, so 2222 follows and then the end.
    StreamPtr wrapped = StreamOpenRead(mem);  // the way file readers hand it on
    ASSERT_TRUE(PngLoad(*wrapped, back));
    StreamClose(wrapped);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.rgba, b.rgba);
    EXPECT_EQ(le.ReadInt(), 2222);
    EXPECT_EQ(ErrorOf([&] { le.ReadByte(); }), "Error reading from stream");
}

TEST(PngTest, EveryColourTypeBecomesRgba8) {
    struct Case {
        const char* what;
        Bytes png;
        Bytes rgba;  // of a 2 x 1 picture
    };
    const Case cases[] = {
        {"gray 1-bit", MakePng(2, 1, 1, 0, {0, 0x40}), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"gray 8 + tRNS",
         MakePng(2, 1, 8, 0, {0, 7, 9}, {{"tRNS", {0, 7}}}),
         {7, 7, 7, 0, 9, 9, 9, 255}},
        {"gray-alpha 16",
         MakePng(2, 1, 16, 4, {0, 0x12, 0x34, 0xFF, 0xFF, 0xAB, 0xCD, 0, 0}),
         {0x12, 0x12, 0x12, 0xFF, 0xAB, 0xAB, 0xAB, 0}},
        {"rgb 8", MakePng(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgb 16",
         MakePng(2, 1, 16, 2, {0, 1, 0, 2, 0, 3, 0, 0xFE, 0, 0xFD, 0, 0xFC, 0}),
         {1, 2, 3, 255, 0xFE, 0xFD, 0xFC, 255}},
        {"palette 4-bit + tRNS",
         MakePng(2, 1, 4, 3, {0, 0x10}, {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {128}}}),
         {40, 50, 60, 255, 10, 20, 30, 128}},
    };
    for (const Case& c : cases) {
        Pixmap out;
        ASSERT_TRUE(LoadBytes(c.png, out)) << c.what;
        EXPECT_EQ(out.width, 2) << c.what;
        EXPECT_EQ(out.height, 1) << c.what;
        EXPECT_EQ(out.rgba, c.rgba) << c.what;
    }
}

TEST(PngTest, CorruptOrTruncatedDataGivesFalse) {
    auto mem = std::make_shared<MemoryStream>();
    ASSERT_TRUE(PngSave(Gradient(16, 16), mem, 6));
    const Bytes good = mem->Bytes();
    // 25 is the IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4 of CRC. The offset
    // holds only if PngSave writes nothing between IHDR and IDAT.
    const size_t idatData = 8 + 25 + 8;  // signature, IHDR chunk, IDAT length and type

    std::vector<std::pair<std::string, Bytes>> cases;
    // The cuts fall in the empty file, inside the signature, just after it, inside IHDR, just
    // after it, inside the IDAT data and at the middle. size - 12 removes the 12-byte IEND chunk
    // exactly, and size - 1 removes one byte.
    for (size_t cut : {size_t(0), size_t(4), size_t(8), size_t(20), size_t(33), idatData + 3,
                       good.size() / 2, good.size() - 12, good.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
    }
    Bytes sig = good;
    sig[1] = 'Q';
    cases.push_back({"signature", sig});
    Bytes idat = good;
    // This flips a byte of compressed data inside IDAT.
    idat[idatData + 5] ^= 0x55;
    cases.push_back({"IDAT byte flipped", idat});
    Bytes hugeLen = good;
    // Offset 8 is the high byte of the IHDR length, which makes the declared length enormous.
    hugeLen[8] = 0x7F;
    cases.push_back({"IHDR length huge", hugeLen});
    Bytes badType = good;
    // Offset 12 is the first letter of the IHDR type.
    badType[12] = '1';
    cases.push_back({"chunk type not letters", badType});
    cases.push_back({"width 0", MakePng(0, 1, 8, 6, {0, 1, 2, 3, 4})});
    cases.push_back({"bad depth", MakePng(1, 1, 3, 2, {0, 1, 2, 3})});
    // A 4 x 4 RGBA image needs 4 * (1 + 16) = 68 bytes but gets 10.
    cases.push_back({"too little image data", MakePng(4, 4, 8, 6, Bytes(10, 0))});
    cases.push_back({"over the size cap", MakePng(20000, 1, 8, 6, Bytes(80001, 0))});
    cases.push_back({"far larger than its data", MakePng(16384, 16384, 8, 6, Bytes(100, 0))});
    cases.push_back({"palette without PLTE", MakePng(1, 1, 8, 3, {0, 0})});

    for (const auto& [what, bytes] : cases) {
        Pixmap out;
        // width starts at 3 so the checks below see that a failed load resets the output rather
        // than leaving it as it was.
        out.width = 3;
        EXPECT_FALSE(LoadBytes(bytes, out)) << what;
        EXPECT_EQ(out.width, 0) << what;
        EXPECT_TRUE(out.rgba.empty()) << what;
    }
}

// A few kilobytes of 1-bit data can stand for a huge picture: the pixel count is
// capped, not only the sides.
TEST(PngTest, PixelCountIsCapped) {
    // Width kPngMaxSide times this many rows reaches the cap exactly, as the equality below
    // requires; one more row exceeds it.
    const uint32_t rows = uint32_t(kPngMaxPixels / kPngMaxSide);
    auto blank = [](uint32_t w, uint32_t h) {
        // Each row is one filter byte plus (w + 7) / 8 bytes of 1-bit samples; w = 9, for example,
        // gives 3 bytes.
        return MakePng(w, h, 1, 0, Bytes(size_t(h) * (1 + (w + 7) / 8), 0));
    };
    Pixmap out;
    ASSERT_TRUE(LoadBytes(blank(kPngMaxSide, rows), out));
    EXPECT_EQ(int64_t(out.width) * out.height, kPngMaxPixels);
    EXPECT_FALSE(LoadBytes(blank(kPngMaxSide, rows + 1), out));
    EXPECT_FALSE(LoadBytes(blank(4097, 4097), out));
    // A failed load empties out, even though the earlier success had filled it.
    EXPECT_TRUE(out.rgba.empty());
}

// ---------------------------------------------------------------- hooks

struct Tag : Object {
    explicit Tag(std::string t) : text(std::move(t)) {}
    std::string text;
};

std::string TextOf(const ObjectPtr& o) {
    // The cast gives null for null or non-Tag data, shown as "<null>" so swallowed data appears in
    // expected strings.
    auto tag = std::dynamic_pointer_cast<Tag>(o);
    return tag ? tag->text : "<null>";
}

// A hook that appends its context's text to the data's text.
ObjectPtr Append(int, const ObjectPtr& data, void* context) {
    // context must point at a NUL-terminated string. The tests pass static arrays, so the pointers
    // stay valid while the hooks remain registered.
    return std::make_shared<Tag>(TextOf(data) + static_cast<const char*>(context));
}

TEST(HookTest, IdsAreFreshAndAnEmptyChainReturnsTheData) {
    // Ids start at 1 and rise by one. An id with no hooks returns its data unchanged, null
    // included.
    int a = HookAllocId(), b = HookAllocId();
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_FALSE(HookHas(a));
    auto data = std::make_shared<Tag>("d");
    EXPECT_EQ(HookRun(a, data), data);
    EXPECT_EQ(HookRun(a, nullptr), nullptr);
}

TEST(HookTest, ChainRunsInOrderEachOnThePreviousResult) {
    int id = HookAllocId(), other = HookAllocId();
    static char one[] = "1", two[] = "2", three[] = "3";
    // HookAdd returns a handle for HookRemove. Hooks run in the order added, each on the previous
    // result, so ">" becomes ">123". The capturing hook records the id HookRun passed it.
    int h1 = HookAdd(id, Append, one);
    int h2 = HookAdd(id, Append, two);
    HookAdd(id, Append, three);
    HookAdd(other, Append, one);
    int seenId = 0;
    HookAdd(id, [&](int got, const ObjectPtr& d, void*) {
        seenId = got;
        return d;
    });
    EXPECT_TRUE(HookHas(id));
    EXPECT_EQ(TextOf(HookRun(id, std::make_shared<Tag>(">"))), ">123");
    EXPECT_EQ(seenId, id);

    // Removing h2 drops "2". An unknown handle, or a real handle under a different id, changes
    // nothing, and the other chain is unaffected.
    HookRemove(id, h2);
    HookRemove(id, 99999);
    HookRemove(HookAllocId(), h1);
    EXPECT_EQ(TextOf(HookRun(id, std::make_shared<Tag>(">"))), ">13");
    EXPECT_EQ(TextOf(HookRun(other, std::make_shared<Tag>(">"))), ">1");

    // A hook that swallows the data: later hooks see null.
    HookAdd(id, [](int, const ObjectPtr&, void*) { return ObjectPtr(); });
    // After the hook that returns null, Append sees null data, which gives "<null>2".
    HookAdd(id, Append, two);
    EXPECT_EQ(TextOf(HookRun(id, std::make_shared<Tag>(">"))), "<null>2");
}

TEST(HookTest, AHookMayRemoveItselfWhileTheChainRuns) {
    int id = HookAllocId();
    static char a[] = "a", b[] = "b";
    int self = 0;
    // self is captured by reference, so the hook reads its handle after HookAdd has assigned it.
    // On the first run the rest of the chain still runs ("xa"); the second run no longer includes
    // it.
    self = HookAdd(id, [&](int i, const ObjectPtr& d, void*) {
        HookRemove(i, self);
        return std::make_shared<Tag>(TextOf(d) + "x");
    });
    int h = HookAdd(id, Append, a);
    EXPECT_EQ(TextOf(HookRun(id, std::make_shared<Tag>(""))), "xa");
    EXPECT_EQ(TextOf(HookRun(id, std::make_shared<Tag>(""))), "a");
    HookRemove(id, h);
    // Removing the last hook empties the chain, and the id can take new hooks afterwards.
    EXPECT_FALSE(HookHas(id));
    HookAdd(id, Append, b);
    EXPECT_EQ(TextOf(HookRun(id, std::make_shared<Tag>(""))), "b");
}

}  // namespace
}  // namespace sm
