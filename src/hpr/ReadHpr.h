#pragma once
// The production-file reader: one StanForD 2010 "hpr" document into THprData.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hpr/HprData.h"

class TXMLSeqParser;

// The reader's own message boxes (a stem with more logs than are kept, ...).
using TShowMessage = std::function<void(const std::string&)>;

// Reads one document from the parser into HprData (dictionaries must exist).
// Conversion and range errors propagate (EConvertError, ERangeError,
// EReadError); the stems stored before the error stay, and the stem array is
// trimmed to them.
void ReadHpr_Oxml(THprData& HprData, TXMLSeqParser& hprOXml, bool IncludeFelledStems,
                  const TShowMessage& showMessage);

// Machine key number: see the reader's rules for digit runs.
// Room in `HprData.stem` for the stems a document of `textBytes` can hold, so
// the records are built in place and never moved while it is read. The room
// is address space only until stems fill it.
void ReserveStemsFor(THprData& HprData, size_t textBytes);

int32_t ExtractNumbers(std::string_view s, const TShowMessage& showMessage);
