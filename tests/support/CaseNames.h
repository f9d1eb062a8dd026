// Readable, stable names for value-parameterised tests. gtest names a case by its index and lists
// its value as raw bytes (addresses among them) unless told otherwise: each case table gives its
// cases a name made of words, and a PrintTo that shows the case by that name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace casenames {

// "exactly 40 to the right is a flick" -> "Exactly40ToTheRightIsAFlick": letters and digits kept,
// each word begun in upper case, everything else dropped.
inline std::string fromSentence(const std::string& sentence) {
    std::string out;
    bool wordStart = true;
    for (const char ch : sentence) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) == 0) {
            wordStart = true;
            continue;
        }
        out += wordStart ? static_cast<char>(std::toupper(c)) : ch;
        wordStart = false;
    }
    return out;
}

// The name generator of a case table whose cases carry a `name`.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return fromSentence(info.param.name);
    }
};

}  // namespace casenames
