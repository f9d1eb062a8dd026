// Debug log: one line per message on stderr, or to an installed sink.
#include "eng/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace eng {
namespace {

// Filters each message by level, formats it printf-style and passes the line to the installed
// sink, or to stderr when none is set. log and logInfo both go through emit. Sink and level live
// in function-local statics, built on first use, so logging already works while other files'
// globals are being constructed.
LogSink& sinkRef() {
    static LogSink sink;
    return sink;
}

// Workers (the replay list's reader, the picture decoder) may log while the main thread does: one
// line at a time reaches the sink. Recursive, so a sink that logs does not deadlock.
std::recursive_mutex& sinkMutex() {
    static std::recursive_mutex m;
    return m;
}

LogLevel initialLevel() {
    const char* env = std::getenv("ZARVOK_LOG_LEVEL");
    // An unset or unrecognised value gives Debug; the match is exact, so "Info" counts as
    // unrecognised.
    if (env == nullptr) return LogLevel::Debug;
    if (std::strcmp(env, "info") == 0) return LogLevel::Info;
    if (std::strcmp(env, "warning") == 0) return LogLevel::Warning;
    if (std::strcmp(env, "error") == 0) return LogLevel::Error;
    return LogLevel::Debug;
}

LogLevel& levelRef() {
    static LogLevel level = initialLevel();
    return level;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void emit(LogLevel level, const char* format, va_list args) {
    if (level < levelRef()) return;
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    const std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    if (sinkRef()) {
        sinkRef()(level, line);
    } else {
        std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    }
}

}  // namespace

void log(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(level, format, args);
    va_end(args);
}

void logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(LogLevel::Info, format, args);
    va_end(args);
}

LogSink setLogSink(LogSink sink) {
    const std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    LogSink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

void setLogLevel(LogLevel level) {
    levelRef() = level;
}

}  // namespace eng
