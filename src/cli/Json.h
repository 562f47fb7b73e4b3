#pragma once
// A small streaming JSON writer for the command-line tool's output.
//
// Numbers: finite doubles in the shortest form that reads back exactly;
// NaN and the infinities as the strings "NaN", "Infinity", "-Infinity".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);

    void String(std::string_view value);
    void Number(double value);
    void Int(int64_t value);
    void Bool(bool value);
    void Null();

    // Key and value in one call.
    template <typename T>
    void Field(std::string_view key, const T& value) {
        Key(key);
        Value(value);
    }

    // An array under `key` with one element per item, each written by writeItem.
    template <typename Range, typename WriteItem>
    void ArrayField(std::string_view key, const Range& items, WriteItem writeItem) {
        Key(key);
        BeginArray();
        for (const auto& item : items) writeItem(item);
        EndArray();
    }

    void Value(std::string_view v) { String(v); }
    void Value(const std::string& v) { String(v); }
    void Value(const char* v) { String(v); }
    void Value(bool v) { Bool(v); }
    void Value(double v) { Number(v); }
    void Value(float v) { Number(static_cast<double>(v)); }
    void Value(int v) { Int(v); }
    void Value(long v) { Int(v); }
    void Value(long long v) { Int(v); }
    void Value(unsigned v) { Int(v); }
    void Value(unsigned char v) { Int(v); }
    void Value(short v) { Int(v); }
    template <typename T>
    void Value(const std::vector<T>& values) {
        BeginArray();
        for (const auto& v : values) Value(v);
        EndArray();
    }

    const std::string& str() const { return out_; }

private:
    void Separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: no element written yet
    bool afterKey_ = false;
};
