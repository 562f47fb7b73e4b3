// gzip unpacking of downloaded files: any bytes either unpack to the output
// file or are refused with EDecompressError naming the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "download/UnzipGZ.h"

namespace {

// The folder is made on the first call and stays the same for the life of the process; mkdtemp
// puts a unique suffix in place of XXXXXX, so fuzzers running side by side do not overwrite each
// other's files.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "hpr-fuzz-unzip-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        return std::filesystem::path(templ);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string packed = (Folder() / "HPR_1234_20240301.hpr.gz").string();
    {
        // The inner block closes the stream, so the bytes are on file before UnzipGZFile opens it.
        std::ofstream f(packed, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string unpacked = UnzipGZOutputName(packed, "hpr");
    try {
        UnzipGZFile(packed, "hpr");
        if (!std::filesystem::exists(unpacked)) std::abort();
    } catch (const EDecompressError& e) {
        if (std::string(e.what()).find(packed) == std::string::npos) std::abort();
    }
    // A refused input may leave no output, and the error_code overload does not throw over that.
    std::error_code ec;
    // Without the removal, an old output would satisfy the exists check of a later input.
    std::filesystem::remove(unpacked, ec);
    return 0;
}
