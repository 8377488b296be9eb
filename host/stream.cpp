#include "stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sm {

std::FILE* FileOpenRead(const std::string& path, bool* notRegular) {
    if (notRegular) *notRegular = false;
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        ::close(fd);
        return nullptr;
    }
    // A regular file never blocks, but the flag has no business staying on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

size_t MemoryStream::Read(void* buf, size_t n) {
    size_t avail = data_.size() - pos_;
    size_t got = n < avail ? n : avail;
    if (got) std::memcpy(buf, data_.data() + pos_, got);
    pos_ += got;
    if (got < n) eof_ = true;
    return got;
}

size_t MemoryStream::Write(const void* buf, size_t n) {
    if (n == 0) return 0;
    if (n > data_.max_size() - pos_) return 0;
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, buf, n);
    pos_ += n;
    return n;
}

namespace {

/// A stream over a stdio file it owns.
class FileStream : public Stream {
public:
    explicit FileStream(std::FILE* f) : f_(f) {}
    ~FileStream() override {
        if (f_) std::fclose(f_);
    }
    size_t Read(void* buf, size_t n) override {
        if (!f_) return 0;
        size_t got = std::fread(buf, 1, n, f_);
        if (got < n) eof_ = true;
        return got;
    }
    size_t Write(const void* buf, size_t n) override { return f_ ? std::fwrite(buf, 1, n, f_) : 0; }
    bool Eof() const override { return eof_; }
    long Pos() const override { return f_ ? std::ftell(f_) : -1; }
    void Close() override {
        if (!f_) return;
        // Buffered bytes only reach the disk here; a writer must learn when they
        // could not, or it would take a cut-off file for a saved one.
        bool ok = std::fclose(f_) == 0;
        f_ = nullptr;
        if (!ok) StreamWriteError();
    }

private:
    std::FILE* f_;
    bool eof_ = false;
};

/// Borrows a caller's stream: reads and writes go straight through, so the
/// caller's position is exactly where they stopped, and closing only lets go.
class BorrowedStream : public Stream {
public:
    explicit BorrowedStream(StreamPtr s) : s_(std::move(s)) {}
    size_t Read(void* buf, size_t n) override { return s_ ? s_->Read(buf, n) : 0; }
    size_t Write(const void* buf, size_t n) override { return s_ ? s_->Write(buf, n) : 0; }
    bool Eof() const override { return s_ ? s_->Eof() : true; }
    long Pos() const override { return s_ ? s_->Pos() : -1; }
    void Close() override { s_.reset(); }

private:
    StreamPtr s_;
};

}  // namespace

void StreamReadError() {
    throw StreamError("Error reading from stream");
}
void StreamWriteError() {
    throw StreamError("Error writing to stream");
}

StreamPtr StreamOpenRead(const StreamSource& source, bool* notRegular) {
    if (notRegular) *notRegular = false;
    if (source.IsStream()) return std::make_shared<BorrowedStream>(source.stream);
    return StreamOverFile(FileOpenRead(source.path, notRegular));
}
StreamPtr StreamOpenWrite(const StreamSource& source) {
    if (source.IsStream()) return std::make_shared<BorrowedStream>(source.stream);
    if (source.path.empty()) return nullptr;
    return StreamOverFile(std::fopen(source.path.c_str(), "wb"));
}

StreamPtr StreamOverFile(std::FILE* file) {
    if (!file) return nullptr;
    return std::make_shared<FileStream>(file);
}

void StreamClose(const StreamPtr& stream) {
    if (stream) stream->Close();
}

void LEStream::ReadBytes(void* buf, size_t n) {
    if (n && s_->Read(buf, n) != n) StreamReadError();
}

uint8_t LEStream::ReadByte() {
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

int32_t LEStream::ReadInt() {
    uint8_t b[4];
    ReadBytes(b, 4);
    uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return static_cast<int32_t>(u);
}

float LEStream::ReadFloat() {
    int32_t bits = ReadInt();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string LEStream::ReadText(int n) {
    std::string text;
    if (n <= 0) return text;
    // A length read from a hostile file may be huge: grow only as bytes arrive.
    constexpr size_t kChunk = 64 * 1024;
    size_t want = static_cast<size_t>(n);
    while (text.size() < want) {
        size_t part = std::min(kChunk, want - text.size());
        size_t at = text.size();
        text.resize(at + part);
        size_t got = s_->Read(&text[at], part);
        if (got != part) StreamReadError();
    }
    return text;
}

std::string LEStream::ReadLine() {
    std::string line;
    uint8_t b;
    while (s_->Read(&b, 1) == 1) {
        if (b == '\n' || b == 0) break;
        if (b != '\r') line.push_back(static_cast<char>(b));
    }
    return line;
}

void LEStream::WriteBytes(const void* buf, size_t n) {
    if (n && s_->Write(buf, n) != n) StreamWriteError();
}

void LEStream::WriteByte(uint8_t v) {
    WriteBytes(&v, 1);
}

void LEStream::WriteInt(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    WriteBytes(b, 4);
}

void LEStream::WriteFloat(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteInt(bits);
}

void LEStream::WriteText(const std::string& text) {
    WriteBytes(text.data(), text.size());
}

void LEStream::WriteLine(const std::string& text) {
    WriteBytes(text.data(), std::min(text.find_first_of(std::string("\n\0", 2)), text.size()));
    WriteBytes("\r\n", 2);
}

}  // namespace sm
