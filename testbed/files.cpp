#include "files.h"

#include <sprymesh.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testbed {

namespace fs = std::filesystem;

std::string DataDir() {
    std::string dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        dir = std::string(xdg) + "/sprymesh-testbed";
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.local/share/sprymesh-testbed";
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
    }
    return dir;
}

std::string DataPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const std::string dir = DataDir();
    return dir.empty() ? name : dir + "/" + name;
}

std::vector<std::string> SampleFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    std::vector<fs::path> places = {"media/samples"};
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // From a build folder: the repository's media, two or three levels up.
        for (fs::path p = self.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
            places.push_back(p / "media/samples");
    }
    for (const fs::path& dir : places) {
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file(ec) && (ext == ".smb" || ext == ".smz"))
                out.push_back(entry.path().string());
        }
        if (!out.empty()) break;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The library reports a failed load as a null object (or, for a file cut short, a
// stream error); what it cannot tell, the file itself can.
std::string LoadFailure(const std::string& path, LoadKind kind, const std::string& thrown) {
    const char* what = kind == LoadKind::Body ? "body" : "zone";
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return "no such file";
    if (fs::is_directory(st)) return "a folder, not a file";
    if (!fs::is_regular_file(st)) return "not a regular file";
    const auto size = fs::file_size(path, ec);
    if (!ec && size == 0) return "an empty file";
    // The library's own reason, where it gave one.
    const std::string why =
        kind == LoadKind::Body ? sm::TAdvBody::LastLoadError() : sm::TZone::LastLoadError();
    if (!why.empty()) return why;
    if (!thrown.empty()) return "cut short (" + thrown + ")";
    return std::string("not a ") + what + " file, or a damaged one";
}

}  // namespace testbed
