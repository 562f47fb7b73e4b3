#pragma once
// Unpacking of downloaded gzip files.

#include <string>

// Unpacks the gzip file `fname` next to itself as <name>.<filetype>.
void UnzipGZFile(const std::string& fname, const std::string& filetype);
