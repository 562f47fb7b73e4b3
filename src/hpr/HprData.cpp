/*
 * Packs a stem's defect and grade tables into flat integer lists without their unused tails, and
 * reads whatever was left out back as zeros.
 */
#include "hpr/HprData.h"

void THprData::Clear() { *this = THprData{}; }

void ProfileOrZerosInto(const TStem& stem, const TPackedInts& v, std::vector<int32_t>& out) {
    if (stem.noDiameterElement && v.empty())
        out.assign(maxDiameterCount, 0);
    else
        v.ValuesInto(out);
}

std::vector<int32_t> ProfileOrZeros(const TStem& stem, const TPackedInts& v) {
    std::vector<int32_t> out;
    ProfileOrZerosInto(stem, v, out);
    return out;
}

TIndicators::TIndicators(const INDIKARR& entries, int count) {
    std::vector<int32_t> values;
    for (int i = 1; i <= count && i <= maxIndikCount; ++i)
        values.insert(values.end(), {entries[i].start, entries[i].slut, entries[i].typ});
    values_ = TPackedInts(values);
}

INDIKREC TIndicators::operator[](int i) const {
    const size_t at = 3 * static_cast<size_t>(i - 1);
    // For i = 0 the unsigned `at` wraps and at + 3 comes to 0, which would pass the size test
    // alone.
    if (i < 1 || at + 3 > values_.size()) return {};
    return {static_cast<int16_t>(values_[at]), static_cast<int16_t>(values_[at + 1]),
            static_cast<int16_t>(values_[at + 2])};
}

TGradeRows::TGradeRows(const std::vector<std::array<int32_t, 2>>& rows) : table_(!rows.empty()) {
    // Only trailing zero rows go; one between graded rows stays, so row i remains at values 2i and
    // 2i + 1.
    size_t used = rows.size();
    while (used > 0 && rows[used - 1] == std::array<int32_t, 2>{0, 0}) --used;
    std::vector<int32_t> values;
    for (size_t i = 0; i < used; ++i) values.insert(values.end(), {rows[i][0], rows[i][1]});
    values_ = TPackedInts(values);
}

std::array<int32_t, 2> TGradeRows::operator[](size_t i) const {
    // With 3 rows held (6 values), i = 3 needs 8 and reads as zeros.
    if (2 * i + 2 > values_.size()) return {0, 0};
    return {values_[2 * i], values_[2 * i + 1]};
}
