#pragma once
// The calculation's fold (TCalcSums) as the Python class hprtrevald._core.Fold.

#include <pybind11/pybind11.h>

struct TCalcSums;

void RegisterFold(pybind11::module_& m);

// The sums as arrays named as the calculation's, with a row for each of
// `groups` groups.
pybind11::dict SumsDict(const TCalcSums& sums, size_t groups);
