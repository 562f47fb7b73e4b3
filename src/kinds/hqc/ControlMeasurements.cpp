/*
 * Turns control measurements, where machine and operator measured the same logs, into deviations
 * per log, per stem, per group and overall. AnalyseControlMeasurements first builds a result for
 * each stem through StemResult, which compares the logs and runs the profile calculation. It then
 * groups the stems by key and lets Figures sum up each group and finally all stems. The groups
 * hold pointers into result.stems, so that vector must be complete before grouping starts.
 */
#include "kinds/hqc/ControlMeasurements.h"

#include <algorithm>
#include <cmath>

#include "analysis/Calculation.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/DiameterCategory.h"
#include "hpr/MachineHeader.h"

// Reduces the readings at each position to one value: an average reading wins, otherwise the mean
// of the first and second readings counts, or the single one present. First 200 and Second 210
// give 205, but an Average of 204 at the same position replaces that. Of several averages the last
// one counts.
std::map<int32_t, std::optional<double>> ControlDiameters(const THqcMeasurement& m) {
    struct TAt {
        bool seen = false;
        std::optional<double> average;
        double sum = 0;  // of the non-zero "First" and "Second" values
        int count = 0;
    };
    std::map<int32_t, TAt> at;
    for (const auto& d : m.diameters) {
        // The entry is made before the zero check, so a position with nothing but zeros comes out
        // as nullopt, and CompareLog counts it as not measured instead of unmatched.
        TAt& a = at[d.position];
        a.seen = true;
        if (d.diameter == 0) continue;  // real files write 0 where nobody measured
        // A value without a category counts as the position's average, as the control
        // measurements have always read it (unlike a stem profile's).
        const TDiameterCategory category =
            d.category.empty() ? TDiameterCategory::Average : DiameterCategoryOf(d.category);
        if (category == TDiameterCategory::Average) {
            a.average = d.diameter;
        } else if (category == TDiameterCategory::First || category == TDiameterCategory::Second) {
            a.sum += d.diameter;
            ++a.count;
        }
    }
    std::map<int32_t, std::optional<double>> values;
    for (const auto& [pos, a] : at) {
        if (a.average)
            values[pos] = a.average;
        else if (a.count > 0)
            values[pos] = a.sum / a.count;
        else
            values[pos] = std::nullopt;
    }
    return values;
}

// Without an operator measurement the result carries only the log key, with no points and no
// counts, and Figures adds it to logsWithoutOperator.
THqcLogResult CompareLog(const THqcLog& log) {
    THqcLogResult r;
    r.logKey = log.logKey;
    r.hasOperator = log.operatorMeasurement.present;
    if (!r.hasOperator) return r;

    const auto machine = ControlDiameters(log.machine);
    const auto op = ControlDiameters(log.operatorMeasurement);
    auto m = machine.begin();
    auto o = op.begin();
    // Both maps are ordered by position: walk them side by side.
    while (m != machine.end() || o != op.end()) {
        // The side with the smaller position steps alone. With machine positions 100 and 200
        // against operator positions 200 and 300, 100 is unmatched, 200 is compared and 300 is
        // unmatched.
        if (o == op.end() || (m != machine.end() && m->first < o->first)) {
            ++r.unmatched;
            ++m;
        } else if (m == machine.end() || o->first < m->first) {
            ++r.unmatched;
            ++o;
        } else {
            // A position known to both sides gives a point only when both have a value.
            if (m->second && o->second)
                r.points.push_back({m->first, *m->second, *o->second, *m->second - *o->second});
            else
                ++r.notMeasured;
            ++m;
            ++o;
        }
    }
    // A length of zero counts as not measured. Figures reads operatorLength only where
    // lengthDeviation is set, so the two must be set together.
    if (log.machine.present && log.machine.length > 0 && log.operatorMeasurement.length > 0) {
        r.lengthDeviation = log.machine.length - log.operatorMeasurement.length;
        r.operatorLength = log.operatorMeasurement.length;
    }
    return r;
}

// Uses the sample deviation, dividing by n - 1: the values 2, 4 and 6 give mean 4 and sd 2. A
// single value sets the mean only.
TMeanSd MeanSd(const std::vector<double>& values) {
    TMeanSd r;
    if (values.empty()) return r;
    double sum = 0;
    for (double v : values) sum += v;
    r.mean = sum / static_cast<double>(values.size());
    if (values.size() < 2) return r;
    double sq = 0;
    for (double v : values) sq += (v - r.mean) * (v - r.mean);
    r.sd = std::sqrt(sq / static_cast<double>(values.size() - 1));
    return r;
}

namespace {

// Both limits are inclusive: of -5, 1 and 6 with limits -5 and 5, two count, about 66.7 percent.
// An empty list gives NaN, because 0 would read as every value lying outside.
double SharePercent(const std::vector<double>& values, double low, double high) {
    if (values.empty()) return kNaN;
    const auto within = std::count_if(values.begin(), values.end(), [&](double v) { return v >= low && v <= high; });
    return 100.0 * static_cast<double>(within) / static_cast<double>(values.size());
}

// The profile measure of a control stem, as the calculation takes it for a
// production stem: the same choice of profile, its flat sections and the
// predicted deviation.
void PredictFromProfile(const THqcStem& s, const THqcSettings& settings, THqcStemResult& r) {
    TStem stem;
    stem.dbh = s.dbh;
    stem.stemDiam_Avrg = s.average.diameters;
    stem.stemDiamPos_Avrg = s.average.positions;
    stem.stemDiam_1st = s.first.diameters;
    stem.stemDiamPos_1st = s.first.positions;
    // Returning here leaves the area, the length and predictedSd as they were in r.
    if (!HasWorkingProfile(stem, settings.profileFallback)) return;
    // The profile must be set before AnalyseStem runs, and the area and length are then read back
    // from this same temporary stem.
    SetWorkingProfile(stem, settings.profileFallback);
    AnalyseStem(stem, settings.flat);
    r.FlatTriangleArea = stem.FlatTriangleArea;
    r.SumLength = stem.SumLength;
    // A summed length of zero gives no basis for a prediction, so predictedSd is left alone.
    if (stem.SumLength > 0)
        r.predictedSd = StemMeasures(s.dbh, stem.FlatTriangleArea, stem.SumLength, 1, 0).PredDiamStdDevAud;
}

// Pools the deviations of all logs before taking the mean and spread, so a log with many compared
// positions weighs more than one with few.
THqcStemResult StemResult(const THqcMachine& m, size_t machineIndex, const THqcStem& s, const THqcSettings& settings) {
    THqcStemResult r;
    r.machineIndex = machineIndex;
    r.stemKey = s.stemKey;
    const auto sp = m.spGrNames.find(s.spGrKey);
    // A species group missing from the machine's names is shown by its key.
    r.speciesGroup = sp != m.spGrNames.end() ? sp->second : std::to_string(s.spGrKey);
    r.harvDate = s.harvDate;
    // A stem without a harvest date counts in the week its file was made.
    r.harvDateTime = s.harvDate.empty() && !m.creationDate.empty() ? XMLTimeStamp2DateTime(m.creationDate)
                                                                   : s.harvDateTime;
    r.dbh = s.dbh;
    // The week comes from r.harvDateTime, not s.harvDateTime, so the fallback to the creation date
    // above has to be applied first.
    r.groupKey = settings.perWeek ? WeekLabel(r.harvDateTime) : m.machineKey;
    std::vector<double> dia, len;
    for (const auto& log : s.logs) {
        THqcLogResult lr = CompareLog(log);
        for (const auto& p : lr.points) dia.push_back(p.deviation);
        if (lr.lengthDeviation) len.push_back(*lr.lengthDeviation);
        r.points += static_cast<int>(lr.points.size());
        r.notMeasured += lr.notMeasured;
        r.unmatched += lr.unmatched;
        // The move comes last because the lines above still read lr.
        r.logs.push_back(std::move(lr));
    }
    const TMeanSd d = MeanSd(dia);
    r.meanDiameterDeviation = d.mean;
    r.measuredSd = d.sd;
    r.meanLengthDeviation = MeanSd(len).mean;
    PredictFromProfile(s, settings, r);
    return r;
}

// An unreadable date is treated like a missing one, so it only leaves the days since calibration
// empty and does not stop the analysis.
std::optional<double> DateOfCreation(const THqcMachine& m) {
    if (m.creationDate.empty()) return std::nullopt;
    try {
        return XMLTimeStamp2DateTime(m.creationDate);
    } catch (const std::exception&) {
        return std::nullopt;  // the reader checked it; a header without one has none
    }
}

// Adds up the figures of the given stems. Calibrations count from every
// machine the stems came from, up to `until` (a date-time value).
THqcFigures Figures(const THqcData& data, const std::vector<const THqcStemResult*>& stems,
                    const THqcSettings& settings, double until) {
    THqcFigures f;
    std::vector<double> dia, len;
    std::vector<std::pair<double, double>> diaByOperator, lenByOperator;
    std::vector<double> predicted, measured;
    // Starting at minus infinity lets the first stem's time replace it, whatever it is. With no
    // stems it stays there, which is why calibratedAfterControls also asks for f.stems > 0.
    double lastControl = -std::numeric_limits<double>::infinity();
    // One flag per entry of data.machines, so its calibrations are looked at once however many of
    // its stems are in the group.
    std::vector<bool> machines(data.machines.size(), false);
    for (const THqcStemResult* s : stems) {
        machines[s->machineIndex] = true;
        ++f.stems;
        lastControl = std::max(lastControl, s->harvDateTime);
        for (const auto& log : s->logs) {
            ++f.logs;
            if (!log.hasOperator) ++f.logsWithoutOperator;
            for (const auto& p : log.points) {
                dia.push_back(p.deviation);
                diaByOperator.emplace_back(p.operatorValue, p.deviation);
            }
            if (log.lengthDeviation) {
                len.push_back(*log.lengthDeviation);
                lenByOperator.emplace_back(log.operatorLength, *log.lengthDeviation);
            }
        }
        f.notMeasured += s->notMeasured;
        f.unmatched += s->unmatched;
        // A stem enters both lists or neither, which keeps them parallel as ProfileCheck requires.
        if (std::isfinite(s->predictedSd) && std::isfinite(s->measuredSd)) {
            predicted.push_back(s->predictedSd);
            measured.push_back(s->measuredSd);
        }
    }
    f.diameterClasses = DeviationClasses(diaByOperator, 20, settings.diameterClassRule);
    f.lengthClasses = DeviationClasses(lenByOperator, 100, settings.lengthClassRule);
    f.profile = ProfileCheck(predicted, measured);
    f.points = static_cast<int>(dia.size());
    const TMeanSd d = MeanSd(dia);
    f.meanDiameterDeviation = d.mean;
    f.sdDiameterDeviation = d.sd;
    f.shareDiameterWithin = SharePercent(dia, -settings.diameterLimit, settings.diameterLimit);
    f.lengths = static_cast<int>(len.size());
    const TMeanSd l = MeanSd(len);
    f.meanLengthDeviation = l.mean;
    f.sdLengthDeviation = l.sd;
    // Lengths have separate lower and upper limits, unlike the symmetric diameter limit.
    f.shareLengthWithin = SharePercent(len, settings.lengthLow, settings.lengthHigh);

    // Keeps the newest calibration not later than until. An empty text means none was found yet,
    // so the first candidate is taken whatever best holds; at equal times the one met first stays.
    // Since best and text carry over between calls, the outcome is the newest across all machines
    // of the group.
    const auto latest = [&](const std::vector<THqcCalibration>& list, double& best, std::string& text) {
        for (const auto& c : list)
            if (c.dateTime <= until && (text.empty() || c.dateTime > best)) {
                best = c.dateTime;
                text = c.date;
            }
    };
    double bestDia = 0, bestLen = 0;
    std::optional<double> created;  // the latest creation date of the group's files
    for (size_t i = 0; i < data.machines.size(); ++i) {
        if (!machines[i]) continue;
        latest(data.machines[i].diameterCalibrations, bestDia, f.lastDiameterCalibration);
        latest(data.machines[i].lengthCalibrations, bestLen, f.lastLengthCalibration);
        if (const auto c = DateOfCreation(data.machines[i]); c && (!created || *c > *created)) created = c;
    }
    const auto daysSince = [&](const std::string& text, double when) -> std::optional<int> {
        if (text.empty() || !created) return std::nullopt;
        // Rounds down to whole days: created at 100.2 and calibrated at 87.9 gives 12. A
        // calibration later than the newest file is negative: 100.2 against 100.5 gives -1.
        return static_cast<int>(std::floor(*created - when));
    };
    f.daysSinceDiameterCalibration = daysSince(f.lastDiameterCalibration, bestDia);
    f.daysSinceLengthCalibration = daysSince(f.lastLengthCalibration, bestLen);
    // In a weekly group until equals lastControl, so no calibration found there can be later and
    // this stays false. It can become true for a machine group or the overall figures, which have
    // no time limit.
    f.calibratedAfterControls = f.stems > 0 && ((!f.lastDiameterCalibration.empty() && bestDia > lastControl) ||
                                                (!f.lastLengthCalibration.empty() && bestLen > lastControl));
    return f;
}

}  // namespace

// Diameter and length classes are counted together: two marked diameter classes and one marked
// length class give 3.
int THqcFigures::MarkedClasses() const {
    int n = 0;
    for (const auto* classes : {&diameterClasses, &lengthClasses})
        for (const THqcClass& c : *classes) n += c.marked ? 1 : 0;
    return n;
}

THqcResult AnalyseControlMeasurements(const THqcData& data, const THqcSettings& settings) {
    THqcResult result;
    for (size_t i = 0; i < data.machines.size(); ++i)
        for (const auto& s : data.machines[i].stems)
            result.stems.push_back(StemResult(data.machines[i], i, s, settings));

    // Groups in order of first appearance.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<const THqcStemResult*>> members;
    std::map<std::string, std::string> names;
    for (const auto& s : result.stems) {
        if (!members.count(s.groupKey)) {
            keys.push_back(s.groupKey);
            const THqcMachine& m = data.machines[s.machineIndex];
            // Several files may carry the same machine key; the file of the group's first stem
            // then supplies the name.
            names[s.groupKey] =
                settings.perWeek ? s.groupKey : MachineDisplayName(m.machineManufacturer, m.machineModel, m.machineUserID);
        }
        members[s.groupKey].push_back(&s);
    }
    constexpr double kNoLimit = std::numeric_limits<double>::infinity();
    for (const auto& key : keys) {
        // A week shows the calibrations made before its last control stem; a
        // machine its latest ones.
        double until = kNoLimit;
        if (settings.perWeek) {
            until = -kNoLimit;
            for (const auto* s : members[key]) until = std::max(until, s->harvDateTime);
        }
        THqcFigures f = Figures(data, members[key], settings, until);
        f.key = key;
        f.name = names[key];
        result.groups.push_back(std::move(f));
    }
    // The overall figures are worked out from the stems again, because means, spreads and class
    // intervals of groups cannot simply be added up. Without a time limit they show the newest
    // calibrations even when the groups are weeks.
    std::vector<const THqcStemResult*> all;
    for (const auto& s : result.stems) all.push_back(&s);
    result.overall = Figures(data, all, settings, kNoLimit);
    result.overall.key = "all";
    result.overall.name = "All";
    return result;
}
