// One measurement per process, so that each has its own peak memory:
//   hprbench MODE FILE...
// MODE: plain (read the bytes: the floor), libxml2 (bare xmlTextReader walk
// over the bytes), pugixml (document parse), read (our reader, as the read
// command runs it), open (the open button), calc (the calculation after an
// untimed open), season (the open and the calculation timed together),
// open1 (the open with one worker). Prints one JSON line: mode, seconds (CPU
// time of the measured step), wall (its wall-clock seconds), bytes, stems,
// maxrss_kb, and for the open modes base_kb and after_kb (resident before
// the open and after the measured step).

#include <libxml/xmlreader.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <iostream>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "JsonText.h"
#include "analysis/UserInterface.h"
#include "analysis/Workspace.h"
#include "hpr/ProductionText.h"
#include "hpr/WholeFile.h"
#include "hpr/HprData.h"

namespace {

// CPU time of this process: on a machine shared with builds it measures the
// work done rather than the time slices granted.
struct Clock {
    using time_point = double;
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }
};

// Wall-clock time, for the steps that use several cores.
double WallNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct TResult {
    double seconds = 0;
    double wall = 0;
    long long bytes = 0;
    long long stems = 0;
    long long nodes = 0;
    std::string error;
    std::vector<std::string> serial;  // files the open read in turn, with the reason
    long long baseKb = 0;   // resident before the open
    long long afterKb = 0;  // resident after the measured step, the workspace still holding everything
};

// Resident memory of this process now.
long long ResidentKb() {
    long long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Since(Clock::time_point t0) { return Clock::now() - t0; }

// The floor: one read into a buffer of the file's size.
std::string ReadBytes(const std::string& path) { return ReadWholeFile(path); }

TResult Plain(const std::vector<std::string>& files) {
    TResult r;
    const auto t0 = Clock::now();
    for (const auto& f : files) r.bytes += static_cast<long long>(ReadBytes(f).size());
    r.seconds = Since(t0);
    return r;
}

TResult LibXml2(const std::vector<std::string>& files) {
    TResult r;
    const auto t0 = Clock::now();
    for (const auto& f : files) {
        const std::string bytes = ReadBytes(f);
        r.bytes += static_cast<long long>(bytes.size());
        xmlTextReaderPtr reader = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
        int ret;
        while ((ret = xmlTextReaderRead(reader)) == 1) ++r.nodes;
        if (ret != 0) r.error = "libxml2 failed on " + f;
        xmlFreeTextReader(reader);
    }
    r.seconds = Since(t0);
    return r;
}

TResult Pugixml(const std::vector<std::string>& files) {
    TResult r;
    const auto t0 = Clock::now();
    for (const auto& f : files) {
        const std::string bytes = ReadBytes(f);
        r.bytes += static_cast<long long>(bytes.size());
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.data(), bytes.size());
        if (!result) r.error = std::string("pugixml: ") + result.description();
        for (auto stem : doc.document_element().child("Machine").children("Stem")) (void)stem, ++r.stems;
    }
    r.seconds = Since(t0);
    return r;
}

long long FileBytes(const std::vector<std::string>& files) {
    long long total = 0;
    for (const auto& f : files) {
        std::FILE* fp = std::fopen(f.c_str(), "rb");
        if (!fp) continue;
        std::fseek(fp, 0, SEEK_END);
        total += std::ftell(fp);
        std::fclose(fp);
    }
    return total;
}

TResult Read(const std::vector<std::string>& files) {
    TResult r;
    r.bytes = FileBytes(files);
    THprData data;
    const auto t0 = Clock::now();
    try {
        for (const auto& f : files) {
            // As the read command does it.
            ReadHprFile(data, f, false, [](const std::string&) {});
        }
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    r.seconds = Since(t0);
    r.stems = static_cast<long long>(data.stem.size());
    return r;
}

// The open button, then the calculation when `calc`; `whole` times both
// together (a season's open and calculation against the bare walk of its files).
TResult Open(const std::vector<std::string>& files, bool calc, unsigned workers, bool whole = false) {
    TResult r;
    r.bytes = FileBytes(files);
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.openWorkers = workers;
    r.baseKb = ResidentKb();
    auto t0 = Clock::now();
    auto w0 = WallNow();
    ws.bttnOpenClick(files);
    if (calc) {
        if (!whole) {
            t0 = Clock::now();
            w0 = WallNow();
        }
        ws.bttnCalculateClick();
    }
    r.seconds = Since(t0);
    r.wall = WallNow() - w0;
    r.afterKb = ResidentKb();
    r.stems = static_cast<long long>(ws.hprData.stem.size());
    r.error = ws.lastError;
    r.serial = ws.openInTurn;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: hprbench plain|libxml2|pugixml|read|open|open1|calc|season FILE...\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::vector<std::string> files(argv + 2, argv + argc);
    TResult r;
    const double w0 = WallNow();
    if (mode == "plain") r = Plain(files);
    else if (mode == "libxml2") r = LibXml2(files);
    else if (mode == "pugixml") r = Pugixml(files);
    else if (mode == "read") r = Read(files);
    else if (mode == "open") r = Open(files, false, 0);
    else if (mode == "open1") r = Open(files, false, 1);
    else if (mode == "calc") r = Open(files, true, 0);
    else if (mode == "season") r = Open(files, true, 0, true);
    else {
        std::cerr << "hprbench: unknown mode " << mode << "\n";
        return 2;
    }
    if (r.wall == 0) r.wall = WallNow() - w0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::string serial = "[";
    for (const auto& s : r.serial) serial += (serial.size() > 1 ? ", " : "") + JsonText(s);
    serial += "]";
    std::printf("{\"mode\": %s, \"seconds\": %.6f, \"wall\": %.6f, \"bytes\": %lld, \"stems\": %lld, \"nodes\": %lld, \"maxrss_kb\": %ld, \"base_kb\": %lld, \"after_kb\": %lld, \"error\": %s, \"serial\": %s}\n",
                JsonText(mode).c_str(), r.seconds, r.wall, r.bytes, r.stems, r.nodes, usage.ru_maxrss, r.baseKb, r.afterKb,
                JsonText(r.error).c_str(), serial.c_str());
    return r.error.empty() ? 0 : 1;
}
