#pragma once
// The text of a production file as the open reads it: loaded, its empty
// contact elements repaired, and checked for stems and diameter vectors.

#include <string>

#include "hpr/HprData.h"
#include "hpr/ReadHpr.h"

class TReadProgress;

struct TOpenText {
    std::string text;
    bool hasStemDiameters = false;
    bool hasStems = false;
};

// The unpacked text an open holds at once is bounded: a file whose text would
// pass kOpenTextBudget with those held already waits for its turn; one over
// the budget is held alone. The turn is taken before the text is loaded, by
// the file's stated size (StatedTextSize), and kept while the object lives.
constexpr size_t kOpenTextBudget = size_t{512} << 20;
class TTextTurn {
public:
    explicit TTextTurn(const std::string& path);
    ~TTextTurn();
    TTextTurn(const TTextTurn&) = delete;
    TTextTurn& operator=(const TTextTurn&) = delete;

    // A notice naming the file when it is held alone, else empty.
    const std::string& Notice() const { return notice_; }

private:
    size_t bytes_;
    std::string notice_;
};

// Loads and repairs the file's text. A file with stems but no diameter vector
// is walked to its end first, so damage shows as the read would report it.
TOpenText LoadOpenText(const std::string& path);

// Whether the open refuses the file unread: stems without diameter vectors.
bool SkipsReading(const TOpenText& t);

// Reads the text into `data` in one go; the document ends at its first NUL.
// A large text's pages are given back as they are read (kGiveBackTextBytes):
// it reads as zeros after.
void ReadOpenText(THprData& data, TOpenText& t, const std::string& path, const TShowMessage& show,
                  TReadProgress* progress = nullptr);

// Gives every empty contact-information element ("<ContactInformation />" or
// "<ContactInformation/>", any case) a child element. True when it changed the text.
bool RepairContactInformation(std::string& text);
