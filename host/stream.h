#pragma once
/// Byte streams over files and memory, the little-endian wrapper the file formats
/// use, and the stream error. The bottom of file access: file.h stands on it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "object.h"

namespace sm {

/// Raised by reads past the end ("Error reading from stream") and by failed
/// writes ("Error writing to stream").
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Raise the read error and the write error above.
[[noreturn]] void StreamReadError();
[[noreturn]] void StreamWriteError();

/// A sequential byte stream.
class Stream : public Object {
public:
    /// Reads up to n bytes; returns how many were read (fewer only at the end).
    virtual size_t Read(void* buf, size_t n) = 0;
    /// Writes n bytes; returns how many were written (fewer on failure).
    virtual size_t Write(const void* buf, size_t n) = 0;
    /// True once a read has found the end.
    virtual bool Eof() const = 0;
    /// Byte position from the start.
    virtual long Pos() const = 0;
    /// Releases what the stream holds; further reads and writes fail.
    virtual void Close() {}
};
using StreamPtr = std::shared_ptr<Stream>;

/// A stream over a growable byte buffer (reads and writes share one position).
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    size_t Read(void* buf, size_t n) override;
    size_t Write(const void* buf, size_t n) override;
    bool Eof() const override { return eof_; }
    long Pos() const override { return static_cast<long>(pos_); }
    void Seek(size_t pos) {
        pos_ = pos < data_.size() ? pos : data_.size();
        eof_ = false;
    }
    const std::vector<uint8_t>& Bytes() const { return data_; }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    bool eof_ = false;
};

/// Where a reader or writer gets its bytes: a path, or a stream the caller opened
/// (used without taking ownership: closing the wrapper leaves it open).
struct StreamSource {
    StreamSource() = default;
    StreamSource(const char* p) : path(p ? p : "") {}
    StreamSource(std::string p) : path(std::move(p)) {}
    StreamSource(StreamPtr s) : stream(std::move(s)) {}
    /// Any concrete stream, e.g. a std::shared_ptr<MemoryStream>.
    template <class S, class = std::enable_if_t<std::is_base_of_v<Stream, S>>>
    StreamSource(std::shared_ptr<S> s) : stream(std::move(s)) {}
    bool IsStream() const { return stream != nullptr; }
    std::string path;
    StreamPtr stream;
};

/// Opens a regular file for reading, never waiting: the path is opened without
/// blocking (a FIFO or a device would wait for a writer or for data) and the opened
/// descriptor, not the name, is checked to be a regular file, so nothing can be
/// put in its place between the check and the reading. Null when the path cannot
/// be opened or is no regular file; *notRegular (when given) tells the second.
std::FILE* FileOpenRead(const std::string& path, bool* notRegular = nullptr);
/// Opens a file for reading, or wraps an open stream. Null when the file cannot
/// be opened or is no regular file (see FileOpenRead: a FIFO or a device is never
/// waited on); *notRegular (when given) tells the second.
StreamPtr StreamOpenRead(const StreamSource& source, bool* notRegular = nullptr);
/// Opens (creates or truncates) a file for writing, or wraps an open stream.
StreamPtr StreamOpenWrite(const StreamSource& source);
/// A stream over a stdio file, which it owns from now on (closing the stream
/// closes the file). Null for a null file.
StreamPtr StreamOverFile(std::FILE* file);
/// Closes a stream opened by StreamOpenRead/StreamOpenWrite. A file's buffered
/// bytes are written here: raises StreamError("Error writing to stream") when they
/// cannot be.
void StreamClose(const StreamPtr& stream);

/// Closes what StreamOpenRead/StreamOpenWrite opened, however the reader or writer
/// leaves (a caller's stream stays open: only the wrapper is closed).
struct StreamGuard {
    StreamPtr s;
    /// Closing flushes a file: a writer calls this itself to learn of a failure.
    void Close() {
        StreamPtr t = std::move(s);
        if (t) StreamClose(t);
    }
    ~StreamGuard() {
        try {
            Close();
        } catch (const StreamError&) {
        }
    }
};

/// Little-endian reads and writes over a stream. Reads past the end raise
/// StreamError("Error reading from stream"); failed writes raise
/// StreamError("Error writing to stream").
class LEStream {
public:
    explicit LEStream(StreamPtr s) : s_(std::move(s)) {}
    Stream& Base() { return *s_; }
    const StreamPtr& Ptr() const { return s_; }

    uint8_t ReadByte();
    int32_t ReadInt();
    float ReadFloat();
    /// Reads n bytes, one character each.
    std::string ReadText(int n);
    /// Reads bytes up to an LF, a zero byte or the end; drops every CR. Never raises.
    std::string ReadLine();
    /// Reads exactly n bytes into buf.
    void ReadBytes(void* buf, size_t n);

    void WriteByte(uint8_t v);
    void WriteInt(int32_t v);
    void WriteFloat(float v);
    /// Writes the low 8 bits of each character; no length, no terminator.
    void WriteText(const std::string& text);
    /// Writes the text followed by CR LF: the text up to its first LF or zero
    /// character, which is what ReadLine gives back (the rest, written, would be
    /// read as whatever follows the line).
    void WriteLine(const std::string& text);
    void WriteBytes(const void* buf, size_t n);

private:
    StreamPtr s_;
};

}  // namespace sm
