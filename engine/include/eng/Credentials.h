// Protected storage for credentials (the player's secret id): strings by key, kept apart from the
// settings store in a file that only the user can read (mode 0600), written atomically like the
// settings, and never logged. The desktop has no keystore the game can count on (headless runs
// have no keyring daemon); this is its equivalent, and a keyring could take its place behind
// this class.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace eng {

class Settings;

class Credentials {
  public:
    explicit Credentials(std::string filePath);
    ~Credentials();

    std::optional<std::string> read(const std::string& key) const;
    // False when the value did not reach the disk (the old file is left as it was).
    bool write(const std::string& key, const std::string& value);
    bool remove(const std::string& key);
    const std::string& filePath() const;

  private:
    std::unique_ptr<Settings> store_;
};

// The process-wide store: the one installed with setCredentials, else "credentials.txt" in the
// folder of the settings store (eng::settings()), following it when the host installs another.
Credentials& credentials();
std::unique_ptr<Credentials> setCredentials(std::unique_ptr<Credentials> c);

}  // namespace eng
