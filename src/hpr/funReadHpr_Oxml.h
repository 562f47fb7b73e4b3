#pragma once
// The production-file reader: one StanForD 2010 "hpr" document into THprData.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hpr/typedefsReadHpr.h"

class TXMLSeqParser;

// The reader's own message boxes ("Max number of stems is 100000!", ...).
using TShowMessage = std::function<void(const std::string&)>;

// Reads one document from the parser into HprData (dictionaries must exist).
// Conversion and range errors propagate (EConvertError, ERangeError,
// EReadError); the stems stored before the error stay, and the stem array is
// trimmed to them.
void ReadHpr_Oxml(THprData& HprData, TXMLSeqParser& hprOXml, bool IncludeFelledStems,
                  const TShowMessage& showMessage);

// Machine key number: see the reader's rules for digit runs.
int32_t ExtractNumbers(std::string_view s, const TShowMessage& showMessage);

// Whole file as bytes; throws EReadError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Bytes of a production file to UTF-8 text: a byte-order mark selects UTF-8,
// UTF-16 LE or UTF-16 BE (and is dropped); otherwise valid UTF-8 stays as it
// is and anything else is read as Windows-1252. Throws EReadError on bytes
// that cannot be decoded (such as a broken UTF-16 surrogate).
std::string DecodeHprText(std::string_view bytes);
// The same, reusing the buffer when the bytes already are the text.
std::string DecodeHprText(std::string&& bytes);

// The part of a text before its first NUL character (a document ends there).
std::string_view TextBeforeNul(std::string_view text);
