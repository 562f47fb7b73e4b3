/*
 * Fits a straight line by least squares: LinjReg gathers the observations into sums, and
 * LinjRegSums works out the fit from these alone.
 */
#include "analysis/Stat.h"

#include <algorithm>
#include <cmath>

void LinjReg(int32_t AntObs, const StatDataTyp& DataY, const StatDataTyp& DataX, double& a, double& b, double& S,
             int32_t& Error) {
    // Never read past the buffers, whatever count the caller passes.
    const int32_t n = std::min(AntObs, MaxAntObs);
    TRegSums sums;
    for (int32_t i = 1; i <= n; ++i) sums.Add(DataX[i], DataY[i]);
    LinjRegSums(sums, a, b, S, Error);
}

void LinjRegSums(const TRegSums& sums, double& a, double& b, double& S, int32_t& Error) {
    const int32_t n = sums.n;
    const double SumY = sums.SumY, SumYY = sums.SumYY, SumX = sums.SumX, SumXX = sums.SumXX, SumXY = sums.SumXY;
    Error = 0;
    const double N = n;
    const double Sxx = SumXX - SumX * SumX / N;
    const double Sxy = SumXY - SumX * SumY / N;
    const double Syy = SumYY - SumY * SumY / N;
    a = SumY / N;
    b = Sxy / Sxx;
    // Until here a is the mean of y; the line passes through both means, which gives the
    // intercept.
    a = a - b * SumX / N;
    const double residualVariance = (Syy - Sxy * Sxy / Sxx) / (N - 2);
    // A NaN variance, as from 0 / 0, fails this comparison too and is reported as an error.
    if (n > 2 && residualVariance > 0) {
        S = std::sqrt(residualVariance);
    } else {
        S = -1;
        Error = 1;
    }
}
