#pragma once
// Texts and integer sequences a stem keeps, in one machine word each.
//
// A fleet's season holds a million stems. Most of their texts repeat on every
// stem of a file (machine key, creation date, processing category, empty
// times) or are time stamps of one form, and most diameter positions step by
// 10 cm. Such values are held inline; any other in an immutable block that
// its holders count, so a copy (the working profile taken from "Average",
// one text on every stem of a file) costs no memory. Every value reads back
// exactly as it was given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stem_values_detail {
struct TBlock;
}

class TStemText {
public:
    TStemText() = default;
    TStemText(std::string_view text);
    TStemText(const std::string& text) : TStemText(std::string_view(text)) {}
    TStemText(const char* text) : TStemText(std::string_view(text)) {}
    TStemText(const TStemText& other);
    TStemText(TStemText&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    TStemText& operator=(const TStemText& other);
    TStemText& operator=(TStemText&& other) noexcept;
    ~TStemText();

    bool empty() const { return bits_ == 0; }
    std::string str() const;
    operator std::string() const { return str(); }

    friend bool operator==(const TStemText& a, std::string_view b);
    friend bool operator==(const TStemText& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const TStemText& a, const char* b) { return a == std::string_view(b); }
    friend bool operator==(const TStemText& a, const TStemText& b);

private:
    friend class TTextInterner;
    // 0: empty; low bit set: a packed time stamp; else a text block.
    uint64_t bits_ = 0;
};

// One shared text for each distinct text given: the texts of one file.
class TTextInterner {
public:
    TStemText Text(std::string_view text);

private:
    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, TStemText, THash, std::equal_to<>> texts_;
};

class TPackedInts {
public:
    TPackedInts() = default;
    TPackedInts(const std::vector<int32_t>& values) { Assign(values.data(), values.size()); }
    TPackedInts(std::initializer_list<int32_t> values) { Assign(values.begin(), values.size()); }
    TPackedInts(const int32_t* values, size_t n) { Assign(values, n); }
    TPackedInts(const TPackedInts& other);
    TPackedInts(TPackedInts&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    TPackedInts& operator=(const TPackedInts& other);
    TPackedInts& operator=(TPackedInts&& other) noexcept;
    ~TPackedInts();

    size_t size() const;
    bool empty() const { return bits_ == 0; }
    int32_t operator[](size_t i) const;
    std::vector<int32_t> Values() const;
    operator std::vector<int32_t>() const { return Values(); }
    // The values into `out`, which keeps its room.
    void ValuesInto(std::vector<int32_t>& out) const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = int32_t;
        const_iterator(const TPackedInts* v, size_t i, int32_t value) : v_(v), i_(i), value_(value) {}
        int32_t operator*() const { return value_; }
        const_iterator& operator++() {
            if (++i_ < v_->size()) value_ = v_->Next(i_, value_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const TPackedInts* v_;
        size_t i_;
        int32_t value_;
    };
    const_iterator begin() const { return {this, 0, empty() ? 0 : (*this)[0]}; }
    const_iterator end() const { return {this, size(), 0}; }

    friend bool operator==(const TPackedInts& a, const std::vector<int32_t>& b);
    friend bool operator==(const TPackedInts& a, const TPackedInts& b);

    // Bytes held outside the word (shared blocks counted whole).
    size_t BlockBytes() const;

private:
    void Assign(const int32_t* values, size_t n);
    // Value i, given value i - 1: in order, each value costs one step.
    int32_t Next(size_t i, int32_t before) const;
    // 0: empty; low bit set: count, step and start of an arithmetic run; else a block.
    uint64_t bits_ = 0;
};
