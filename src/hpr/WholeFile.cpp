#include "hpr/WholeFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hpr/Errors.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

void ReserveLargeText(std::string& text, size_t capacity) {
    text.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the (still untouched) allocation; the
    // advice is a hint, and its failure changes nothing but the speed.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(text.data());
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + text.capacity()) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

std::string ReadWholeFile(const std::string& path, size_t room) {
    std::error_code dirEc;
    if (std::filesystem::is_directory(path, dirEc)) throw EReadError("\"" + path + "\" is a folder, not a file");
    std::ifstream f(path, std::ios::binary);
    if (!f) throw EReadError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    // One buffer of a regular file's size: growing a stream buffer copies a
    // large file several times over.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec) {
            std::string bytes;
            ReserveLargeText(bytes, static_cast<size_t>(size) + room);
            bytes.resize(static_cast<size_t>(size));
            f.read(bytes.data(), static_cast<std::streamsize>(size));
            if (f.bad()) throw EReadError("Cannot read file \"" + path + "\"");
            bytes.resize(static_cast<size_t>(f.gcount()));
            return bytes;
        }
    }
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) throw EReadError("Cannot read file \"" + path + "\"");
    std::string bytes = std::move(s).str();
    bytes.reserve(bytes.size() + room);
    return bytes;
}
