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

bool ReplayDecode(const std::vector<uint8_t>& bytes, Replay& out, std::string& error) {
    if (bytes.size() < kReplayHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a replay file (no SQRP header)";
        return false;
    }
    int version = GetInt(&bytes[4]);
    if (version != kReplayVersion) {
        error = "unsupported replay version " + std::to_string(version);
        return false;
    }
    Replay r;
    r.mode = GetInt(&bytes[8]);
    r.renderer = GetInt(&bytes[12]);
    if (r.mode < 1 || r.mode > 4) {
        error = "bad graphics mode " + std::to_string(r.mode) + " in replay header";
        return false;
    }
    if (r.renderer != 0 && r.renderer != 1) {
        error = "bad renderer " + std::to_string(r.renderer) + " in replay header";
        return false;
    }
    size_t body = bytes.size() - kReplayHeaderSize;
    if (body % kReplayRecordSize != 0) {
        error = "truncated replay file (" + std::to_string(body % kReplayRecordSize) +
                " stray bytes after the last whole frame)";
        return false;
    }
    size_t n = body / kReplayRecordSize;
    r.frames.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &bytes[kReplayHeaderSize + i * kReplayRecordSize];
        ReplayFrame& f = r.frames[i];
        f.clock = GetInt(p);
        f.down = p[4];
        f.hitUp = p[5];
        f.hitSpace = p[6];
        f.hitEscape = p[7];
        f.hitMouse = p[8];
        if ((f.down & ~0x0F) != 0 || p[9] != 0 || p[10] != 0 || p[11] != 0) {
            error = "bad frame record " + std::to_string(i);
            return false;
        }
    }
    out = std::move(r);
    return true;
}

bool ReplayRead(const std::string& path, Replay& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open replay file " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error = "cannot read replay file " + path;
        return false;
    }
    if (!ReplayDecode(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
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
