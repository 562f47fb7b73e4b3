#pragma once
// What the parts of hprtrevald._core share: its exception, the check of what
// Python hands in, and the functions each part adds to the module.

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

// Raised for a file that cannot be read: the message names the file and,
// where the reader knows it, the line.
extern pybind11::object HprError;

// The file system takes a path up to its first NUL byte: one that holds one
// would name another file. Throws pybind11::value_error naming `what`.
void RefuseNulByte(const std::string& text, const char* what);

// read_file(): one production file's document as columns (_read.cpp).
pybind11::dict ReadFile(const std::string& path, bool includeFelled, const std::vector<std::string>& args);
