/*
 * Builds JSON text piece by piece in one string. Each value calls Separate first, which places the
 * commas with the help of one flag per open object or array. Begin and End calls must pair up, and
 * inside an object each value needs a Key before it.
 */
#include "cli/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "hpr/Utf8.h"

// For {"a":1,"b":2} the first key only clears the flag, each number follows its key without a
// comma, and the second key finds the flag cleared and adds one.
void TJsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void TJsonWriter::BeginObject() {
    Separate();
    out_ += '{';
    first_.push_back(true);
}

void TJsonWriter::EndObject() {
    first_.pop_back();
    out_ += '}';
}

void TJsonWriter::BeginArray() {
    Separate();
    out_ += '[';
    first_.push_back(true);
}

void TJsonWriter::EndArray() {
    first_.pop_back();
    out_ += ']';
}

// The key goes through String, so it gets its comma and escapes there; the flag is set afterwards,
// for the value that follows.
void TJsonWriter::Key(std::string_view key) {
    String(key);
    out_ += ':';
    afterKey_ = true;
}

void TJsonWriter::String(std::string_view value) {
    Separate();
    // Texts from files and servers may hold bytes that are no UTF-8; JSON must.
    std::string valid;
    // `value` is only a view, so the repaired text is kept in `valid`, which outlives the loop.
    if (!IsValidUtf8(value)) value = valid = ValidUtf8(value);
    out_ += '"';
    // Unsigned, because bytes from 0x80 up could be negative as plain char and would be escaped as
    // control characters.
    for (unsigned char c : value) {
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out_ += buf;
                } else {
                    out_ += static_cast<char>(c);
                }
        }
    }
    out_ += '"';
}

void TJsonWriter::Number(double value) {
    // JSON has no such numbers, so they become strings; String calls Separate itself, hence the
    // return before it.
    if (std::isnan(value)) return String("NaN");
    if (std::isinf(value)) return String(value > 0 ? "Infinity" : "-Infinity");
    Separate();
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    // std::to_chars gives the shortest text that reads back as the same double and writes no
    // terminator, so the end comes from `res.ptr`.
    out_.append(buf, res.ptr);
}

void TJsonWriter::Int(int64_t value) {
    Separate();
    out_ += std::to_string(value);
}

void TJsonWriter::Bool(bool value) {
    Separate();
    out_ += value ? "true" : "false";
}

void TJsonWriter::Null() {
    Separate();
    out_ += "null";
}
