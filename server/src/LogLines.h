// The service's log: every line written to standard output or error starts with the time it was
// written (UTC, to the millisecond), and lines written by several threads at once stay whole.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace ranking {

// "2027-01-03T18:20:01.123Z": the time stamp each log line starts with.
std::string logTimeStamp();

// While it lives, `stream` writes whole, time-stamped lines to file descriptor `fd` (what each
// thread writes is kept until its line ends, then written at once); its old buffer comes back
// at the end, with any unfinished line written first.
class StampedLines {
  public:
    StampedLines(std::ostream& stream, int fd);
    ~StampedLines();
    StampedLines(const StampedLines&) = delete;
    StampedLines& operator=(const StampedLines&) = delete;

  private:
    class Buffer;
    std::ostream& stream_;
    std::unique_ptr<Buffer> buffer_;
    std::streambuf* previous_ = nullptr;
};

}  // namespace ranking
