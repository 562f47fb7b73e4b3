/*
 * Gives the tests their scratch folders, whole-file reads and writes, gzip data both good and
 * broken, and a switchable time zone. TempDir and ScopedTZ undo their effect when they go out of
 * scope. BrokenGzipCases spoils the output of Gzip. Failures in set-up are thrown as exceptions.
 */
#include "TestSupport.h"

#include <zlib.h>

#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>

#include "hpr/WholeFile.h"

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("hprtrevald-test-" + std::to_string(rd()));
        // Returns false when the name already exists, so a folder left by another run is not
        // shared; another random name is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }

std::string Gzip(const std::string& data) {
    z_stream z{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound leaves room for a single deflate call with Z_FINISH to complete.
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

std::vector<BrokenGzip> BrokenGzipCases() {
    const std::string good = Gzip(std::string(5000, 'x') + "tail");
    std::string corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0x55;
    return {
        {"magic bytes only", "\x1F\x8B"},
        {"truncated", good.substr(0, good.size() - 10)},
        {"corrupt", corrupt},
        {"garbage after the member", good + "garbage"},
    };
}

ScopedTZ::ScopedTZ(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied, since setenv may invalidate the pointer from getenv.
    if (had_) old_ = old;
    if (zone)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
    tzset();
}

ScopedTZ::~ScopedTZ() {
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

std::string RealFile(const std::string& name) { return std::string(HPR_REAL_DATA_DIR) + "/" + name; }

}  // namespace testsupport
