// Group commit of score writes: the runs of callers that arrive while transactions are being
// committed wait, and the next caller to lead stores all of them in one transaction. At most
// `leaders` transactions are stored at a time (one for both engines: a caller arriving while a
// batch commits joins the next one). Each caller
// returns only once the transaction holding its run is committed (or throws its failure), so an
// acknowledged run is as durable as one committed on its own, and a commit is paid once per batch.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Run.h"

namespace ranking {

struct StoredRun {
    std::int64_t runId = 0;
    std::int64_t place = 0;
};

// The text a run keeps of its place ("3rd", "below 1000th").
using PlaceText = std::function<std::string(std::int64_t place)>;

class GroupCommit {
  public:
    struct Entry {
        std::int64_t playerId = 0;
        const SubmittedRun* run = nullptr;
        const std::string* entryDate = nullptr;
        std::int64_t limit = 0;
        const PlaceText* placeText = nullptr;  // may be empty
        StoredRun stored;                      // set by the writer
        bool done = false;
        std::exception_ptr error;
        std::condition_variable wake;  // the batch holding this entry is committed, or it may lead
    };
    // Stores every entry of a batch in one transaction, in order, setting each `stored`; throws
    // when the transaction failed (then nothing of the batch is stored).
    using Writer = std::function<void(const std::vector<Entry*>& batch)>;

    explicit GroupCommit(int leaders = 1) : leaders_(leaders) {}

    StoredRun submit(Entry& entry, const Writer& write) {
        std::unique_lock lock(mutex_);
        queue_.push_back(&entry);
        while (!entry.done) {
            if (leading_ >= leaders_ || queue_.empty()) {
                entry.wake.wait(lock);
                continue;
            }
            ++leading_;
            std::vector<Entry*> batch;
            batch.swap(queue_);
            lock.unlock();
            std::exception_ptr error;
            try {
                write(batch);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            // Each caller of the batch is woken on its own, and the oldest waiting caller (if any)
            // to lead the next batch: waking every waiting thread for each commit would cost more
            // than the commit itself once many callers wait.
            for (Entry* e : batch) {
                e->error = error;
                e->done = true;
                if (e != &entry) e->wake.notify_one();
            }
            --leading_;
            if (!queue_.empty()) queue_.front()->wake.notify_one();
        }
        if (entry.error) std::rethrow_exception(entry.error);
        return entry.stored;
    }

  private:
    std::mutex mutex_;
    std::vector<Entry*> queue_;
    const int leaders_;
    int leading_ = 0;
};

}  // namespace ranking
