#pragma once
// Small helpers shared by the test programs.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// `data` as one gzip member.
std::string Gzip(const std::string& data);

// gzip data broken in the ways a transfer breaks it: what, and the bytes.
struct BrokenGzip {
    const char* what;
    std::string bytes;
};
std::vector<BrokenGzip> BrokenGzipCases();

// Sets TZ (nullptr: unsets it) for the lifetime of the object (tzset included),
// restoring it after.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* zone);
    ~ScopedTZ();

private:
    std::string old_;
    bool had_;
};

// Path of a real production file by its file name.
std::string RealFile(const std::string& name);

}  // namespace testsupport
