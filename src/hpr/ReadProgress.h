#pragma once
// How far the reading of one document has come, counted in the bytes its
// parsers have taken, from every thread that reads a part of it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>

class TReadProgress {
public:
    // `report` gets each new whole percent (0-99 while reading, 100 at Finish)
    // in rising order, on the thread that reached it.
    TReadProgress(size_t totalBytes, std::function<void(int percent)> report);

    // `bytes` more taken by a parser; safe from any thread.
    void Add(size_t bytes);
    // The document has been read.
    void Finish();

private:
    void ReportAbove(int percent);

    size_t total_;
    std::function<void(int)> report_;
    std::atomic<size_t> done_{0};
    std::atomic<int> reported_{-1};
    std::mutex mutex_;
};
