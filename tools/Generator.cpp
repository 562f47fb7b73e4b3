/*
 * Builds machines and their production files from a seed and the options. Generate walks machines
 * and their files in order, and a TFileWriter writes each document: it picks a stem kind, has the
 * stem made, fills a record around it and passes that on. One serial number, one stem stream and
 * one fault stream per machine are shared by reference between its writers, so a later file goes
 * on where the previous one stopped. Fault draws do not use up numbers of the stem stream.
 */
#include "Generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "GenTime.h"

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kWorkDayMs = 16 * 3600000;   // harvesting from 06:00 to 22:00
constexpr int64_t kMaxSerial = 1999999;        // keeps stem keys within 32 bits

struct TMachineModel {
    const char* manufacturer;
    const char* model;
    const char* head;
    const char* application;
};

// Picked by number % 3 together with kQualities, so model and head quality go in pairs.
const TMachineModel kModels[] = {
    {"Torvik", "T1270", "TH 62", "Torvik Opti 5.2.1"},
    {"Hallberg Skog", "HS 8W", "HS 55", "Hallberg Control 2.10.15"},
    {"Nordhem", "NH 6", "NH 480", "Nordhem Harvest 4.3.0"},
};

const THeadQuality kQualities[] = {{0.03, 0.8}, {0.08, 1.0}, {0.16, 1.3}};

// Key, user id and the last flag are placeholders that MakeMachine fills in.
const TOperator kOperators[] = {
    {0, "", "Åsa", "Öberg", "asa.oberg@example.se", false},
    {0, "", "Jonas", "Lindqvist", "jonas.l@example.se", false},
    {0, "", "Märta", "Ek", "marta.ek@example.se", false},
    {0, "", "Pekka", "Häkkinen", "pekka.h@example.fi", false},
    {0, "", "Erik", "Sjödin", "erik.sjodin@example.se", false},
};

std::string HexKey(TGenRandom& rng) {
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 32; ++i) key += digits[rng.Next() & 15];
    return key;
}

std::string FileName(const TMachine& m, int64_t creationMs, int number) {
    std::string name = m.userId;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    // number counts from 0 but the name from 1: 0 gives 01, 8 gives 09, 9 gives 10.
    const std::string nn = (number < 9 ? "0" : "") + std::to_string(number + 1);
    return name + "_" + LocalDateStamp(creationMs / 1000) + "_" + nn + ".hpr";
}

int64_t FirstCreationMs(const TGenOptions& o) {
    const auto utc = ParseLocalTimestamp(o.yearTurn ? "2020-12-18T15:00" : o.creationDate);
    if (!utc) throw std::runtime_error("bad creation date: " + o.creationDate);
    return *utc * 1000;
}

// Harvest time of stem `index` of about `count` in a file: spread over the
// working hours of the `days` days before the creation day.
int64_t HarvestMs(int64_t creationMs, int days, int64_t index, int64_t count) {
    const int64_t creationLocal = creationMs + int64_t{1000} * SwedishOffset(creationMs / 1000);
    const int64_t firstDay = creationLocal / kDayMs - days;
    // Each stem sits in the middle of its share of the working time. With 7 days and 10 stems,
    // index 0 gets 1/20 of 112 hours, 5.6 hours, hence 11:36 on the first day. When index passes
    // an estimated count, the cap holds the time in the last working second; its 1000 ms leave
    // room for the millisecond scatter added below.
    const int64_t work = std::min(days * kWorkDayMs * (2 * index + 1) / (2 * std::max<int64_t>(count, 1)),
                                  days * kWorkDayMs - 1000);
    const int64_t local = (firstDay + work / kWorkDayMs) * kDayMs + 6 * 3600000 + work % kWorkDayMs + (index * 389) % 1000;
    // Between 06:00 and 22:00 the clock is hours away from a switch, so this offset is exact.
    return local - int64_t{1000} * SwedishOffset(local / 1000 - 3600);
}

// Positions out of order: two neighbours swapped where the analysis looks
// (above 2.6 m, diameter above 130 mm), or now and then a reversed run.
std::vector<int> Disorder(TGenRandom& rng, const std::vector<int>& diam) {
    const int n = static_cast<int>(diam.size());
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::vector<int> candidates;
    for (int i = 26; i + 1 < n; ++i)
        if (diam[static_cast<size_t>(i)] > 130 && diam[static_cast<size_t>(i + 1)] > 130) candidates.push_back(i);
    // With no suitable pair, any neighbours do; n must be at least 2.
    const int at = candidates.empty() ? rng.Int(0, n - 2) : candidates[static_cast<size_t>(rng.Int(0, static_cast<int>(candidates.size()) - 1))];
    if (rng.Chance(0.3) && at + 3 < n)
        std::reverse(order.begin() + at, order.begin() + std::min(n, at + rng.Int(3, 5)));
    else
        std::swap(order[static_cast<size_t>(at)], order[static_cast<size_t>(at + 1)]);
    return order;
}

// Writes one file. Bunch state and the list of used keys start afresh with each file, while serial
// and both streams belong to the caller, must outlive the writer and advance as stems are written.
class TFileWriter {
public:
    TFileWriter(const TGenOptions& o, const TMachine& m, int fileNumber, int64_t creationMs, int64_t& serial,
                TGenRandom& stemRng, TGenRandom& faultRng)
        : o_(o), m_(m), creationMs_(creationMs), serial_(serial), stemRng_(stemRng), faultRng_(faultRng) {
        info_.number = fileNumber;
        info_.creationMs = creationMs;
        info_.objectKey = m.objectKeyBase + fileNumber;
    }

    TGeneratedFile Write(const std::string& path) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
        if (!file) throw std::runtime_error("cannot create " + path);
        TOut out(file.get());
        if (o_.bom) out << "\xEF\xBB\xBF";
        WriteDocumentStart(out, m_, info_, {o_.windows1252, o_.mojibake});
        const int64_t target = static_cast<int64_t>(o_.targetMb * 1e6);
        // For a size target the stem count is only known at the end; spread
        // the harvest times by an estimate of it.
        const int64_t expected = target > 0 ? std::max<int64_t>(1, target / (o_.dbhMean * 60)) : o_.stems;
        int stems = 0;
        // The size is tested before a stem, so the last one may pass the target.
        while (target > 0 ? out.Bytes() < target - 40 : stems < o_.stems) {
            WriteNextStem(out, stems, expected);
            ++stems;
        }
        WriteDocumentEnd(out);
        out.Flush();
        // Buffered output can fail as late as here, and the file must not be reported as written
        // then.
        if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
        return {path, m_.key, FormatTimestamp(creationMs_, 4, CreationDigits(creationMs_)), stems, out.Bytes()};
    }

private:
    TStemKind NextKind() {
        // The chance is drawn only between bunches. A draw of 3 covers this stem and the next two,
        // all felled or all processed, and firstInBunch_ holds for this one alone.
        if (bunchLeft_ == 0 && faultRng_.Chance(o_.multiTree)) {
            bunchLeft_ = faultRng_.Int(2, 4);
            bunchFelled_ = faultRng_.Chance(o_.felled);
            ++bunchKey_;
            firstInBunch_ = true;
        } else {
            firstInBunch_ = false;
        }
        if (bunchLeft_ > 0) {
            --bunchLeft_;
            return bunchFelled_ ? TStemKind::MultiFelled : TStemKind::MultiProcessed;
        }
        return faultRng_.Chance(o_.felled) ? TStemKind::SingleFelled : TStemKind::SingleProcessed;
    }

    void WriteNextStem(TOut& out, int index, int64_t expected) {
        if (serial_ > kMaxSerial) throw std::runtime_error("too many stems for one machine (at most 2000000)");
        const TStemKind kind = NextKind();
        const TStemPlan plan = MakeStem(stemRng_, kind, {o_.dbhMean}, m_.head);

        TStemRecord s;
        // The record points to the local plan, so it has to be written before this method returns.
        s.plan = &plan;
        // Each machine number has a range of 20000000 keys. The highest serial adds 19999990, so
        // ranges cannot overlap: serial 3 of machine 1 gets 120000030.
        s.key = 100000000 + int64_t{20000000} * m_.number + 10 * serial_;
        // Repeats come from this file only. A repeated key is listed again, and the serial still
        // advances, so later keys do not shift.
        if (!keys_.empty() && faultRng_.Chance(o_.dupStems))
            s.key = keys_[static_cast<size_t>(faultRng_.Int(0, static_cast<int>(keys_.size()) - 1))];
        keys_.push_back(s.key);
        s.stemNumber = index + 1;
        s.objectKey = info_.objectKey;
        // The rest of a bunch keeps the time of its first stem, and thus its operator, but does
        // not write the date.
        if (!IsMultiTree(kind) || firstInBunch_) harvestMs_ = HarvestMs(creationMs_, std::max(1, o_.dateStepDays), index, expected);
        s.harvestMs = harvestMs_;
        s.writeHarvestDate = !IsMultiTree(kind) || firstInBunch_;
        s.operatorKey = m_.operators[static_cast<size_t>((harvestMs_ / kDayMs) % static_cast<int64_t>(m_.operators.size()))].key;
        s.bunchKey = bunchKey_;
        s.lat = m_.lat + 3e-6 * static_cast<double>(serial_) + stemRng_.Normal(0, 2e-5);
        s.lon = m_.lon + 2e-6 * static_cast<double>(serial_) + stemRng_.Normal(0, 2e-5);
        s.alt = m_.alt + static_cast<int>(serial_ % 40) / 4;
        s.boomAngle = stemRng_.Int(0, 359);
        s.boomExtension = stemRng_.Int(300, 1000);
        s.machineBearing = stemRng_.Int(0, 359);
        s.satellites = stemRng_.Int(6, 14);
        const int length = 10 * static_cast<int>(plan.diam.size());
        if (m_.style == 1 && length > 100 && stemRng_.Chance(0.05)) {
            // start is at most length - 50 and the defect at most 40 long, so it ends inside the
            // stem.
            const int start = 10 * stemRng_.Int(0, length / 10 - 5);
            s.defects.push_back({start, start + 10 * stemRng_.Int(2, 4)});
        }
        s.writeDiameters = kind == TStemKind::SingleProcessed && !faultRng_.Chance(o_.noDiameters);
        if (o_.firstOnly) s.diameterCategory = "First";
        if (s.writeDiameters && plan.diam.size() >= 4 && faultRng_.Chance(o_.disorder)) s.order = Disorder(faultRng_, plan.diam);
        WriteStem(out, m_, s);
        ++serial_;
    }

    const TGenOptions& o_;
    const TMachine& m_;
    TFileInfo info_;
    int64_t creationMs_;
    int64_t& serial_;
    TGenRandom& stemRng_;
    TGenRandom& faultRng_;
    std::vector<int64_t> keys_;
    int bunchLeft_ = 0, bunchKey_ = 0;
    bool bunchFelled_ = false, firstInBunch_ = false;
    int64_t harvestMs_ = 0;
};

}  // namespace

TMachine MakeMachine(uint64_t seed, int number) {
    // Seed and number alone decide the machine. The draws below depend on their order, so a new
    // one in between changes the values drawn after it.
    TGenRandom rng(TGenRandom::Mix(seed, 0x4D0000 + static_cast<uint64_t>(number)));
    const TMachineModel& model = kModels[number % 3];
    TMachine m;
    m.number = number;
    m.key = HexKey(rng);
    m.userId = std::string(model.model) + "-" + std::to_string(rng.Int(1000, 9999));
    m.manufacturer = model.manufacturer;
    m.model = model.model;
    m.headModel = model.head;
    m.application = model.application;
    m.style = number % 2;
    m.head = kQualities[number % 3];
    m.lat = rng.Uniform(57.5, 64.5);
    m.lon = rng.Uniform(13.0, 19.0);
    m.alt = rng.Int(40, 400);
    const int operators = rng.Int(2, 3);
    const int first = rng.Int(0, 4);
    for (int i = 0; i < operators; ++i) {
        TOperator op = kOperators[(first + i) % 5];
        // At most three operators in steps of ten: machine 0 uses 30..32, machine 1 uses 40..42.
        op.key = 30 + i + 10 * number;
        op.userId = "OP-" + std::to_string(op.key);
        op.emptyContact = m.style == 0 && i == 0;  // as one vendor writes it
        m.operators.push_back(op);
    }
    m.speciesKeyBase = rng.Int(1, 40);
    m.objectKeyBase = rng.Int(1, 60);
    return m;
}

std::vector<TGeneratedFile> Generate(const TGenOptions& o) {
    // For one file, out is the file itself; for more it is a folder.
    const bool severalFiles = o.machines * o.files > 1;
    if (severalFiles) std::filesystem::create_directories(o.out);
    const int64_t firstCreation = FirstCreationMs(o);
    std::vector<TGeneratedFile> written;
    for (int mi = 0; mi < o.machines; ++mi) {
        const TMachine machine = MakeMachine(o.seed, o.firstMachine + mi);
        const uint64_t stream = TGenRandom::Mix(o.seed, static_cast<uint64_t>(machine.number));
        // The seeds include firstFile, and the streams then run on through all files of the
        // machine.
        TGenRandom stemRng(TGenRandom::Mix(stream, static_cast<uint64_t>(o.firstFile)));
        TGenRandom faultRng(TGenRandom::Mix(stream, 0xFA0000 + static_cast<uint64_t>(o.firstFile)));
        // Serials continue as if the earlier files had been written: with 5 stems a file,
        // firstFile 2 starts at 10.
        int64_t serial = int64_t{o.firstFile} * o.stems;
        for (int f = 0; f < o.files; ++f) {
            const int number = o.firstFile + f;
            const int64_t creation = firstCreation + int64_t{number} * o.dateStepDays * kDayMs +
                                     int64_t{machine.number} * 7 * 60000 + (machine.number * 379 + number * 571) % 1000;
            const std::string path = severalFiles
                ? (std::filesystem::path(o.out) / FileName(machine, creation, number)).string()
                : o.out;
            TFileWriter writer(o, machine, number, creation, serial, stemRng, faultRng);
            written.push_back(writer.Write(path));
        }
    }
    return written;
}
