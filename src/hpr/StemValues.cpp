/*
 * Packs a text or a sequence of integers into one 64-bit word and reads it back. The constructors
 * first try an inline form, a time stamp or an arithmetic run, and only when that gives 0 do they
 * copy the value into a block on the heap and keep its address. Readers test the word in the same
 * way: zero, then the low bit, then the block's form. A block is not written again once it is
 * filled, so copies share it, and copying, assigning and destroying only move its count through
 * Hold and Release.
 */
#include "hpr/StemValues.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace stem_values_detail {

// How a block holds its integers.
enum TForm : uint32_t {
    // One byte per char, for texts; FormBytes reaches it through its default case.
    kText = 0,
    kSteps = 1,  // the first value in 32 bits, then each value's step from the one before in 8 bits
    kShort = 2,  // 16 bits each
    kWide = 3,   // 32 bits each
};

// An immutable array of chars or integers behind a count of its holders.
struct TBlock {
    // Starts at 1 for the holder that made the block; the block is freed when the count falls to
    // 0.
    std::atomic<uint32_t> refs;
    uint32_t size;  // chars or values
    uint32_t form;
    // The payload lies directly behind the header in the same allocation, so a block is one piece
    // of memory, and its form must be known to read it.
    char* Data() { return reinterpret_cast<char*>(this + 1); }
    const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
};

}  // namespace stem_values_detail

using namespace stem_values_detail;

namespace {

// The block comes back with a count of 1 that belongs to the caller, and with its payload still
// unset. The caller fills it before storing the address in a word that can be copied.
TBlock* NewBlock(uint32_t size, uint32_t form, size_t bytes) {
    auto* b = static_cast<TBlock*>(::operator new(sizeof(TBlock) + bytes));
    // The memory is raw, so the atomic has to be constructed in place; Release destroys it by hand
    // before freeing the memory.
    new (&b->refs) std::atomic<uint32_t>(1);
    b->size = size;
    b->form = form;
    return b;
}

// Payload size for `n` values. Twenty values take 4 + 19 = 23 bytes as steps, 40 as shorts and 80
// as wide integers. BlockBytes relies on the same sizes that Assign allocated with.
size_t FormBytes(uint32_t form, size_t n) {
    switch (form) {
        case kSteps: return n == 0 ? 0 : 4 + (n - 1);
        case kShort: return 2 * n;
        case kWide: return 4 * n;
        default: return n;
    }
}

int32_t FirstOf(const TBlock* b) {
    int32_t v;
    std::memcpy(&v, b->Data(), 4);
    return v;
}
const int8_t* StepsOf(const TBlock* b) { return reinterpret_cast<const int8_t*>(b->Data() + 4); }

// Memory from operator new is aligned, so a block's address has its low bit clear; that leaves the
// bit free to mark the inline forms.
bool IsBlock(uint64_t bits) { return bits != 0 && (bits & 1) == 0; }
TBlock* BlockOf(uint64_t bits) { return reinterpret_cast<TBlock*>(static_cast<uintptr_t>(bits)); }

void Hold(uint64_t bits) {
    // Relaxed order is enough here: the caller already has a holder, so the block cannot go away
    // meanwhile.
    if (IsBlock(bits)) BlockOf(bits)->refs.fetch_add(1, std::memory_order_relaxed);
}

void Release(uint64_t bits) {
    if (!IsBlock(bits)) return;
    TBlock* b = BlockOf(bits);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acquire and release order makes the other threads' use of the block finish before it is
    // deleted.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->refs.~atomic();
        ::operator delete(b);
    }
}

// ---- time stamps: "YYYY-MM-DDThh:mm:ss", up to three decimals, "Z" or "+hh:mm"/"-hh:mm" in quarters

struct TField {
    // Position and width of one field in the packed word. Bit 0 is left out, since it marks the
    // inline form.
    int shift, bits;
};
// The fields must not overlap and must match the limits PackStamp checks: 14 bits hold any
// four-digit year, 10 bits any fraction up to 999. The number of decimals is stored as well, so
// ".5" (1, 5) and ".50" (2, 50) stay different.
constexpr TField kYear{1, 14}, kMonth{15, 4}, kDay{19, 5}, kHour{24, 5}, kMinute{29, 6}, kSecond{35, 6},
    kDecimals{41, 2}, kFraction{43, 10}, kZone{53, 2}, kZoneHour{55, 4}, kZoneQuarter{59, 2};

uint64_t Put(TField f, unsigned v) { return static_cast<uint64_t>(v) << f.shift; }
unsigned Get(uint64_t bits, TField f) { return static_cast<unsigned>((bits >> f.shift) & ((1ULL << f.bits) - 1)); }

// Reads exactly `n` digits at `at`; false when the text ends too soon or another character is met,
// with `v` then not to be used.
bool Digits(std::string_view s, size_t at, size_t n, unsigned& v) {
    if (at + n > s.size()) return false;
    v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

size_t FormatStamp(uint64_t bits, char* out) {
    size_t n = 0;
    // Writes from the last digit to the first, so leading zeros come by themselves: 50 in width 3
    // gives "050".
    const auto num = [&](unsigned v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[n + static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        n += static_cast<size_t>(width);
    };
    num(Get(bits, kYear), 4);
    out[n++] = '-';
    num(Get(bits, kMonth), 2);
    out[n++] = '-';
    num(Get(bits, kDay), 2);
    out[n++] = 'T';
    num(Get(bits, kHour), 2);
    out[n++] = ':';
    num(Get(bits, kMinute), 2);
    out[n++] = ':';
    num(Get(bits, kSecond), 2);
    if (const unsigned decimals = Get(bits, kDecimals); decimals > 0) {
        out[n++] = '.';
        num(Get(bits, kFraction), static_cast<int>(decimals));
    }
    // Zone 0 means the text had none, and nothing is written. 2 and 3 keep the sign apart from the
    // hours, so "+00:00" and "-00:00" each come back as they were.
    switch (Get(bits, kZone)) {
        case 1: out[n++] = 'Z'; break;
        case 2:
        case 3:
            out[n++] = Get(bits, kZone) == 2 ? '+' : '-';
            num(Get(bits, kZoneHour), 2);
            out[n++] = ':';
            num(Get(bits, kZoneQuarter) * 15, 2);
            break;
        default: break;
    }
    return n;
}

constexpr size_t kStampMax = 32;

// The packed form of a time stamp that reads back as the same text; 0 for any other text.
uint64_t PackStamp(std::string_view s) {
    // 19 characters are the stamp without extras; 29 is the longest, with ".123" (4) and "+02:00"
    // (6). The length is checked first, so the fixed positions can be indexed.
    if (s.size() < 19 || s.size() > 29 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return 0;
    unsigned year, month, day, hour, minute, second;
    // The limits are those of the bit fields, not of the calendar: a month 13 is packed and comes
    // back as 13, while a value too wide for its field would spill into the next one.
    if (!Digits(s, 0, 4, year) || !Digits(s, 5, 2, month) || !Digits(s, 8, 2, day) || !Digits(s, 11, 2, hour) ||
        !Digits(s, 14, 2, minute) || !Digits(s, 17, 2, second) || month > 15 || day > 31 || hour > 31 ||
        minute > 63 || second > 63)
        return 0;
    uint64_t bits = 1 | Put(kYear, year) | Put(kMonth, month) | Put(kDay, day) | Put(kHour, hour) |
                    Put(kMinute, minute) | Put(kSecond, second);
    size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        // Counts all the digits there are, so a fourth decimal makes the text go to a block
        // instead of being cut off.
        size_t n = 0;
        while (at + 1 + n < s.size() && s[at + 1 + n] >= '0' && s[at + 1 + n] <= '9') ++n;
        unsigned fraction;
        if (n < 1 || n > 3 || !Digits(s, at + 1, n, fraction)) return 0;
        bits |= Put(kDecimals, static_cast<unsigned>(n)) | Put(kFraction, fraction);
        at += 1 + n;
    }
    if (at < s.size()) {
        unsigned zh, zm;
        if (s[at] == 'Z' && at + 1 == s.size()) {
            bits |= Put(kZone, 1);
        } else if ((s[at] == '+' || s[at] == '-') && at + 6 == s.size() && s[at + 3] == ':' &&
                   Digits(s, at + 1, 2, zh) && Digits(s, at + 4, 2, zm) && zh < 16 && zm % 15 == 0 && zm < 60) {
            bits |= Put(kZone, s[at] == '+' ? 2 : 3) | Put(kZoneHour, zh) | Put(kZoneQuarter, zm / 15);
        } else {
            return 0;
        }
    }
    // Proof of the round trip: the word is used only if formatting it gives the very text that
    // came in.
    char back[kStampMax];
    const size_t n = FormatStamp(bits, back);
    return std::string_view(back, n) == s ? bits : 0;
}

// ---- arithmetic runs: count (15 bits), step (16 bits), start (32 bits)

constexpr size_t kRunMax = (1U << 15) - 1;

// Returns 0 when the values are no run that fits, and also for no values, where 0 is the word of
// an empty sequence. For 0, 10, 20 the count 3 goes to bit 1, the step 10 to bit 16 and the start
// 0 to bit 32. A single value is a run with step 0.
uint64_t PackRun(const int32_t* v, size_t n) {
    if (n == 0 || n > kRunMax) return 0;
    // In 64 bits, because the difference of two 32-bit values can overflow 32 bits.
    const int64_t step = n > 1 ? int64_t{v[1]} - v[0] : 0;
    if (step < std::numeric_limits<int16_t>::min() || step > std::numeric_limits<int16_t>::max()) return 0;
    for (size_t i = 1; i < n; ++i)
        if (int64_t{v[i]} - v[i - 1] != step) return 0;
    return 1 | (static_cast<uint64_t>(n) << 1) | (static_cast<uint64_t>(static_cast<uint16_t>(step)) << 16) |
           (static_cast<uint64_t>(static_cast<uint32_t>(v[0])) << 32);
}

size_t RunSize(uint64_t bits) { return static_cast<size_t>((bits >> 1) & kRunMax); }
int32_t RunAt(uint64_t bits, size_t i) {
    // The step goes through uint16_t into int16_t to get its sign back, for runs that fall.
    const auto step = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
    const auto start = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    return static_cast<int32_t>(start + static_cast<int64_t>(step) * static_cast<int64_t>(i));
}

}  // namespace

// ---- TStemText ---------------------------------------------------------------------

TStemText::TStemText(std::string_view text) {
    if (text.empty()) return;
    if ((bits_ = PackStamp(text)) != 0) return;
    TBlock* b = NewBlock(static_cast<uint32_t>(text.size()), kText, text.size());
    std::memcpy(b->Data(), text.data(), text.size());
    bits_ = reinterpret_cast<uintptr_t>(b);
}

TStemText::TStemText(const TStemText& other) : bits_(other.bits_) { Hold(bits_); }

TStemText& TStemText::operator=(const TStemText& other) {
    // Holding before releasing keeps the block alive when both sides share it or are the same
    // object.
    Hold(other.bits_);
    Release(bits_);
    bits_ = other.bits_;
    return *this;
}

TStemText& TStemText::operator=(TStemText&& other) noexcept {
    if (this != &other) {
        // The old block is given up first, then the count moves over with the word; `other` is
        // left empty, so its destructor releases nothing.
        Release(bits_);
        bits_ = other.bits_;
        other.bits_ = 0;
    }
    return *this;
}

TStemText::~TStemText() { Release(bits_); }

std::string TStemText::str() const {
    if (bits_ == 0) return {};
    if (bits_ & 1) {
        char buf[kStampMax];
        return std::string(buf, FormatStamp(bits_, buf));
    }
    const TBlock* b = BlockOf(bits_);
    return std::string(b->Data(), b->size);
}

bool operator==(const TStemText& a, std::string_view b) {
    if (a.bits_ == 0) return b.empty();
    if (a.bits_ & 1) {
        char buf[kStampMax];
        return std::string_view(buf, FormatStamp(a.bits_, buf)) == b;
    }
    const TBlock* block = BlockOf(a.bits_);
    return std::string_view(block->Data(), block->size) == b;
}

bool operator==(const TStemText& a, const TStemText& b) {
    if (a.bits_ == b.bits_) return true;
    // This holds because the constructor and the interner both try PackStamp before they make a
    // block.
    if (!IsBlock(a.bits_) || !IsBlock(b.bits_)) return false;  // a packed stamp has one text and that text one packing
    const TBlock* x = BlockOf(a.bits_);
    const TBlock* y = BlockOf(b.bits_);
    return std::string_view(x->Data(), x->size) == std::string_view(y->Data(), y->size);
}

TStemText TTextInterner::Text(std::string_view text) {
    if (text.empty()) return {};
    TStemText t;
    if ((t.bits_ = PackStamp(text)) != 0) return t;  // time stamps differ from stem to stem
    // The map's hash and comparison take a string_view, so a lookup builds no std::string.
    const auto it = texts_.find(text);
    if (it != texts_.end()) return it->second;
    t = TStemText(text);
    // The map keeps a holder of its own, so the block lives at least as long as the interner, and
    // later equal texts only raise its count.
    texts_.emplace(std::string(text), t);
    return t;
}

// ---- TPackedInts -------------------------------------------------------------------

void TPackedInts::Assign(const int32_t* v, size_t n) {
    // Overwrites the word without releasing it, so it may be called only on an empty object, as
    // the constructors do.
    bits_ = PackRun(v, n);
    if (bits_ != 0 || n == 0) return;
    // A diameter profile tapers by a few millimetres from point to point.
    bool steps = n > 4;
    for (size_t i = 1; steps && i < n; ++i) {
        const int64_t step = int64_t{v[i]} - v[i - 1];
        steps = step >= std::numeric_limits<int8_t>::min() && step <= std::numeric_limits<int8_t>::max();
    }
    const bool wide = std::any_of(v, v + n, [](int32_t x) {
        return x < std::numeric_limits<int16_t>::min() || x > std::numeric_limits<int16_t>::max();
    });
    const uint32_t form = steps ? kSteps : wide ? kWide : kShort;
    TBlock* b = NewBlock(static_cast<uint32_t>(n), form, FormBytes(form, n));
    if (form == kSteps) {
        std::memcpy(b->Data(), v, 4);
        auto* out = reinterpret_cast<int8_t*>(b->Data() + 4);
        // The subtraction cannot overflow, since every step was found to fit 8 bits above.
        for (size_t i = 1; i < n; ++i) out[i - 1] = static_cast<int8_t>(v[i] - v[i - 1]);
    } else if (form == kWide) {
        std::memcpy(b->Data(), v, n * 4);
    } else {
        auto* out = reinterpret_cast<int16_t*>(b->Data());
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(v[i]);
    }
    bits_ = reinterpret_cast<uintptr_t>(b);
}

TPackedInts::TPackedInts(const TPackedInts& other) : bits_(other.bits_) { Hold(bits_); }

TPackedInts& TPackedInts::operator=(const TPackedInts& other) {
    Hold(other.bits_);
    Release(bits_);
    bits_ = other.bits_;
    return *this;
}

TPackedInts& TPackedInts::operator=(TPackedInts&& other) noexcept {
    if (this != &other) {
        Release(bits_);
        bits_ = other.bits_;
        other.bits_ = 0;
    }
    return *this;
}

TPackedInts::~TPackedInts() { Release(bits_); }

size_t TPackedInts::size() const {
    if (bits_ == 0) return 0;
    if (bits_ & 1) return RunSize(bits_);
    return BlockOf(bits_)->size;
}

// `i` must be below size(); nothing checks it. In the steps form the value is summed up from the
// first one, so the cost grows with `i`; go through the values in order with the iterator or
// ValuesInto.
int32_t TPackedInts::operator[](size_t i) const {
    if (bits_ & 1) return RunAt(bits_, i);
    const TBlock* b = BlockOf(bits_);
    switch (b->form) {
        case kSteps: {
            int32_t v = FirstOf(b);
            for (size_t k = 0; k < i; ++k) v += StepsOf(b)[k];
            return v;
        }
        case kWide: {
            int32_t v;
            std::memcpy(&v, b->Data() + 4 * i, 4);
            return v;
        }
        default: return reinterpret_cast<const int16_t*>(b->Data())[i];
    }
}

int32_t TPackedInts::Next(size_t i, int32_t before) const {
    // Only the steps form needs `before`; the other forms reach value `i` directly. `i` must be at
    // least 1, as step i - 1 leads to value `i`.
    if (IsBlock(bits_) && BlockOf(bits_)->form == kSteps) return before + StepsOf(BlockOf(bits_))[i - 1];
    return (*this)[i];
}

void TPackedInts::ValuesInto(std::vector<int32_t>& out) const {
    const size_t n = size();
    out.resize(n);
    if (n == 0) return;
    if (bits_ & 1) {
        for (size_t i = 0; i < n; ++i) out[i] = RunAt(bits_, i);
        return;
    }
    const TBlock* b = BlockOf(bits_);
    if (b->form == kSteps) {
        out[0] = FirstOf(b);
        for (size_t i = 1; i < n; ++i) out[i] = out[i - 1] + StepsOf(b)[i - 1];
    } else if (b->form == kWide) {
        std::memcpy(out.data(), b->Data(), n * 4);
    } else {
        const auto* in = reinterpret_cast<const int16_t*>(b->Data());
        for (size_t i = 0; i < n; ++i) out[i] = in[i];
    }
}

std::vector<int32_t> TPackedInts::Values() const {
    std::vector<int32_t> v;
    ValuesInto(v);
    return v;
}

bool operator==(const TPackedInts& a, const std::vector<int32_t>& b) {
    // The sizes are compared first, because std::equal reads as many values from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const TPackedInts& a, const TPackedInts& b) {
    // Equal words are the same run or the same shared block, so the values need not be read.
    return a.bits_ == b.bits_ || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
}

size_t TPackedInts::BlockBytes() const {
    // Empty and inline values hold nothing outside the word.
    if (!IsBlock(bits_)) return 0;
    const TBlock* b = BlockOf(bits_);
    return sizeof(TBlock) + FormBytes(b->form, b->size);
}
