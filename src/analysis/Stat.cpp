#include "analysis/Stat.h"

#include <algorithm>
#include <cmath>

void LinjReg(int32_t AntObs, const StatDataTyp& DataY, const StatDataTyp& DataX, double& a, double& b, double& S,
             int32_t& Error) {
    // Never read past the buffers, whatever count the caller passes.
    const int32_t n = std::min(AntObs, MaxAntObs);
    Error = 0;
    double SumY = 0, SumYY = 0, SumX = 0, SumXX = 0, SumXY = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const double x = DataX[i];
        const double y = DataY[i];
        SumY += y;
        SumYY += y * y;
        SumXX += x * x;
        SumX += x;
        SumXY += x * y;
    }
    const double N = n;
    const double Sxx = SumXX - SumX * SumX / N;
    const double Sxy = SumXY - SumX * SumY / N;
    const double Syy = SumYY - SumY * SumY / N;
    a = SumY / N;
    b = Sxy / Sxx;
    a = a - b * SumX / N;
    const double residualVariance = (Syy - Sxy * Sxy / Sxx) / (N - 2);
    if (n > 2 && residualVariance > 0) {
        S = std::sqrt(residualVariance);
    } else {
        S = -1;
        Error = 1;
    }
}
