/*
 * Worker threads draw file indices from a shared counter, read each wanted file into a result of
 * its own and put it in that file's slot, where Take waits for it. The file and wanted lists are
 * held by reference, so they must outlive the pool. Take each wanted file once: an unwanted file's
 * slot is never filled, and a taken slot is null again.
 */
#include "analysis/ReadAheadPool.h"

#include <exception>

#include "analysis/OpenText.h"
#include "hpr/ReadAhead.h"

void TFileReadAhead::Read(const std::string& path) {
    // An exception leaving a thread's function would end the program, so all are caught here.
    try {
        const TTextTurn turn(path);
        if (!turn.Notice().empty()) messages.push_back(turn.Notice());
        TOpenText t = LoadOpenText(path);
        hasStemDiameters = t.hasStemDiameters;
        hasStems = t.hasStems;
        if (!SkipsReading(t)) {
            PrepareReadAhead(part);
            ReadOpenText(part, t, path, [this](const std::string& m) { messages.push_back(m); });
        }
        // Set last, so a failure at any earlier step leaves it false.
        ok = true;
    } catch (const std::exception& e) {
        // Opened in turn, which gives its error where the serial open would.
        error = e.what();
    } catch (...) {
        error = "an error";
    }
}

TReadAheadPool::TReadAheadPool(const std::vector<std::string>& files, const std::vector<bool>& wanted,
                               unsigned workers)
    : files_(files), wanted_(wanted), results_(files.size()) {
    for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this] { Work(); });
}

TReadAheadPool::~TReadAheadPool() {
    // Workers check this only between files, so the joins wait for files already being read.
    stop_ = true;
    for (auto& t : threads_) t.join();
}

std::unique_ptr<TFileReadAhead> TReadAheadPool::Take(size_t i) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return results_[i] != nullptr; });
    return std::move(results_[i]);
}

void TReadAheadPool::GiveBack(std::vector<TStem>&& stems) {
    if (stems.capacity() == 0) return;
    // Clearing destroys the stems but keeps the capacity, which is what gets reused.
    stems.clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(stems));
}

void TReadAheadPool::Work() {
    for (size_t i = next_++; i < files_.size() && !stop_; i = next_++) {
        if (!wanted_[i]) continue;
        auto result = std::make_unique<TFileReadAhead>();
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                result->part.stem = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // Read outside the lock, so that workers run in parallel.
        result->Read(files_[i]);
        {
            std::lock_guard lock(mutex_);
            results_[i] = std::move(result);
        }
        done_.notify_all();
    }
}
