#include "replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orb {

namespace {

const char kMagic[4] = {'S', 'Q', 'R', 'P'};

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t GetInt(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void PutRecord(std::vector<uint8_t>& out, const ReplayFrame& f) {
    PutInt(out, f.clock);
    out.insert(out.end(), {f.down, f.hitUp, f.hitSpace, f.hitEscape, f.hitMouse, 0, 0, 0});
}

}  // namespace

ReplayFrame ReplayCapture(const sm::InputState& s, int clock) {
    ReplayFrame f;
    f.clock = clock;
    if (s.down[sm::KEY_LEFT]) f.down |= REPLAY_DOWN_LEFT;
    if (s.down[sm::KEY_RIGHT]) f.down |= REPLAY_DOWN_RIGHT;
    if (s.down[sm::KEY_UP]) f.down |= REPLAY_DOWN_UP;
    if (s.down[sm::KEY_SPACE]) f.down |= REPLAY_DOWN_SPACE;
    f.hitUp = Clamp8(s.hits[sm::KEY_UP]);
    f.hitSpace = Clamp8(s.hits[sm::KEY_SPACE]);
    f.hitEscape = Clamp8(s.hits[sm::KEY_ESCAPE]);
    f.hitMouse = Clamp8(s.buttonHits[sm::MOUSE_LEFT]);
    return f;
}

sm::InputState ReplayInput(const ReplayFrame& f) {
    sm::InputState s;
    s.down[sm::KEY_LEFT] = (f.down & REPLAY_DOWN_LEFT) ? 1 : 0;
    s.down[sm::KEY_RIGHT] = (f.down & REPLAY_DOWN_RIGHT) ? 1 : 0;
    s.down[sm::KEY_UP] = (f.down & REPLAY_DOWN_UP) ? 1 : 0;
    s.down[sm::KEY_SPACE] = (f.down & REPLAY_DOWN_SPACE) ? 1 : 0;
    s.hits[sm::KEY_UP] = f.hitUp;
    s.hits[sm::KEY_SPACE] = f.hitSpace;
    s.hits[sm::KEY_ESCAPE] = f.hitEscape;
    s.buttonHits[sm::MOUSE_LEFT] = f.hitMouse;
    return s;
}

std::vector<uint8_t> ReplayEncode(const Replay& r) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutInt(out, kReplayVersion);
    PutInt(out, r.mode);
    PutInt(out, r.renderer);
    for (const ReplayFrame& f : r.frames) PutRecord(out, f);
    return out;
}

namespace {

std::string TooLong() {
    return "replay longer than " + std::to_string(kReplayMaxFrames) + " frames";
}

std::string Truncated(size_t stray) {
    return "truncated replay file (" + std::to_string(stray) +
           " stray bytes after the last whole frame)";
}

bool ReadHeader(sm::Stream& in, Replay& r, std::string& error) {
    uint8_t head[kReplayHeaderSize];
    if (in.Read(head, sizeof head) != sizeof head || std::memcmp(head, kMagic, 4) != 0) {
        error = "not a replay file (no SQRP header)";
        return false;
    }
    int version = GetInt(&head[4]);
    if (version != kReplayVersion) {
        error = "unsupported replay version " + std::to_string(version);
        return false;
    }
    r.mode = GetInt(&head[8]);
    r.renderer = GetInt(&head[12]);
    if (r.mode < 1 || r.mode > 4) {
        error = "bad graphics mode " + std::to_string(r.mode) + " in replay header";
        return false;
    }
    if (r.renderer != 0 && r.renderer != 1) {
        error = "bad renderer " + std::to_string(r.renderer) + " in replay header";
        return false;
    }
    return true;
}

// Reads up to `limit` records, fewer when the stream ends first; false on a bad
// record or a partial one at the end.
bool ReadFrames(sm::Stream& in, size_t limit, Replay& r, std::string& error) {
    uint8_t p[kReplayRecordSize];
    while (r.frames.size() < limit) {
        size_t got = in.Read(p, sizeof p);
        if (got == 0) break;
        if (got < sizeof p) {
            error = Truncated(got);
            return false;
        }
        ReplayFrame f;
        f.clock = GetInt(p);
        f.down = p[4];
        f.hitUp = p[5];
        f.hitSpace = p[6];
        f.hitEscape = p[7];
        f.hitMouse = p[8];
        if ((f.down & ~0x0F) != 0 || p[9] != 0 || p[10] != 0 || p[11] != 0) {
            error = "bad frame record " + std::to_string(r.frames.size());
            return false;
        }
        r.frames.push_back(f);
    }
    return true;
}

bool ReadStream(sm::Stream& in, Replay& out, std::string& error) {
    Replay r;
    if (!ReadHeader(in, r, error) || !ReadFrames(in, kReplayMaxFrames, r, error)) return false;
    if (r.frames.size() == kReplayMaxFrames) {
        uint8_t more[kReplayRecordSize];
        size_t got = in.Read(more, sizeof more);
        if (got != 0) {
            error = got == sizeof more ? TooLong() : Truncated(got);
            return false;
        }
    }
    out = std::move(r);
    return true;
}

// The format has no frame count: the file's size says how many records it holds, so
// it is known, and bounded, before any record is read. Only a file over the bound is
// refused before its records are read.
bool ReadFile(const std::string& path, Replay& out, std::string& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot open replay file " + path;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    sm::StreamPtr in = sm::StreamOpenRead(path);
    if (!in) {
        error = "cannot open replay file " + path;
        return false;
    }
    Replay r;
    std::string why;
    const uint64_t size = uint64_t(st.st_size);
    const uint64_t body = size > kReplayHeaderSize ? size - kReplayHeaderSize : 0;
    bool ok = ReadHeader(*in, r, why);
    const size_t count = size_t(std::min<uint64_t>(body / kReplayRecordSize, kReplayMaxFrames + 1));
    if (ok && count > kReplayMaxFrames) {
        why = TooLong();
        ok = false;
    }
    // Whole records first, so that the first fault in the file's order is named, as
    // from a stream.
    if (ok) {
        r.frames.reserve(count);
        ok = ReadFrames(*in, count, r, why);
        if (ok && r.frames.size() != count) {
            why = "file ended before the " + std::to_string(count) + " frames its size holds";
            ok = false;
        }
    }
    if (ok && body % kReplayRecordSize != 0) {
        why = Truncated(body % kReplayRecordSize);
        ok = false;
    }
    sm::StreamClose(in);
    if (!ok) {
        error = path + ": " + why;
        return false;
    }
    out = std::move(r);
    return true;
}

}  // namespace

bool ReplayDecode(const std::vector<uint8_t>& bytes, Replay& out, std::string& error) {
    sm::MemoryStream in(bytes);
    return ReadStream(in, out, error);
}

bool ReplayRead(const sm::StreamSource& source, Replay& out, std::string& error) {
    if (!source.IsStream()) return ReadFile(source.path, out, error);
    sm::StreamPtr in = sm::StreamOpenRead(source);
    bool ok = in && ReadStream(*in, out, error);
    sm::StreamClose(in);
    return ok;
}

ReplayWriter::~ReplayWriter() {
    Abandon();
}

bool ReplayWriter::Open(const std::string& path) {
    Abandon();
    error_.clear();
    target_ = path;
    // A link names the file it points to; that file is the one replaced.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
    }
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Fail("not a regular file");
        if (::access(target_.c_str(), W_OK) != 0) return Fail(std::strerror(errno));
    } else if (errno != ENOENT) {
        return Fail(std::strerror(errno));
    }
    part_ = target_ + ".part";
    // Never through a link, never into a device or a pipe left in the way.
    int fd = ::open(part_.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::string why = std::strerror(errno);
        part_.clear();
        return Fail(why);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        part_.clear();
        return Fail(target_ + ".part is in the way and not a regular file");
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        return Fail(std::strerror(errno));
    }
    return true;
}

bool ReplayWriter::Begin(int mode, int renderer) {
    Replay header;
    header.mode = mode;
    header.renderer = renderer;
    return Put(ReplayEncode(header));
}

bool ReplayWriter::Write(const ReplayFrame& frame) {
    std::vector<uint8_t> bytes;
    PutRecord(bytes, frame);
    return Put(bytes);
}

bool ReplayWriter::Put(const std::vector<uint8_t>& bytes) {
    if (!file_) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0)
        return Fail(std::strerror(errno));
    return true;
}

bool ReplayWriter::Close() {
    if (!file_) return false;
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) return Fail(std::strerror(errno));
    int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) return Fail(std::strerror(errno));
    if (std::rename(part_.c_str(), target_.c_str()) != 0) return Fail(std::strerror(errno));
    part_.clear();
    return true;
}

bool ReplayWriter::Fail(const std::string& what) {
    error_ = what;
    Abandon();
    return false;
}

void ReplayWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!part_.empty()) ::unlink(part_.c_str());
    part_.clear();
}

}  // namespace orb
