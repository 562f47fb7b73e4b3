#pragma once
// Unpacking of downloaded gzip files.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "hpr/Gzip.h"

// A compressed file that cannot be read or is not valid gzip data.
struct EDecompressError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The unpacked file's path: `fname` without its last three characters (the
// ".gz"), its extension (from the last "." of the file name) replaced by
// "." + `filetype`, or that appended when the name has none.
std::string UnzipGZOutputName(const std::string& fname, const std::string& filetype);

// Where unpacking stops: a small compressed file can unpack to far more than a disk holds.
struct TUnpackLimits {
    uint64_t maxBytes = 4096ull << 20;      // the unpacked size allowed
    uint64_t minFreeBytes = 100ull << 20;   // the free space on the output's disk left untouched
};

// Unpacks the gzip file `fname` next to itself under UnzipGZOutputName,
// replacing a file of that name. Every member of a multi-member file is
// unpacked, one after the other, as gunzip does; zero bytes after the last
// member are padding and ignored. The output is written under a hidden part
// name and takes its name only when complete. Throws EDecompressError naming
// the file; no output then remains.
void UnzipGZFile(const std::string& fname, const std::string& filetype, const TUnpackLimits& limits = {});

// UnzipGZFile for one file after another through the same input buffer and
// inflater: a season of small files costs no fresh megabytes per file.
class TGzipUnpacker {
public:
    explicit TGzipUnpacker(const TUnpackLimits& limits = {});
    void Unpack(const std::string& fname, const std::string& filetype);

private:
    TUnpackLimits limits_;
    std::unique_ptr<char[]> in_;
    TGzipInflater inflater_;
};
