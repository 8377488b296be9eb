#pragma once
/// File-system operations and path helpers.
#include <string>

namespace sm {

enum { FILE_NONE = 0, FILE_FILE = 1, FILE_DIR = 2 };

/// 0 nothing there, 1 a file, 2 a directory.
int FileKind(const std::string& path);
/// Deletes a file; true on success.
bool FileDelete(const std::string& path);
/// Copies a file's bytes; true on success.
bool FileCopy(const std::string& source, const std::string& destination);
/// Renames source over destination (atomic on one file system); true on success.
bool FileRename(const std::string& source, const std::string& destination);
/// The path without its extension: the part from the last "." onward is dropped
/// when no "/" follows that ".".
std::string PathStripExt(const std::string& path);
/// The extension without its dot, or "" (same rule as PathStripExt).
std::string PathExt(const std::string& path);
/// The absolute form of a path: a relative one is joined to the current directory
/// with "/".
std::string PathAbsolute(const std::string& path);

}  // namespace sm
