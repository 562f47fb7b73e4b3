#include "hpr/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "hpr/Errors.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr uintptr_t kPage = 4096;
constexpr size_t kMallocHeader = 32;  // what the C library adds to a block it maps, rounded up
}  // namespace

void AdviseHugePages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // From the page the block starts in: when the mapping starts on a huge
    // page's border, that page is the first huge page's. Only huge pages whole
    // inside the advised range are ever used.
    const auto begin = reinterpret_cast<uintptr_t>(data) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes + kPage - 1) & ~(kPage - 1);
    if (end - begin >= kHugePage) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

size_t HugePageAllocationBytes(size_t bytes) {
    // A smaller block may come from the C library's heap, which reuses what
    // the block before left (a text after a text of about the same size):
    // rounded up, it no longer fits there and costs new pages every time.
    constexpr size_t kAlwaysMapped = size_t{32} << 20;
    if (bytes < kAlwaysMapped) return bytes;
    return (bytes + kMallocHeader + kHugePage - 1) / kHugePage * kHugePage - kMallocHeader;
}

void ReserveLargeText(std::string& text, size_t capacity) {
    // The string's own terminating NUL is part of its block.
    text.reserve(HugePageAllocationBytes(capacity + 1) - 1);
    AdviseHugePages(text.data(), text.capacity());
}

namespace {

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

ssize_t ReadSome(int fd, const std::string& path, char* to, size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd, to, n);
        if (got >= 0) return got;
        if (errno != EINTR) throw EReadError("Cannot read file \"" + path + "\": " + std::strerror(errno));
    }
}

[[noreturn]] void TooLarge(const std::string& path, uint64_t size, size_t maxBytes) {
    throw EReadError("Cannot read file \"" + path + "\": it is " + std::to_string(size) +
                     " bytes, more than the limit of " + std::to_string(maxBytes) + " bytes");
}

}  // namespace

std::string ReadWholeFile(const std::string& path, size_t room, size_t maxBytes) {
    // Opened without blocking and checked before reading: a FIFO would wait
    // for a writer forever, and a device such as /dev/zero never ends.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == EISDIR) throw EReadError("\"" + path + "\" is a folder, not a file");
        throw EReadError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw EReadError("Cannot read file \"" + path + "\": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EReadError("\"" + path + "\" is a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw EReadError("\"" + path + "\" is not a regular file (a device, pipe or socket)");

    if (static_cast<uint64_t>(st.st_size) > maxBytes) TooLarge(path, static_cast<uint64_t>(st.st_size), maxBytes);

    // One buffer of the file's size: growing a buffer copies a large file several times over.
    std::string bytes;
    ReserveLargeText(bytes, static_cast<size_t>(st.st_size) + room);
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ReadSome(fd.get(), path, bytes.data() + have, bytes.size() - have);
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    bytes.resize(have);
    // A file that grew while it was read is read to its end.
    char more[65536];
    while (const ssize_t got = ReadSome(fd.get(), path, more, sizeof more)) {
        if (static_cast<size_t>(got) > maxBytes - bytes.size()) TooLarge(path, bytes.size() + static_cast<size_t>(got), maxBytes);
        bytes.append(more, static_cast<size_t>(got));
    }
    return bytes;
}
