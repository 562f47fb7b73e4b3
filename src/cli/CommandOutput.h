#pragma once
// How every command of hprtrevald-cli ends: wrong usage named on standard
// error with the usage (exit status 2), or its JSON document closed with the
// messages shown and the error that ended it (exit status 1, the error on
// standard error too).

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/UserInterface.h"
#include "cli/Json.h"

// "hprtrevald-cli COMMAND: WHAT" and the usage on `err`; returns 2.
int UsageError(std::ostream& err, std::string_view command, const std::string& what);

// The fields "messages" ([{"kind", "text"}, ...] in the order shown) and
// "error" (null when `error` is empty).
void WriteMessagesAndError(TJsonWriter& json, const std::vector<TUserMessage>& messages, const std::string& error);

// Closes the document and prints it; returns 0, or 1 with `error` on `err`.
int EndDocument(TJsonWriter& json, std::ostream& out, std::ostream& err, const std::string& error);
