#pragma once
// Errors that end a read, a conversion or an action. Each carries the text the
// user sees in the error box.

#include <stdexcept>
#include <string>

// Text that is not the number or date-time it should be.
struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value or position outside the range it must fit.
struct ERangeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A document that is not well-formed XML, or a file that cannot be read or decoded.
struct EReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
