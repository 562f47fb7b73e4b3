#pragma once
// Unpacking of downloaded gzip files.

#include <stdexcept>
#include <string>

// A compressed file that cannot be read or is not valid gzip data.
struct EDecompressError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The unpacked file's path: `fname` without its last three characters (the
// ".gz"), its extension (from the last "." of the file name) replaced by
// "." + `filetype`, or that appended when the name has none.
std::string UnzipGZOutputName(const std::string& fname, const std::string& filetype);

// Unpacks the gzip file `fname` next to itself under UnzipGZOutputName,
// replacing a file of that name. Every member of a multi-member file is
// unpacked, one after the other, as gunzip does. Throws EDecompressError
// naming the file; the output may then remain partly written.
void UnzipGZFile(const std::string& fname, const std::string& filetype);
