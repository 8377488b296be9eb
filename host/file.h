#pragma once
/// File-system operations and path helpers, and saving a file whole. Above the
/// streams (stream.h), which open files for reading on their own.
#include <cstdio>
#include <string>

#include "stream.h"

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
/// Makes a new empty file beside path under a name of its own: path, a dot, six
/// random characters and ".tmp", created exclusively and never through a link, so
/// that nothing already there (a user's own file, a link planted in the way) is
/// opened, truncated or replaced. Its descriptor, open for writing, with its name
/// in made; -1 (made empty) when no name could be made. mode: the permission bits
/// asked for (the umask applies).
int FileCreateBeside(const std::string& path, std::string& made, unsigned mode);
/// Saving a file so that it is only ever replaced by a complete new one. Every
/// saver that writes to a path goes through it:
///
///     SafeSave save(path);                   // follows links; refuses what is no file
///     StreamPtr s = save.Open();             // null: refused, or nothing can be made
///     ... write the whole content to s ...
///     if (!save.Commit()) return failure;    // the old file is still whole
///
/// - The content goes to a temporary file beside the destination, made for this
///   save under a name of its own (the destination's name, a dot, six random
///   characters and ".tmp", created exclusively), which Commit closes, syncs to the
///   disk and renames over the destination in one step. No other name beside the
///   destination is ever removed or replaced. Until then the old file is untouched;
///   a SafeSave dropped uncommitted deletes its temporary file.
/// - Symbolic links are followed: the new file is written beside the file the
///   link leads to and renamed over that file, so the link stays a link.
/// - The new file takes the permission bits of the file it replaces (and its owner
///   and group where the system allows); a new name gets the bits any new file
///   gets (0666 less the umask). SetMode chooses others.
/// - A destination that exists and is not a regular file (a folder, a device, a
///   FIFO, a socket), directly or through links, or a chain of links that never
///   ends, is refused: nothing is written beside it or renamed over it.
///
/// Two files saved together (a file and its picture) are committed one after the
/// other; a reader may see the first new and the second old between the renames.
class SafeSave {
public:
    explicit SafeSave(const std::string& path);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    /// False when the destination is refused.
    bool Allowed() const { return allowed_; }
    /// The file that Commit replaces: the destination with its links followed.
    const std::string& Target() const { return target_; }
    /// Permission bits for the new file instead of those of the file it replaces.
    void SetMode(unsigned mode);
    /// Makes the temporary file; null when the destination is refused or the file
    /// cannot be made. One stream per SafeSave.
    StreamPtr Open();
    /// Closes the stream (if its writer has not), syncs the file and renames it
    /// over the target. False, with the temporary file deleted and the target
    /// untouched, when any of that fails or nothing was opened.
    bool Commit();
    /// Deletes the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string target_;
    std::string temp_;
    bool allowed_ = false;
    bool exists_ = false;  // the target exists (a regular file)
    unsigned mode_ = 0;    // its permission bits, or those chosen by SetMode
    bool modeSet_ = false;
    unsigned uid_ = 0, gid_ = 0;
    StreamPtr stream_;
    bool made_ = false;  // the temporary file exists and is ours
};

/// Copies the regular file at path (links followed) to path + ".bak" through a
/// SafeSave, with the permission bits of the file copied. False when there is no
/// regular file at path or the copy cannot be made.
bool FileBackup(const std::string& path);

/// Where a saver writes a path: the absolute form, with "." + ext added when it has
/// no extension. Empty (refused) for an empty path or one naming a folder, with or
/// without the extension.
std::string SavePath(const std::string& path, const std::string& ext);

/// Writes to a caller's open stream through write, which raises StreamError when
/// it cannot; the stream stays open. 0 when written, -1 when not.
template <class Write>
int SaveToStream(const StreamSource& destination, const Write& write) {
    StreamGuard guard{StreamOpenWrite(destination)};
    if (!guard.s) return -1;
    try {
        LEStream out(guard.s);
        write(out);
        guard.Close();
    } catch (const StreamError&) {
        return -1;
    }
    return 0;
}

/// The path without its extension: the part from the last "." onward is dropped
/// when no "/" follows that ".".
std::string PathStripExt(const std::string& path);
/// The extension without its dot, or "" (same rule as PathStripExt).
std::string PathExt(const std::string& path);
/// The absolute form of a path: a relative one is joined to the current directory
/// with "/".
std::string PathAbsolute(const std::string& path);

}  // namespace sm
