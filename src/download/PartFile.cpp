/*
 * Writes to a hidden part file and renames it to the final path as the last step. Open comes
 * first, then writes through get(), then Commit. The destructor removes whatever Commit did not
 * finish, so callers may leave early.
 */
#include "download/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

// Long names are cut so that the part name stays within the file system's limit.
constexpr size_t kMaxNamePart = 200;

}  // namespace

TPartFile::TPartFile(std::string finalPath) : final_(std::move(finalPath)) {}

TPartFile::~TPartFile() {
    if (file_) std::fclose(file_);
    if (!committed_ && !path_.empty()) unlink(path_.c_str());
}

bool TPartFile::Open() {
    const std::filesystem::path target(final_);
    const std::string folder = target.parent_path().string();
    // In process 42, "out/a.txt" first tries "out/.a.txt.part42-0"; rename cannot cross file
    // systems, so the part shares the target's folder.
    const std::string prefix = (folder.empty() ? "" : folder + "/") + "." +
                               target.filename().string().substr(0, kMaxNamePart) + ".part" +
                               std::to_string(getpid()) + "-";
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = prefix + std::to_string(n);
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        path_ = candidate;
        file_ = fdopen(fd, "wb");
        if (!file_) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        return true;
    }
    return false;
}

bool TPartFile::Commit() {
    // Cleared first: fclose ends the stream even when it fails, so the destructor must not close
    // it again.
    std::FILE* f = std::exchange(file_, nullptr);
    if (!f || std::fclose(f) != 0) return false;
    if (std::rename(path_.c_str(), final_.c_str()) != 0) return false;
    committed_ = true;
    return true;
}
