// Time-stamped, whole log lines (see LogLines.h).
#include "LogLines.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <thread>

namespace ranking {

// Puts a stream's output through a buffer that collects text per thread and writes each line,
// stamped, once its newline arrives. StampedLines swaps that buffer into the stream and puts the
// old one back when destroyed. The map of unfinished lines and the writing share one mutex, so
// lines from different threads do not mix.
std::string logTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

class StampedLines::Buffer final : public std::streambuf {
  public:
    explicit Buffer(int fd) : fd_(fd) {}
    ~Buffer() override {
        for (auto& [thread, line] : pending_)
            if (!line.empty()) emit(line + "\n");
    }

  protected:
    // The buffer sets no put area, so single characters arrive here and take the same path as
    // longer text.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::lock_guard lock(mutex_);
        const auto entry = pending_.try_emplace(std::this_thread::get_id()).first;
        std::string& line = entry->second;
        for (std::streamsize i = 0; i < count; ++i) {
            line += text[i];
            if (text[i] == '\n') {
                emit(line);
                line.clear();
            }
        }
        // Threads with nothing pending leave the map, so it does not grow as threads come and go.
        if (line.empty()) pending_.erase(entry);
        return count;
    }

  private:
    // Called with mutex_ held (or at the end, alone).
    void emit(const std::string& line) {
        const std::string stamped = logTimeStamp() + " " + line;
        const char* at = stamped.data();
        std::size_t left = stamped.size();
        while (left > 0) {
            // write may take only part of the line, so the loop goes on from there; on an error
            // other than EINTR the rest is dropped.
            const ssize_t n = ::write(fd_, at, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            at += n, left -= static_cast<std::size_t>(n);
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::map<std::thread::id, std::string> pending_;  // each thread's unfinished line
};

StampedLines::StampedLines(std::ostream& stream, int fd)
    : stream_(stream), buffer_(std::make_unique<Buffer>(fd)) {
    // Text already in the old buffer goes out before the swap.
    stream_.flush();
    previous_ = stream_.rdbuf(buffer_.get());
}

StampedLines::~StampedLines() {
    // The stream must let go of buffer_ before the member is destroyed.
    stream_.rdbuf(previous_);
}

}  // namespace ranking
