/*
 * Checks the straight-line fit y = a + b*x on hand-made points: ordinary sets, sets that determine
 * no line, and a count larger than the buffers. FitPoints carries a case into LinjReg and hands
 * back its four results. The last test fills the buffers itself, because its count must differ
 * from the number of points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/Stat.h"

namespace {

struct Fit {
    // Error starts at a value no case expects, so a fit that leaves it unset fails the comparison.
    double a = 0, b = 0, S = 0;
    int32_t Error = -7;
};

Fit FitPoints(const std::vector<std::pair<double, double>>& points) {
    // The buffers are large; keep them off the stack as the calculation does.
    auto x = std::make_unique<StatDataTyp>();
    auto y = std::make_unique<StatDataTyp>();
    for (size_t i = 0; i < points.size(); ++i) {
        (*x)[static_cast<int32_t>(i) + 1] = points[i].first;
        (*y)[static_cast<int32_t>(i) + 1] = points[i].second;
    }
    Fit f;
    // y goes before x, the reverse of a point's order.
    LinjReg(static_cast<int32_t>(points.size()), *y, *x, f.a, f.b, f.S, f.Error);
    return f;
}

TEST(LinjReg, FitsTheKnownExamples) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        double a, b, S;
        int32_t Error;
    };
    // For the scattered points the means are 250 and 2.5, so b = 400 / 50000 = 0.008 and a = 2.5 -
    // 0.008 * 250 = 0.5. The squared residuals sum to 1.8, and 1.8 / (4 - 2) gives S = sqrt(0.9).
    const Case cases[] = {
        {"on a line: no residual spread", {{100, 1}, {200, 2}, {300, 3}}, 0, 0.01, -1, 1},
        {"scattered", {{100, 1}, {200, 3}, {300, 2}, {400, 4}}, 0.5, 0.008, std::sqrt(0.9), 0},
        {"two points: the line through them", {{100, 2}, {300, 1}}, 2.5, -0.005, -1, 1},
    };
    for (const auto& c : cases) {
        const Fit f = FitPoints(c.points);
        EXPECT_NEAR(f.a, c.a, 1e-12) << c.what;
        EXPECT_NEAR(f.b, c.b, 1e-15) << c.what;
        EXPECT_NEAR(f.S, c.S, 1e-12) << c.what;
        EXPECT_EQ(f.Error, c.Error) << c.what;
    }
}

TEST(LinjReg, DegenerateFitsGiveNonFiniteLinesWithoutFailing) {
    const std::vector<std::vector<std::pair<double, double>>> cases = {
        {},                                  // no observation
        {{250, 2.5}},                        // one observation
        {{250, 2.5}, {250, 2.7}, {250, 3}},  // one DBH only
    };
    for (const auto& points : cases) {
        const Fit f = FitPoints(points);
        // One non-finite coefficient is enough to pass.
        EXPECT_FALSE(std::isfinite(f.a) && std::isfinite(f.b)) << points.size();
        EXPECT_EQ(f.S, -1);
        EXPECT_EQ(f.Error, 1);
    }
}

TEST(LinjReg, ACountBeyondTheBuffersReadsOnlyTheBuffers) {
    auto x = std::make_unique<StatDataTyp>();
    auto y = std::make_unique<StatDataTyp>();
    for (int32_t i = 1; i <= MaxAntObs; ++i) {
        (*x)[i] = i;
        (*y)[i] = 2.0 * i + 1;
    }
    double a = 0, b = 0, S = 0;
    int32_t error = 0;
    LinjReg(MaxAntObs + 5, *y, *x, a, b, S, error);
    EXPECT_NEAR(b, 2.0, 1e-9);
    EXPECT_NEAR(a, 1.0, 1e-3);
}

}  // namespace
