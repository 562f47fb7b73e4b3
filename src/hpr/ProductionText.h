#pragma once
// The one way a production file becomes the text the reader parses.

#include <cstddef>
#include <string>

#include "hpr/ReadHpr.h"

class TReadProgress;

// Largest text a production file may unpack to, and the largest file read:
// either is refused before it can exhaust memory.
constexpr size_t kMaxUnpackedBytes = size_t{1} << 30;

// A text at least this large is given back as it is read (see
// TXMLSeqParser::ReleasePassedText). Its buffer is a mapping of its own,
// returned whole when freed anyway; a smaller one may come from the heap,
// where the next file's text reuses its pages, which a text given back would
// have to fault in again page by page.
constexpr size_t kGiveBackTextBytes = size_t{64} << 20;

// The file read whole; inflated in memory when its bytes are gzip data (by
// their magic bytes, whatever the name); decoded to UTF-8 (DecodeHprText).
// Text that was UTF-8 already keeps the file's buffer, with capacity to spare
// for the opening's in-place repairs. Throws
// EReadError naming the file when it cannot be read, unpacked or decoded.
std::string LoadProductionText(const std::string& path);

// The size of the text the file states it unpacks to, read from its size or,
// for gzip data, the last member's trailer (which the data may belie); 0 when
// the file cannot be read. Cheap: the text is not loaded.
size_t StatedTextSize(const std::string& path);

// A production file's whole text through the reader, its pages given back as
// they are read where the text is large; `progress` (may be null) hears of the
// bytes read. The document ends at the text's first NUL character.
void ReadHprText(THprData& HprData, const std::string& text, const std::string& path, bool IncludeFelledStems,
                 const TShowMessage& showMessage, TReadProgress* progress = nullptr);

// A production file straight through the reader, without the opening's repair
// and checks (see ReadHpr_Oxml for what reaches the caller). The document ends
// at the text's first NUL character.
void ReadHprFile(THprData& HprData, const std::string& path, bool IncludeFelledStems,
                 const TShowMessage& showMessage);
