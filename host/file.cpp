#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace sm {

int FileKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FILE_NONE;
    if (S_ISDIR(st.st_mode)) return FILE_DIR;
    if (S_ISREG(st.st_mode)) return FILE_FILE;
    return FILE_NONE;
}

bool FileDelete(const std::string& path) {
    return FileKind(path) == FILE_FILE && ::unlink(path.c_str()) == 0;
}

namespace {

/// Reads in to its end and hands the bytes to write, which returns how many it
/// took. False when a read fails or write takes fewer than it was given.
template <class Write>
bool CopyBytes(std::FILE* in, const Write& write) {
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const size_t got = std::fread(buf.data(), 1, buf.size(), in);
        if (got && write(buf.data(), got) != got) return false;
        if (got < buf.size()) return !std::ferror(in);
    }
}

}  // namespace

bool FileCopy(const std::string& source, const std::string& destination) {
    std::FILE* in = FileOpenRead(source);
    if (!in) return false;
    // Opening the destination truncates it: copying a file onto itself would
    // destroy it, and it already holds the right bytes.
    struct stat from, to;
    if (::fstat(::fileno(in), &from) == 0 && ::stat(destination.c_str(), &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
        std::fclose(in);
        return true;
    }
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = CopyBytes(in, [out](const char* b, size_t n) { return std::fwrite(b, 1, n, out); });
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) ::unlink(destination.c_str());
    return ok;
}

std::string SavePath(const std::string& path, const std::string& ext) {
    if (path.empty()) return "";
    std::string out = PathAbsolute(path);
    if (FileKind(out) == FILE_DIR) return "";
    if (PathStripExt(out) == out) out += "." + ext;
    return FileKind(out) == FILE_DIR ? "" : out;
}

bool FileRename(const std::string& source, const std::string& destination) {
    return std::rename(source.c_str(), destination.c_str()) == 0;
}

namespace {

// More links than any real chain has; a longer one is taken for a loop.
constexpr int kMaxLinks = 40;

// The folder part of a path, with its last "/", or "" for a bare name.
std::string DirPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Names drawn for a temporary file before a save gives up: one taken by chance is
// rare, dozens in a row mean something else is wrong.
constexpr int kTempAttempts = 64;

// Six characters of [0-9a-z], from a generator of this thread seeded once.
std::string RandomTag() {
    thread_local std::mt19937_64 gen([] {
        std::random_device rd;
        const uint64_t t =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (uint64_t(rd()) << 32 ^ rd()) ^ t ^ (uint64_t(::getpid()) << 20);
    }());
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    uint64_t bits = gen();
    std::string tag(6, '0');
    for (char& c : tag) {
        c = kChars[bits % 36];
        bits /= 36;
    }
    return tag;
}

// Syncs a file or folder to the disk; nothing to report when it cannot be.
void SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int FileCreateBeside(const std::string& path, std::string& made, unsigned mode) {
    // O_EXCL fails on anything already there (a user's own file, a folder, a link
    // planted in the way), and another name is drawn.
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        made = path + "." + RandomTag() + ".tmp";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    made.clear();
    return -1;
}

SafeSave::SafeSave(const std::string& path) {
    if (path.empty()) return;
    std::string p = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            // Nothing there (or nothing reachable): a new file, if its folder takes one.
            target_ = p;
            allowed_ = true;
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
            const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
            if (n < 0 || static_cast<size_t>(n) >= buf.size()) return;
            const std::string to(buf.data(), static_cast<size_t>(n));
            p = !to.empty() && to[0] == '/' ? to : DirPart(p) + to;
            continue;
        }
        if (!S_ISREG(st.st_mode)) return;  // a folder, device, FIFO or socket
        target_ = p;
        exists_ = true;
        mode_ = st.st_mode & 07777;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
        allowed_ = true;
        return;
    }
}

SafeSave::~SafeSave() {
    Abandon();
}

void SafeSave::SetMode(unsigned mode) {
    mode_ = mode & 07777;
    modeSet_ = true;
}

StreamPtr SafeSave::Open() {
    if (!allowed_ || made_ || stream_) return nullptr;
    const bool chosen = exists_ || modeSet_;
    // A name nobody else holds, made here: only the file made here is ever written,
    // renamed or removed.
    const int fd = FileCreateBeside(target_, temp_, chosen ? 0600 : 0666);
    if (fd < 0) return nullptr;
    made_ = true;
    // Owner first: changing it may clear the set-id bits the mode then restores.
    if (exists_ && ::fchown(fd, uid_, gid_) != 0) {
        // Not ours to give away; the permission bits below still apply.
    }
    if (chosen && ::fchmod(fd, mode_) != 0) {
        ::close(fd);
        Abandon();
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        Abandon();
        return nullptr;
    }
    stream_ = StreamOverFile(f);
    return stream_;
}

bool SafeSave::Commit() {
    if (!made_) return false;
    bool ok = true;
    try {
        StreamClose(stream_);
    } catch (const StreamError&) {
        ok = false;
    }
    stream_.reset();
    if (ok) SyncPath(temp_, O_NOFOLLOW);
    if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        Abandon();
        return false;
    }
    made_ = false;
    // The rename reaches the disk with its folder.
    const std::string dir = DirPart(target_);
    SyncPath(dir.empty() ? "." : dir, O_DIRECTORY);
    return true;
}

void SafeSave::Abandon() {
    if (stream_) {
        try {
            StreamClose(stream_);
        } catch (const StreamError&) {
        }
        stream_.reset();
    }
    if (made_) ::unlink(temp_.c_str());
    made_ = false;
}

bool FileBackup(const std::string& path) {
    std::FILE* in = FileOpenRead(path);
    if (!in) return false;
    struct stat st;
    if (::fstat(::fileno(in), &st) != 0) {
        std::fclose(in);
        return false;
    }
    SafeSave bak(path + ".bak");
    bak.SetMode(st.st_mode & 07777);
    StreamPtr out = bak.Open();
    if (!out) {
        std::fclose(in);
        return false;
    }
    const bool ok = CopyBytes(in, [&out](const char* b, size_t n) { return out->Write(b, n); });
    std::fclose(in);
    return ok && bak.Commit();
}

namespace {

// Index of the extension's dot, or npos when the last component has none.
size_t ExtDot(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::string::npos;
    return dot;
}

}  // namespace

std::string PathStripExt(const std::string& path) {
    size_t dot = ExtDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string PathExt(const std::string& path) {
    size_t dot = ExtDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string PathAbsolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> buf(256);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return path;
        buf.resize(buf.size() * 2);
    }
    std::string dir = buf.data();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + path;
}

}  // namespace sm
