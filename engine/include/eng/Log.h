// Debug log of the engine layer: one line per message on stderr, with a level. Tests install a sink
// to read the lines (for example the loader's "xml:rootElement-get").
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

// Writes one line. printf-style formatting; the message must not end with a newline.
void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shorthand for an Info line, the level the game's diagnostics use.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line after formatting (without the newline). Pass an empty function to restore
// the default (stderr). Returns the previous sink.
using LogSink = std::function<void(LogLevel, const std::string&)>;
LogSink setLogSink(LogSink sink);

// Lines below this level are dropped (default: Debug, or the ZARVOK_LOG_LEVEL environment value
// "debug" / "info" / "warning" / "error").
void setLogLevel(LogLevel level);

}  // namespace eng
