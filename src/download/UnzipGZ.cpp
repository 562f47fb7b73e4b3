/*
 * Unpacks a gzip file in chunks of kChunk bytes, so the input buffer does not grow with the file.
 * Unpack feeds each chunk to the inflater, whose output goes to a callback that counts it, checks
 * the limits and writes it to a TPartFile. The part is committed only after the whole input has
 * been read and accepted. On an error Fail throws, and unwinding closes the input and removes the
 * part.
 */
#include "download/UnzipGZ.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "download/PartFile.h"

namespace {

constexpr size_t kChunk = 1048576;  // files of any size need no more than this per buffer

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(const std::string& fname, const std::string& what) {
    throw EDecompressError("Cannot unpack \"" + fname + "\": " + what);
}

// Stops before the output passes the size limit or eats into the disk's last free space.
void CheckRoom(const std::string& fname, std::FILE* out, uint64_t total, size_t next, const TUnpackLimits& limits) {
    // The total already counts the piece about to be written, so output of exactly maxBytes passes
    // and the piece that goes over is not written.
    if (total > limits.maxBytes)
        Fail(fname, "the unpacked data exceed the limit of " + std::to_string(limits.maxBytes >> 20) +
                        " MB (setting \"MaxUnpackedMB\")");
    struct statvfs fsInfo {};
    if (next == 0 || fstatvfs(fileno(out), &fsInfo) != 0) return;
    const uint64_t freeBytes = static_cast<uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
    // The first test keeps the unsigned subtraction from wrapping. With the default 100 MB reserve
    // and 1 MB to write, 101 MB free is enough and 100 MB is not.
    if (freeBytes < next || freeBytes - next < limits.minFreeBytes)
        Fail(fname, "the disk is nearly full: less than " + std::to_string(limits.minFreeBytes >> 20) +
                        " MB would remain free");
}

}  // namespace

std::string UnzipGZOutputName(const std::string& fname, const std::string& filetype) {
    std::string base = fname.substr(0, fname.size() >= 3 ? fname.size() - 3 : 0);
    const size_t nameStart = base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1;
    const size_t dot = base.find_last_of('.');
    // A dot in a folder name does not count: "a.d/x.gz" with "csv" gives "a.d/x.csv", not "a.csv".
    if (dot != std::string::npos && dot >= nameStart) base.erase(dot);
    return base + "." + filetype;
}

void UnzipGZFile(const std::string& fname, const std::string& filetype, const TUnpackLimits& limits) {
    TGzipUnpacker(limits).Unpack(fname, filetype);
}

TGzipUnpacker::TGzipUnpacker(const TUnpackLimits& limits)
    : limits_(limits), in_(new char[kChunk]), inflater_(kChunk) {}

void TGzipUnpacker::Unpack(const std::string& fname, const std::string& filetype) {
    FilePtr in(std::fopen(fname.c_str(), "rb"));
    if (!in) Fail(fname, "the file cannot be opened");
    const std::string outName = UnzipGZOutputName(fname, filetype);

    TPartFile out(outName);
    if (!out.Open()) Fail(fname, "the output file \"" + outName + "\" cannot be created (" + std::strerror(errno) + ")");

    // The inflater may still hold the state of an earlier file that failed halfway.
    inflater_.Reset();
    uint64_t total = 0;
    const auto write = [&](std::string_view piece) {
        total += piece.size();
        CheckRoom(fname, out.get(), total, piece.size(), limits_);
        if (std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size())
            Fail(fname, "write error on \"" + outName + "\"");
    };
    bool anyInput = false;
    for (;;) {
        const size_t got = std::fread(in_.get(), 1, kChunk, in.get());
        // Checked before the count, as a failed read can also return 0 and would pass for the end
        // of the file.
        if (std::ferror(in.get())) Fail(fname, "read error");
        if (got == 0) break;
        anyInput = true;
        try {
            inflater_.Feed(std::string_view(in_.get(), got), write);
        } catch (const EInflateError& e) {
            Fail(fname, e.what());
        }
    }
    if (!anyInput) Fail(fname, "the file is empty");
    if (!inflater_.MemberEnded()) Fail(fname, "unexpected end of file");
    if (!out.Commit()) Fail(fname, "write error on \"" + outName + "\" (" + std::strerror(errno) + ")");
}
