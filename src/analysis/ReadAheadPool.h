#pragma once
// Production files read on worker threads ahead of their turn in an open.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hpr/HprData.h"

// A file read on a worker thread ahead of its turn.
struct TFileReadAhead {
    bool ok = false;  // read without error; otherwise the file is opened in turn
    std::string error;  // why not
    bool hasStemDiameters = false;
    bool hasStems = false;
    THprData part;
    std::vector<std::string> messages;  // the reader's, shown when the file's turn comes

    void Read(const std::string& path);
};

// Reads files on worker threads, each file on its own, handing them out in
// the listed order.
class TReadAheadPool {
public:
    TReadAheadPool(const std::vector<std::string>& files, const std::vector<bool>& wanted, unsigned workers);
    ~TReadAheadPool();

    // Waits for file i; the caller takes it over.
    std::unique_ptr<TFileReadAhead> Take(size_t i);

    // A stem array whose stems were taken, for a later file's stems: its
    // pages are in memory already, where a new one's are faulted in one by
    // one on every file.
    void GiveBack(std::vector<TStem>&& stems);

private:
    void Work();

    const std::vector<std::string>& files_;
    const std::vector<bool>& wanted_;
    std::vector<std::unique_ptr<TFileReadAhead>> results_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::vector<TStem>> spare_;
    std::vector<std::thread> threads_;
};
