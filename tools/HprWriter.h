#pragma once
// Writes one production document: header, machine, definitions, stems.
// The output is buffered and written in large blocks, so that hundreds of
// megabytes take seconds.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "StemModel.h"

class TOut {
public:
    explicit TOut(std::FILE* file);
    ~TOut();
    TOut(const TOut&) = delete;
    TOut& operator=(const TOut&) = delete;

    TOut& operator<<(std::string_view text);
    TOut& operator<<(int64_t value);
    TOut& operator<<(int value) { return *this << static_cast<int64_t>(value); }
    // Up to `decimals` decimals, trailing zeros dropped ("0.06", "12.5", "3").
    TOut& Decimal(double value, int decimals);

    int64_t Bytes() const { return flushed_ + static_cast<int64_t>(buf_.size()); }
    void Flush();  // throws std::runtime_error when the disk refuses

private:
    std::FILE* file_;
    std::string buf_;
    int64_t flushed_ = 0;
};

struct TOperator {
    int key = 0;
    std::string userId;
    std::string firstName, lastName, email;
    bool emptyContact = false;  // "<ContactInformation />", as some machines write it
};

struct TMachine {
    int number = 0;
    std::string key, userId, manufacturer, model, headModel, application;
    int style = 0;  // 0 and 1: two vendors' ways of writing extensions
    THeadQuality head;
    double lat = 0, lon = 0;
    int alt = 0;
    std::vector<TOperator> operators;
    int speciesKeyBase = 0;  // species s has key speciesKeyBase + s
    int objectKeyBase = 0;
};

// How names are stored: UTF-8, Windows-1252, and species names as mojibake.
struct TTextStyle {
    bool windows1252 = false;
    bool mojibake = false;
};

struct TFileInfo {
    int number = 0;            // file number of the machine
    int64_t creationMs = 0;    // UTC milliseconds
    int objectKey = 0;
};

struct TStemRecord {
    const TStemPlan* plan = nullptr;
    int64_t key = 0;
    int stemNumber = 0;
    int objectKey = 0;
    int operatorKey = 0;
    bool writeHarvestDate = true;
    int64_t harvestMs = 0;
    double lat = 0, lon = 0;
    int alt = 0;
    int bunchKey = 0;          // multi-tree stems only
    bool writeDiameters = true;
    std::vector<int> order;    // profile indices in writing order (empty: ascending)
    const char* diameterCategory = "Average";
    int boomAngle = 0, boomExtension = 0, machineBearing = 0, satellites = 0;
    std::vector<std::pair<int, int>> defects;  // (start, end) positions, style 1 only
};

// The four digits some machines add to the milliseconds of a creation date.
inline int CreationDigits(int64_t creationMs) { return static_cast<int>((creationMs / 1000 * 7919) % 10000); }

void WriteDocumentStart(TOut& out, const TMachine& machine, const TFileInfo& file, const TTextStyle& text);
void WriteStem(TOut& out, const TMachine& machine, const TStemRecord& stem);
void WriteDocumentEnd(TOut& out);
