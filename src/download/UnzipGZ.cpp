#include "download/UnzipGZ.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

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

}  // namespace

std::string UnzipGZOutputName(const std::string& fname, const std::string& filetype) {
    std::string base = fname.substr(0, fname.size() >= 3 ? fname.size() - 3 : 0);
    const size_t nameStart = base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1;
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart) base.erase(dot);
    return base + "." + filetype;
}

void UnzipGZFile(const std::string& fname, const std::string& filetype) {
    FilePtr in(std::fopen(fname.c_str(), "rb"));
    if (!in) Fail(fname, "the file cannot be opened");
    const std::string outName = UnzipGZOutputName(fname, filetype);

    TInflater z;
    std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
    FilePtr out(std::fopen(outName.c_str(), "wb"));
    if (!out) Fail(fname, "the output file \"" + outName + "\" cannot be created");

    bool memberEnded = false;  // the last inflate call finished a member
    bool anyInput = false;
    for (;;) {
        if (z->avail_in == 0) {
            const size_t got = std::fread(inBuf.data(), 1, kChunk, in.get());
            if (std::ferror(in.get())) Fail(fname, "read error");
            if (got == 0) break;
            anyInput = true;
            z->next_in = inBuf.data();
            z->avail_in = static_cast<uInt>(got);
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
        if (produced > 0 && std::fwrite(outBuf.data(), 1, produced, out.get()) != produced)
            Fail(fname, "write error on \"" + outName + "\"");
        if (rc == Z_STREAM_END) memberEnded = true;
    }
    if (!anyInput) Fail(fname, "the file is empty");
    if (!memberEnded) Fail(fname, "unexpected end of file");
    if (std::fclose(out.release()) != 0) Fail(fname, "write error on \"" + outName + "\"");
}
