#pragma once
// Text and date helpers of the download run: splitting listing lines, finding
// a harvester's folder, reading listing times, the file filters.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Empties `ListOfStrings` and fills it with the fields of `Str` cut at every
// `Delimiter`, spaces kept. An empty `Str` gives no field; a delimiter at the
// end gives an empty last field. A field beginning with '"' is quoted text up
// to its closing quote ("" inside stands for one quote); text after the closing
// quote up to the next delimiter is kept as it is.
void Split(char Delimiter, const std::string& Str, std::vector<std::string>& ListOfStrings);

// A line of a machine-readable listing: the facts end at the first space and
// the name is everything after it, ";" and spaces included.
struct TListingEntry {
    std::string facts;  // "modify=…;perm=…;…;" without the space
    std::string name;
};

// The facts and name of `line`, or nothing when it has no fact before its first
// space (no space at all, or no ";" before it).
std::optional<TListingEntry> ParseListingLine(const std::string& line);

// Index of the first line of `dirlist` whose last four characters equal `gpx`, or -1.
int32_t finddir(const std::string& gpx, const std::vector<std::string>& dirlist);

// "YYYYMMDDHHMMSS" as "YYYY-MM-DD HH:MM:SS".
std::string fixFtpDateStr(const std::string& adatestr);

// Seconds since 1899-12-30 00:00:00 of a "YYYY-MM-DD HH:MM:SS" text, or
// nothing when it is not a valid date and time. No zone conversion.
std::optional<int64_t> ParseDateTimeSeconds(const std::string& text);

// Seconds since 1899-12-30 00:00:00 of midnight on the date of a date-time value.
int64_t DayStartSeconds(double value);

// Current local date and time as "YYYY-MM-DD HH:MM:SS".
std::string NowLocalText();

// The file-type texts offered for the kinds the program opens (`kindTypes`,
// "hpr", "hqc"): each kind's type, then all of them joined by "; " when there
// are several ("hpr; hqc").
std::vector<std::string> FileTypeChoices(const std::vector<std::string>& kindTypes);

// The file-type filter: does a file `name` pass for the file-type text?
// Three letters pass only "<text>.gz"; all of `kindTypes` joined as
// FileTypeChoices joins them pass those kinds' files; the lists "hpr; mom",
// "hpr; fpr; mom" and "hpr; pri" pass their types; any other text passes
// every file.
bool FileTypeWanted(const std::string& name, const std::string& fileTypeText,
                    const std::vector<std::string>& kindTypes);

// A listing name that can be written inside the destination folder as one
// plain file: no path separator (so not absolute either), not "." and not
// beginning with "..", no control character. Dots inside ("a..b") are harmless.
bool IsPlainFileName(const std::string& name);

// The destination folder and a file name with a separator between them when
// the folder text does not end with one.
std::string DestinationPath(const std::string& folder, const std::string& name);

// The lines of a listing; line ends (LF or CR LF) are removed and a final line
// end does not give an empty last line.
std::vector<std::string> ListingLines(const std::string& data);

// Does `text` hold a control character (below 0x20, or DEL)?
bool HasControlCharacter(const std::string& text);
