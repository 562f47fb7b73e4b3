#include "download/UnzipGZ.h"

#include <sys/statvfs.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "download/PartFile.h"

namespace {

constexpr size_t kChunk = 1048576;  // files of any size need no more than this per buffer
constexpr int kGzipWindowBits = 15 + 16;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(const std::string& fname, const std::string& what) {
    throw EDecompressError("Cannot unpack \"" + fname + "\": " + what);
}

class TInflater {
public:
    TInflater() {
        if (inflateInit2(&z_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
    }
    ~TInflater() { inflateEnd(&z_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    z_stream* operator->() { return &z_; }
    z_stream* get() { return &z_; }

private:
    z_stream z_{};
};

// Stops before the output passes the size limit or eats into the disk's last free space.
void CheckRoom(const std::string& fname, std::FILE* out, uint64_t total, size_t next, const TUnpackLimits& limits) {
    if (total > limits.maxBytes)
        Fail(fname, "the unpacked data exceed the limit of " + std::to_string(limits.maxBytes >> 20) +
                        " MB (setting \"MaxUnpackedMB\")");
    struct statvfs fsInfo {};
    if (next == 0 || fstatvfs(fileno(out), &fsInfo) != 0) return;
    const uint64_t freeBytes = static_cast<uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
    if (freeBytes < next || freeBytes - next < limits.minFreeBytes)
        Fail(fname, "the disk is nearly full: less than " + std::to_string(limits.minFreeBytes >> 20) +
                        " MB would remain free");
}

}  // namespace

std::string UnzipGZOutputName(const std::string& fname, const std::string& filetype) {
    std::string base = fname.substr(0, fname.size() >= 3 ? fname.size() - 3 : 0);
    const size_t nameStart = base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1;
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart) base.erase(dot);
    return base + "." + filetype;
}

void UnzipGZFile(const std::string& fname, const std::string& filetype, const TUnpackLimits& limits) {
    FilePtr in(std::fopen(fname.c_str(), "rb"));
    if (!in) Fail(fname, "the file cannot be opened");
    const std::string outName = UnzipGZOutputName(fname, filetype);

    TInflater z;
    std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
    TPartFile out(outName);
    if (!out.Open()) Fail(fname, "the output file \"" + outName + "\" cannot be created (" + std::strerror(errno) + ")");

    bool memberEnded = false;  // the last inflate call finished a member
    bool padding = false;      // zero bytes followed the last member
    bool anyInput = false;
    uint64_t total = 0;
    for (;;) {
        if (z->avail_in == 0) {
            const size_t got = std::fread(inBuf.data(), 1, kChunk, in.get());
            if (std::ferror(in.get())) Fail(fname, "read error");
            if (got == 0) break;
            anyInput = true;
            z->next_in = inBuf.data();
            z->avail_in = static_cast<uInt>(got);
        }
        if (memberEnded && (padding || z->next_in[0] == 0)) {
            // Some servers pad a file with zeros; as gzip does, only zeros may follow.
            padding = true;
            for (; z->avail_in > 0; ++z->next_in, --z->avail_in)
                if (z->next_in[0] != 0) Fail(fname, "data follow the zero padding after the compressed content");
            continue;
        }
        if (memberEnded) {
            // More bytes after a complete member: they must start the next one.
            if (inflateReset(z.get()) != Z_OK) Fail(fname, "zlib reset failed");
            memberEnded = false;
        }
        z->next_out = outBuf.data();
        z->avail_out = static_cast<uInt>(kChunk);
        const int rc = inflate(z.get(), Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            Fail(fname, std::string("not valid gzip data (") + (z->msg ? z->msg : zError(rc)) + ")");
        const size_t produced = kChunk - z->avail_out;
        total += produced;
        CheckRoom(fname, out.get(), total, produced, limits);
        if (produced > 0 && std::fwrite(outBuf.data(), 1, produced, out.get()) != produced)
            Fail(fname, "write error on \"" + outName + "\"");
        if (rc == Z_STREAM_END) memberEnded = true;
    }
    if (!anyInput) Fail(fname, "the file is empty");
    if (!memberEnded) Fail(fname, "unexpected end of file");
    if (!out.Commit()) Fail(fname, "write error on \"" + outName + "\" (" + std::strerror(errno) + ")");
}
