#pragma once
// What a workbook's first sheet and a report's title page say about the
// results: the program, every setting that changes them (from the settings
// catalogue), the grouping, the selection and the files opened.

#include <optional>
#include <string>
#include <vector>

class TWorkspace;

struct TFact {
    std::string label;
    std::string value;                  // as the window shows it
    std::optional<double> number = {};  // where the value is a number
};

struct TFileFact {
    std::string name;
    std::string machine;
    std::string creationDate;
    long long stems = 0;
};

struct TExportFacts {
    std::vector<TFact> facts;
    std::vector<TFileFact> files;
};

TExportFacts CollectExportFacts(const TWorkspace& ws);

// A date-time value as "YYYY-MM-DD".
std::string DateText(double dateTime);
