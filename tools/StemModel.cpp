/*
 * Invents a plausible tree and cuts it into logs. MakeStem draws a species and a diameter and
 * turns them into a smooth taper. A felled stem gets its volume straight from that taper; a
 * processed one is sampled into a noisy profile, from which the grades and logs are then made.
 * Every draw comes from the one generator passed along, so adding, dropping or reordering a draw
 * changes what the later steps receive.
 */
#include "StemModel.h"

#include <algorithm>
#include <cmath>

// The index is the species number used everywhere here: multiShares follows the same order, and
// MakeStem takes the first two rows as conifers. The shares add up to 1, which PickSpecies relies
// on.
const TSpeciesInfo kSpecies[kSpeciesCount] = {
    {"FI1_Pine", "Tall", "1", 0.40, 0.07, true},
    {"FI2_Spruce", "Gran", "2", 0.42, 0.05, true},
    {"FI3_Birch", "Björk", "3", 0.13, 0.09, false},
    {"FI4_Other", "Övr löv", "4", 0.05, 0.08, false},
};

// Steps of ten keep the keys apart: species 2 has 121 for sawlogs and 122 for pulpwood. The
// sawlogs flag is not looked at here; Buck does that.
int SawlogProductKey(int species) { return 101 + 10 * species; }
int PulpProductKey(int species) { return 102 + 10 * species; }

bool IsMultiTree(TStemKind kind) { return kind == TStemKind::MultiProcessed || kind == TStemKind::MultiFelled; }
bool IsFelled(TStemKind kind) { return kind == TStemKind::SingleFelled || kind == TStemKind::MultiFelled; }

const char* ProcessingCategory(TStemKind kind) {
    switch (kind) {
        case TStemKind::SingleProcessed: return "SingleTreeProcessing";
        case TStemKind::MultiProcessed: return "MultiTreeProcessing";
        case TStemKind::SingleFelled: return "SingleTreeFelling";
        case TStemKind::MultiFelled: return "MultiTreeFelling";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kMinLog = 270;   // cm: shorter top pieces stay in the forest
constexpr int kMaxLog = 550;   // cm
constexpr int kMinSawTop = 150;  // mm

int PickSpecies(TGenRandom& rng, bool multiTree) {
    // Bunches are mostly thinning of birch and pine.
    static const double multiShares[kSpeciesCount] = {0.35, 0.15, 0.40, 0.10};
    // Subtracts shares until the draw falls below zero. With 0.6, a single tree goes 0.20, -0.22
    // and is spruce; a bunch goes 0.25, 0.10, -0.30 and is birch.
    double u = rng.Uniform();
    for (int s = 0; s < kSpeciesCount; ++s) {
        u -= multiTree ? multiShares[s] : kSpecies[s].share;
        if (u < 0) return s;
    }
    // Rounding can leave a draw close to 1 not quite negative; the last species takes it.
    return kSpeciesCount - 1;
}

// Stem form: a power taper from breast height to the tree top, with butt
// swell below breast height. Heights in m, diameters in mm.
struct TTaper {
    double dbh, height, exponent, swell;

    double At(double h) const {
        // Beyond the top the base of the power would be negative and the result NaN. The zero also
        // ends the loops that walk up the stem.
        if (h >= height) return 0;
        // Equals 1 at 1.3 m, where the butt term is 0, so At(1.3) gives dbh exactly.
        const double r = std::pow((height - h) / (height - 1.3), exponent);
        const double butt = h < 1.3 ? swell * std::pow(1.0 - h / 1.3, 2.5) : 0.0;
        return dbh * (r + butt);
    }
};

TTaper MakeTaper(TGenRandom& rng, double dbhMm) {
    // Näslund height curve, d in cm.
    const double d = dbhMm / 10.0;
    // A dbh of 230 mm is d = 23: 529 / 6.03² + 1.3 gives about 15.8 m.
    const double h = 1.3 + d * d / ((1.2 + 0.21 * d) * (1.2 + 0.21 * d));
    // Braces evaluate left to right, which fixes the order of the three draws. The clamp keeps the
    // height within 20 % of the curve, well above 1.3 m for the diameters MakeStem passes.
    return {dbhMm, h * std::clamp(rng.Normal(1.0, 0.06), 0.8, 1.2), rng.Uniform(0.68, 0.85), rng.Uniform(0.18, 0.34)};
}

// The head's readings every 10 cm down to the top diameter: noise, now and
// then a reading repeated over 2-6 points followed by a step, and whorls.
std::vector<int> MeasureProfile(TGenRandom& rng, const TTaper& taper, const THeadQuality& head, bool conifer) {
    const double topDia = rng.Uniform(55, 75);
    int n = 0;
    while (taper.At(0.1 * n) >= topDia) ++n;
    if (rng.Chance(0.03)) n = static_cast<int>(n * rng.Uniform(0.5, 0.9));  // broken top
    // A thin stem may have no point above the top diameter; two points keep the length at 10 cm or
    // more and the last index valid.
    n = std::max(n, 2);

    std::vector<int> diam(static_cast<size_t>(n));
    // The inner loop advances k. A run of 4 from point 10 fills 10 to 13, and point 14 is read
    // from the taper again, which makes the step.
    for (int k = 0; k < n;) {
        int reading = static_cast<int>(std::lround(taper.At(0.1 * k) + rng.Normal(0, head.noiseMm)));
        if (conifer && rng.Chance(0.015)) reading += rng.Int(3, 8);
        reading = std::max(reading, 1);
        int run = 1;
        if (k > 0 && rng.Chance(head.flatRunRate)) run = rng.Int(2, 6);
        for (int j = 0; j < run && k < n; ++j, ++k) diam[static_cast<size_t>(k)] = reading;
    }
    return diam;
}

int BarkDouble(int ob, int species) {
    // For pine at 200 mm, 3 + 0.07 × 200 = 17 mm. Very thin wood can get more bark than diameter,
    // so callers stop at zero.
    return static_cast<int>(std::lround(3.0 + kSpecies[species].barkFactor * ob));
}

TLogPlan MakeLog(TGenRandom& rng, const std::vector<int>& diam, int species, int start, int length, int productKey) {
    const int last = static_cast<int>(diam.size()) - 1;
    // Positions past the profile read its last point.
    auto at = [&](int cm) { return diam[static_cast<size_t>(std::min(cm / 10, last))]; };
    TLogPlan log;
    log.productKey = productKey;
    log.startPos = start;
    log.length = length;
    // Adds up 10 cm cylinders, each with the diameter at its lower end. The end is exclusive, so
    // neighbouring logs share no slice: 0 to 550 cm uses points 0 to 54.
    for (int k = start / 10; k < (start + length) / 10 && k <= last; ++k) {
        const double ob = diam[static_cast<size_t>(k)] / 1000.0;
        const double ub = std::max(0, diam[static_cast<size_t>(k)] - BarkDouble(diam[static_cast<size_t>(k)], species)) / 1000.0;
        log.m3sob += kPi / 4 * ob * ob * 0.1;
        log.m3sub += kPi / 4 * ub * ub * 0.1;
    }
    log.m3sob = std::round(log.m3sob * 1000) / 1000;
    log.m3sub = std::round(log.m3sub * 1000) / 1000;
    log.midOb = at(start + length / 2);
    log.topOb = at(start + length);
    log.midUb = std::max(0, log.midOb - BarkDouble(log.midOb, species));
    log.topUb = std::max(0, log.topOb - BarkDouble(log.topOb, species));
    static const char* const reasons[] = {"Normal", "Other manual", "Defect"};
    const double u = rng.Uniform();
    // 0.9 falls between the limits and gives "Other manual".
    log.cutReason = reasons[u < 0.85 ? 0 : u < 0.95 ? 1 : 2];
    return log;
}

// Sawlogs as long as the top allows, pulpwood for the rest.
std::vector<TLogPlan> Buck(TGenRandom& rng, const std::vector<int>& diam, int species) {
    // Points enclose one interval fewer than their number: 201 points make 2000 cm.
    const int length = (static_cast<int>(diam.size()) - 1) * 10;
    const int last = static_cast<int>(diam.size()) - 1;
    auto at = [&](int cm) { return diam[static_cast<size_t>(std::min(cm / 10, last))]; };
    std::vector<TLogPlan> logs;
    int pos = 0;
    while (length - pos >= kMinLog && logs.size() < 20) {
        int sawLength = 0;
        // Tries 550, 520 and so on down to 370 cm and keeps the first that fits with a thick
        // enough top.
        if (kSpecies[species].sawlogs)
            for (int l = kMaxLog; l >= 370 && sawLength == 0; l -= 30)
                if (pos + l <= length && at(pos + l) >= kMinSawTop) sawLength = l;
        if (sawLength > 0) {
            // Shortens by whole 30 cm steps without going below 370: a 460 cm log can lose at most
            // three.
            if (sawLength > 370 && rng.Chance(0.3)) sawLength -= 30 * rng.Int(1, (sawLength - 370) / 30);
            logs.push_back(MakeLog(rng, diam, species, pos, sawLength, SawlogProductKey(species)));
            pos += sawLength;
        } else {
            const int rest = length - pos;
            // A rest of 400 cm becomes one log; from 800 cm a random length is cut and the loop
            // goes on.
            const int l = rest <= kMaxLog ? rest / 10 * 10 : 10 * rng.Int(30, kMaxLog / 10);
            logs.push_back(MakeLog(rng, diam, species, pos, l, PulpProductKey(species)));
            pos += l;
        }
    }
    return logs;
}

std::vector<std::pair<int, int>> MakeGrades(TGenRandom& rng, int lengthCm) {
    std::vector<std::pair<int, int>> grades{{0, rng.Int(1, 4)}};
    const int changes = rng.Int(0, 2);
    int pos = 0;
    for (int i = 0; i < changes && lengthCm - pos > 200; ++i) {
        // Leaves at least a metre on both sides of a change: with 250 cm left, the step is 100 to
        // 150 cm. Positions therefore rise strictly.
        pos += 10 * rng.Int(10, std::max(10, (lengthCm - pos) / 10 - 10));
        grades.push_back({pos, rng.Int(1, 9)});
    }
    return grades;
}

}  // namespace

TStemPlan MakeStem(TGenRandom& rng, TStemKind kind, const TStandInfo& stand, const THeadQuality& head) {
    TStemPlan stem;
    stem.kind = kind;
    const bool multi = IsMultiTree(kind);
    stem.species = PickSpecies(rng, multi);
    const double dbh = multi ? std::clamp(stand.dbhMean * 0.45 * std::exp(rng.Normal(0, 0.2)), 50.0, 140.0)
                             : std::clamp(stand.dbhMean * std::exp(rng.Normal(0, 0.28)), 60.0, 650.0);
    const TTaper taper = MakeTaper(rng, dbh);

    // Heads take DBH from the profile 110 cm above the cut (breast height
    // over a stump); now and then one misjudges it by a few millimetres.
    stem.dbh = static_cast<int>(std::lround(taper.At(1.1) + rng.Normal(0, 1.0)));
    // Drawn here but added later, because a processed stem replaces dbh with a reading first.
    const bool misjudged = rng.Chance(0.02);
    const int misjudgement = (rng.Chance(0.5) ? 1 : -1) * rng.Int(5, 12);
    stem.refDiam = static_cast<int>(std::lround(taper.At(0.9)));

    if (IsFelled(kind)) {
        if (misjudged) stem.dbh += misjudgement;
        double vol = 0, volUb = 0;
        // Felled trees have no profile or logs, so the volume is summed over the smooth taper down
        // to 60 mm.
        for (int k = 0; taper.At(0.1 * k) >= 60; ++k) {
            const double d = taper.At(0.1 * k);
            const double ub = std::max(0.0, d - BarkDouble(static_cast<int>(d), stem.species));
            vol += kPi / 4 * (d / 1000) * (d / 1000) * 0.1;
            volUb += kPi / 4 * (ub / 1000) * (ub / 1000) * 0.1;
        }
        stem.m3sob = std::round(vol * 1000) / 1000;
        stem.m3sub = std::round(volUb * 1000) / 1000;
        return stem;
    }

    const bool conifer = stem.species < 2;
    stem.diam = MeasureProfile(rng, taper, head, conifer);
    // Point 11 is 110 cm above the cut. Shorter profiles keep the estimate from the taper.
    if (stem.diam.size() > 11) stem.dbh = stem.diam[11];
    // Changes dbh alone, so it then differs from the profile.
    if (misjudged) stem.dbh += misjudgement;
    stem.grades = MakeGrades(rng, (static_cast<int>(stem.diam.size()) - 1) * 10);
    stem.logs = Buck(rng, stem.diam, stem.species);
    // Sums the rounded log volumes, so the totals match the logs and leave out the uncut top.
    for (const auto& log : stem.logs) {
        stem.m3sob += log.m3sob;
        stem.m3sub += log.m3sub;
    }
    return stem;
}
