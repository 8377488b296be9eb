#include "file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

bool FileCopy(const std::string& source, const std::string& destination) {
    struct stat from, to;
    if (::stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) return false;
    // Opening the destination truncates it: copying a file onto itself would
    // destroy it, and it already holds the right bytes.
    if (::stat(destination.c_str(), &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino)
        return true;
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> buf(64 * 1024);
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buf.data(), 1, buf.size(), in);
        if (got && std::fwrite(buf.data(), 1, got, out) != got) {
            ok = false;
            break;
        }
        if (got < buf.size()) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) ::unlink(destination.c_str());
    return ok;
}

bool FileRename(const std::string& source, const std::string& destination) {
    return std::rename(source.c_str(), destination.c_str()) == 0;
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
