#pragma once
// The results as CSV files (RFC 4180, UTF-8, "." as decimal separator, a
// header row) in one folder: settings.csv with the facts of ExportFacts.h,
// one file per grid (the triangle grid with every analysed stem) and one per
// chart with a row per point of each of its series. Files are named after
// their workbook sheets ("key-figures-per-machine.csv").

#include <string>
#include <vector>

class TWorkspace;

// `text` as a spreadsheet shows it rather than runs it: a text beginning with
// "=", "+", "-" or "@" (other than a number) with a "'" before it.
std::string SpreadsheetText(const std::string& text);

// One field as RFC 4180 writes it: quoted when it holds a comma, a quote or a
// line break, its quotes doubled.
std::string CsvField(const std::string& text);

// A sheet name as a file name: lower-case ASCII letters and digits, every
// other run of characters one "-", and ".csv".
std::string CsvFileName(const std::string& sheet);

// One grid (as shown: the triangle grid with the browsed stem) or chart of the
// output catalogue, by name, as one CSV file at `path`; returns an empty
// text, else what went wrong.
std::string WriteOutputCsv(const TWorkspace& ws, const std::string& output, const std::string& path);

// Writes the files into `folder` (made when missing); returns an empty text,
// else what went wrong, naming the file.
std::string WriteCsvFiles(const TWorkspace& ws, const std::string& folder);
