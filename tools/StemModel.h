#pragma once
// What a harvester head measures on one tree: a tapering diameter profile
// read every 10 cm (with the flat runs and steps of an imperfect head), the
// diameter at breast height, grades and the logs it was bucked into.

#include <string>
#include <utility>
#include <vector>

#include "GenRandom.h"

struct TSpeciesInfo {
    const char* userId;   // "FI1_Pine", ...
    const char* name;     // UTF-8
    const char* info;
    double share;         // of stems in a mixed stand
    double barkFactor;    // double bark thickness ≈ 3 mm + barkFactor × diameter
    bool sawlogs;         // has sawlog products
};

constexpr int kSpeciesCount = 4;
extern const TSpeciesInfo kSpecies[kSpeciesCount];

// Product keys of a species: sawlog (when it has sawlogs) and pulpwood.
int SawlogProductKey(int species);
int PulpProductKey(int species);

enum class TStemKind { SingleProcessed, MultiProcessed, SingleFelled, MultiFelled };

bool IsMultiTree(TStemKind kind);
bool IsFelled(TStemKind kind);
const char* ProcessingCategory(TStemKind kind);

struct TLogPlan {
    int productKey = 0;
    int startPos = 0;   // cm
    int length = 0;     // cm
    double m3sob = 0, m3sub = 0;
    int midOb = 0, midUb = 0, topOb = 0, topUb = 0;  // mm
    const char* cutReason = "Normal";
};

struct TStemPlan {
    TStemKind kind = TStemKind::SingleProcessed;
    int species = 0;
    int dbh = 0;        // mm
    int refDiam = 0;    // mm at 90 cm
    std::vector<int> diam;            // measured "Average" diameters, mm, at 10 cm × index
    std::vector<std::pair<int, int>> grades;  // (start position cm, grade)
    std::vector<TLogPlan> logs;
    double m3sob = 0, m3sub = 0;      // stem totals
};

// How a machine's head measures.
struct THeadQuality {
    double flatRunRate = 0.06;  // chance per point that a flat run starts
    double noiseMm = 1.0;       // reading noise, standard deviation
};

struct TStandInfo {
    int dbhMean = 230;  // mm
};

// One tree, processed or felled, single or one of a multi-tree bunch.
TStemPlan MakeStem(TGenRandom& rng, TStemKind kind, const TStandInfo& stand, const THeadQuality& head);
