#pragma once
// Ordinary least-squares fit of a straight line, used for the trend lines.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t MaxAntObs = 100001;

// Observations at positions 1..MaxAntObs (position 0 does not exist).
struct StatDataTyp {
    std::array<double, MaxAntObs> values;

    double& operator[](int32_t i) { return values[static_cast<std::size_t>(i - 1)]; }
    const double& operator[](int32_t i) const { return values[static_cast<std::size_t>(i - 1)]; }
};

// The running sums of a fit, added in observation order; sums added in the
// same order give the same fit bit for bit.
struct TRegSums {
    int32_t n = 0;
    double SumY = 0, SumYY = 0, SumX = 0, SumXX = 0, SumXY = 0;
    void Add(double x, double y) {
        ++n;
        SumY += y;
        SumYY += y * y;
        SumXX += x * x;
        SumX += x;
        SumXY += x * y;
    }
    // The observations of another fit after these.
    void Add(const TRegSums& later) {
        n += later.n;
        SumY += later.SumY;
        SumYY += later.SumYY;
        SumX += later.SumX;
        SumXX += later.SumXX;
        SumXY += later.SumXY;
    }
};

// The fit of LinjReg from its sums.
void LinjRegSums(const TRegSums& sums, double& a, double& b, double& S, int32_t& Error);

// Fits y = a + b·x to observations 1..AntObs of DataX and DataY; S is the
// residual standard error, or -1 with Error = 1 when it is not defined
// (fewer than three observations or no residual spread). a and b are always
// written; with fewer than two observations or all x equal they are not
// finite. AntObs above MaxAntObs is taken as MaxAntObs.
void LinjReg(int32_t AntObs, const StatDataTyp& DataY, const StatDataTyp& DataX, double& a, double& b, double& S,
             int32_t& Error);
