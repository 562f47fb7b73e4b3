#pragma once
// Reading a file whole: the one place every file the program reads passes.

#include <cstddef>
#include <string>

// The file's bytes. `room` reserves that much capacity beyond them, so a
// later in-place edit of a large file needs no second buffer. Throws
// EReadError naming the file when it is a folder or cannot be opened or read.
std::string ReadWholeFile(const std::string& path, size_t room = 0);
