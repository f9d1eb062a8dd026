// SHA-256 of a byte string, as 64 lowercase hex digits: a replay names the character files it was
// fought with by their content.
#pragma once

#include <string>

std::string sha256Hex(const std::string& bytes);
