#pragma once
// gzip data inflated with zlib: every member of a multi-member file, one after
// the other, as gunzip does, and zero padding after the last member.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <zlib.h>

// Data that is not valid gzip; the text says what was wrong.
struct EInflateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts with the gzip magic bytes 1F 8B.
bool HasGzipMagic(std::string_view bytes);

// Inflates gzip data piece by piece, through one output buffer of `chunk` bytes.
// The buffer is left uninitialised and kept across Reset, so that many small
// files cost no fresh megabyte each.
class TGzipInflater {
public:
    using TSink = std::function<void(std::string_view)>;
    explicit TGzipInflater(size_t chunk = 1048576);
    ~TGzipInflater();
    TGzipInflater(const TGzipInflater&) = delete;
    TGzipInflater& operator=(const TGzipInflater&) = delete;

    // Inflates the next input bytes, handing every piece produced to `out`.
    // Throws EInflateError on data that is not gzip.
    void Feed(std::string_view in, const TSink& out);
    // The input so far ends with a complete member.
    bool MemberEnded() const { return memberEnded_; }
    // Ready for the next file, with the same buffer.
    void Reset();

private:
    z_stream z_{};
    std::unique_ptr<char[]> buffer_;
    size_t chunk_;
    bool memberEnded_ = false;
    bool padding_ = false;  // zero bytes followed the last member
};

// The whole of in-memory gzip data inflated, with `room` bytes of capacity to
// spare. Throws EInflateError on invalid or cut data, or when the result would
// exceed `maxBytes` (before allocating it).
std::string InflateGzip(std::string_view bytes, size_t maxBytes, size_t room = 0);
