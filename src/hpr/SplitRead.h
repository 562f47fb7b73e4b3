#pragma once
// One large production document read on several cores: cut before stems into
// parts, the parts read at the same time and joined into what one read of the
// whole document gives.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hpr/HprData.h"

class TReadProgress;

// What a read in parts does beside reading.
struct TPartsReadOptions {
    // With `reload`, the text's pages are given back as the parts are read
    // (see TXMLSeqParser::ReleasePassedText), so the text and the stems read
    // from it are not held whole at once; `reload` gives the same text again
    // where the document is read on from a part. After a false the text is
    // then to be loaded again as well.
    std::function<std::string()> reload;
    // Counts the bytes every part's parser takes.
    TReadProgress* progress = nullptr;
};

// Reads the document `text` (before its first NUL character) into `data`,
// prepared by PrepareReadAhead, in up to `parts` parts, the reader's messages
// into `messages`. False where the document cannot be read so: no stems to
// cut before, an error anywhere, or parts that could read differently from
// one read (a stem key met in an earlier part, a multi-tree bunch running on,
// a value carried from a stem before that differs, definitions between the
// stems, ...). `data` and `messages` are then to be discarded and the
// document read in one go, which also puts an error where it belongs.
//
// `why`, when given, gets the reason of a false, or says from which part on
// the document was read on in one go.
bool ReadHprInParts(THprData& data, std::string_view text, const std::string& docName, bool IncludeFelledStems,
                    std::vector<std::string>& messages, unsigned parts, std::string* why = nullptr,
                    const TPartsReadOptions& options = {});
