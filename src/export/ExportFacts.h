#pragma once
// What a workbook's first sheet and a report's title page say about the
// results: the program, the settings, the grouping, the date range and the
// files opened.

#include <string>
#include <vector>

class TWorkspace;

struct TFact {
    std::string label;
    std::string value;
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
