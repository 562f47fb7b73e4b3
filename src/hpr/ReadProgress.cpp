#include "hpr/ReadProgress.h"

#include <algorithm>
#include <mutex>
#include <utility>

TReadProgress::TReadProgress(size_t totalBytes, std::function<void(int percent)> report)
    : total_(std::max<size_t>(totalBytes, 1)), report_(std::move(report)) {}

void TReadProgress::Add(size_t bytes) {
    const size_t done = done_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    // Parts carry a few tags of the head each: below 100 until the end.
    ReportAbove(static_cast<int>(std::min<size_t>(99, done * 100 / total_)));
}

void TReadProgress::Finish() { ReportAbove(100); }

void TReadProgress::ReportAbove(int percent) {
    if (percent <= reported_.load(std::memory_order_relaxed)) return;
    // Reported in order whichever thread crosses a percent first.
    std::lock_guard lock(mutex_);
    if (percent <= reported_.load(std::memory_order_relaxed)) return;
    reported_.store(percent, std::memory_order_relaxed);
    report_(percent);
}
