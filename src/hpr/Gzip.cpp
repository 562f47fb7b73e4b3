#include "hpr/Gzip.h"

#include <algorithm>
#include <new>

#include "hpr/WholeFile.h"

namespace {

constexpr int kGzipWindowBits = 15 + 16;

// The size the last member states in its trailer (modulo 2^32): a hint for the buffer.
size_t StatedSize(std::string_view bytes) {
    if (bytes.size() < 18) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
    return size_t{p[0]} | size_t{p[1]} << 8 | size_t{p[2]} << 16 | size_t{p[3]} << 24;
}

}  // namespace

bool HasGzipMagic(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B'; }

TGzipInflater::TGzipInflater(size_t chunk) : buffer_(new char[chunk]), chunk_(chunk) {
    if (inflateInit2(&z_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
}

void TGzipInflater::Reset() {
    if (inflateReset(&z_) != Z_OK) throw EInflateError("zlib reset failed");
    memberEnded_ = false;
    padding_ = false;
}

TGzipInflater::~TGzipInflater() { inflateEnd(&z_); }

void TGzipInflater::Feed(std::string_view in, const TSink& out) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    for (;;) {
        if (memberEnded_ && z_.avail_in > 0 && (padding_ || z_.next_in[0] == 0)) {
            // Some servers pad a file with zeros; as gzip does, only zeros may follow.
            padding_ = true;
            for (; z_.avail_in > 0; ++z_.next_in, --z_.avail_in)
                if (z_.next_in[0] != 0) throw EInflateError("data follow the zero padding after the compressed content");
            return;
        }
        if (memberEnded_) {
            // More bytes after a complete member: they must start the next one.
            if (z_.avail_in == 0) return;
            if (inflateReset(&z_) != Z_OK) throw EInflateError("zlib reset failed");
            memberEnded_ = false;
        }
        z_.next_out = reinterpret_cast<Bytef*>(buffer_.get());
        z_.avail_out = static_cast<uInt>(chunk_);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw EInflateError(std::string("not valid gzip data (") + (z_.msg ? z_.msg : zError(rc)) + ")");
        const size_t produced = chunk_ - z_.avail_out;
        if (produced > 0) out(std::string_view(buffer_.get(), produced));
        if (rc == Z_STREAM_END) {
            memberEnded_ = true;
            continue;
        }
        // Room left over means zlib wants more input; a full buffer may leave output pending.
        if (z_.avail_out != 0) return;
    }
}

std::string InflateGzip(std::string_view bytes, size_t maxBytes, size_t room) {
    if (bytes.empty()) throw EInflateError("the file is empty");
    std::string text;
    ReserveLargeText(text, std::min(StatedSize(bytes), maxBytes) + room);
    TGzipInflater inflater;
    // Fed in slices: zlib counts its input in 32 bits.
    constexpr size_t kSlice = size_t{1} << 30;
    for (size_t at = 0; at < bytes.size(); at += kSlice) {
        inflater.Feed(bytes.substr(at, kSlice), [&](std::string_view piece) {
            if (piece.size() > maxBytes - text.size())
                throw EInflateError("it unpacks to more than " + std::to_string(maxBytes) + " bytes");
            text.append(piece);
        });
    }
    if (!inflater.MemberEnded()) throw EInflateError("unexpected end of file");
    if (text.capacity() < text.size() + room) text.reserve(text.size() + room);
    return text;
}
