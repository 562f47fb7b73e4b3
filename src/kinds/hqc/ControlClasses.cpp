/*
 * Computes the statistics by which control deviations are judged: means with their intervals, the
 * classes that call for a correction, and correlations. DeviationClasses sorts its pairs into
 * classes and hands each class to MeanInterval, while ProfileCheck passes its two series through
 * Correlation and the outcome on to CorrelationInterval. The functions share no state, and a
 * figure that cannot be computed stays NaN for the caller to test.
 */
#include "kinds/hqc/ControlClasses.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <map>

#include "hpr/DatesAndRounding.h"

double StudentT975(int df) {
    return boost::math::quantile(boost::math::students_t_distribution<double>(df), 0.975);
}

TMeanInterval MeanInterval(const std::vector<double>& values) {
    TMeanInterval r;
    r.n = static_cast<int>(values.size());
    if (values.empty()) return r;
    double sum = 0;
    for (double v : values) sum += v;
    r.mean = sum / r.n;
    if (r.n < 2) return r;  // one point: no spread, no interval
    double sq = 0;
    for (double v : values) sq += (v - r.mean) * (v - r.mean);
    r.sd = std::sqrt(sq / (r.n - 1));
    // For the values 1, 2 and 3 the mean is 2 and the deviation 1; the quantile for 2 degrees of
    // freedom is about 4.303, so half is about 2.48 and the interval runs from -0.48 to 4.48.
    const double half = StudentT975(r.n - 1) * r.sd / std::sqrt(static_cast<double>(r.n));
    r.low = r.mean - half;
    r.high = r.mean + half;
    return r;
}

std::vector<THqcClass> DeviationClasses(const std::vector<std::pair<double, double>>& values, double width,
                                        const TClassRule& rule) {
    std::map<int, std::vector<double>> byClass;
    // With width 20, a value of 59.9 falls in class 2 and 60 in class 3.
    for (const auto& [value, deviation] : values)
        byClass[static_cast<int>(std::floor(value / width))].push_back(deviation);
    std::vector<THqcClass> classes;
    for (const auto& [index, deviations] : byClass) {
        THqcClass c;
        c.index = index;
        c.deviation = MeanInterval(deviations);
        const TMeanInterval& d = c.deviation;
        // NaN bounds (one point) compare false: never marked.
        c.marked = d.n >= rule.minPoints && std::fabs(d.mean) > rule.threshold && (d.low > 0 || d.high < 0);
        // The sign turns: a mean of +3.4 gives a correction of -3.
        if (c.marked) c.correction = RoundHalfEven(-d.mean);
        classes.push_back(c);
    }
    return classes;
}

double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = x.size();
    if (n < 3 || y.size() != n) return std::nan("");
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    if (sxx <= 0 || syy <= 0) return std::nan("");
    return sxy / std::sqrt(sxx * syy);
}

TRange CorrelationInterval(double r, int n) {
    TRange range;
    if (n < 4 || !std::isfinite(r)) return range;
    if (std::fabs(r) >= 1) return {r, r};  // a perfect line: nothing to widen
    const double z = std::atanh(r);
    // For r = 0.5 and n = 28, z is about 0.549 and half 0.392, which gives about 0.16 to 0.74: not
    // symmetric around r.
    const double half = boost::math::quantile(boost::math::normal_distribution<double>(), 0.975) /
                        std::sqrt(static_cast<double>(n - 3));
    return {std::tanh(z - half), std::tanh(z + half)};
}

// Both lists must be parallel, one entry per stem, because the loop indexes measured by the size
// of predicted.
THqcProfileCheck ProfileCheck(const std::vector<double>& predicted, const std::vector<double>& measured) {
    THqcProfileCheck c;
    c.stems = static_cast<int>(predicted.size());
    if (predicted.empty()) return c;
    double sp = 0, sm = 0;
    for (size_t i = 0; i < predicted.size(); ++i) {
        sp += predicted[i];
        sm += measured[i];
    }
    c.meanPredicted = sp / c.stems;
    c.meanMeasured = sm / c.stems;
    if (c.meanMeasured > 0) c.ratio = c.meanPredicted / c.meanMeasured;
    c.correlation = Correlation(predicted, measured);
    c.correlationInterval = CorrelationInterval(c.correlation, c.stems);
    return c;
}
