#pragma once
// Where in the diameter and length range a head is off, and by how much its
// calibration should move: the control deviations per class of the
// operator's value with the 95 % interval of their mean, the classes that
// call for a correction, and how well the flat-section measure of the
// control stems' profiles follows their measured spread.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// When a class calls for a correction.
struct TClassRule {
    double threshold = 0;  // |mean| beyond this (mm or cm)
    int minPoints = 0;
};

// Mean, sample standard deviation and the 95 % interval of the mean
// (Student's t with n − 1 degrees of freedom); NaN where too few values.
struct TMeanInterval {
    int n = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
    double sd = std::numeric_limits<double>::quiet_NaN();
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
};
TMeanInterval MeanInterval(const std::vector<double>& values);

// The two-sided 95 % quantile of Student's t with `df` degrees of freedom (df ≥ 1).
double StudentT975(int df);

// One class of the operator's value: diameter class d holds operator
// diameters from 20·d up to 20·d + 20 mm (shown "2·d-" in cm), length class
// m operator lengths from 100·m up to 100·m + 100 cm (shown "m-" in m).
struct THqcClass {
    int index = 0;
    TMeanInterval deviation;  // machine − operator, mm or cm
    // The interval excludes 0, the mean lies beyond the threshold and the
    // class holds enough points.
    bool marked = false;
    int32_t correction = 0;  // when marked: the negated mean, rounded to whole mm or cm
};

// The classes with points, in ascending order. `values` are (operator value,
// deviation) pairs; `width` the class width in the operator value's unit.
std::vector<THqcClass> DeviationClasses(const std::vector<std::pair<double, double>>& values, double width,
                                        const TClassRule& rule);

// Pearson's correlation; NaN with fewer than 3 pairs or without spread.
double Correlation(const std::vector<double>& x, const std::vector<double>& y);

// The 95 % interval of a correlation over n pairs (Fisher's z); NaN below 4 pairs.
struct TRange {
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
};
TRange CorrelationInterval(double r, int n);

// The predicted against the measured standard deviation over the control
// stems that have both.
struct THqcProfileCheck {
    int stems = 0;
    double meanPredicted = std::numeric_limits<double>::quiet_NaN();  // mm
    double meanMeasured = std::numeric_limits<double>::quiet_NaN();   // mm
    double ratio = std::numeric_limits<double>::quiet_NaN();          // predicted ÷ measured
    double correlation = std::numeric_limits<double>::quiet_NaN();
    TRange correlationInterval;
};
THqcProfileCheck ProfileCheck(const std::vector<double>& predicted, const std::vector<double>& measured);
