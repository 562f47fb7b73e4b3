#include "download/UnzipGZ.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "hpr/Gzip.h"

namespace {

constexpr size_t kChunk = 1048576;  // files of any size need no more than this per buffer

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(const std::string& fname, const std::string& what) {
    throw EDecompressError("Cannot unpack \"" + fname + "\": " + what);
}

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

    std::vector<char> inBuf(kChunk);
    FilePtr out(std::fopen(outName.c_str(), "wb"));
    if (!out) Fail(fname, "the output file \"" + outName + "\" cannot be created");

    TGzipInflater inflater(kChunk);
    const auto write = [&](std::string_view piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size())
            Fail(fname, "write error on \"" + outName + "\"");
    };
    bool anyInput = false;
    for (;;) {
        const size_t got = std::fread(inBuf.data(), 1, kChunk, in.get());
        if (std::ferror(in.get())) Fail(fname, "read error");
        if (got == 0) break;
        anyInput = true;
        try {
            inflater.Feed(std::string_view(inBuf.data(), got), write);
        } catch (const EInflateError& e) {
            Fail(fname, e.what());
        }
    }
    if (!anyInput) Fail(fname, "the file is empty");
    if (!inflater.MemberEnded()) Fail(fname, "unexpected end of file");
    if (std::fclose(out.release()) != 0) Fail(fname, "write error on \"" + outName + "\"");
}
