// The registered player's identity in the settings store and protected storage.
#include "OnlineIdentity.h"

#include <string>

#include "GameManager.h"
#include "eng/Credentials.h"
#include "eng/Settings.h"

namespace onlineidentity {

namespace {

constexpr const char* kSecretKey = "secretId";

// The secret id from protected storage. One that an earlier version kept in the settings store is
// moved into protected storage, and removed from the settings only once it is safely there.
std::string loadSecretId() {
    if (const auto stored = eng::credentials().read(kSecretKey)) return *stored;
    if (!eng::settings().has(kSecretKey)) return "";
    const std::string legacy = eng::settings().getString(kSecretKey, "");
    if (eng::credentials().write(kSecretKey, legacy)) eng::settings().remove(kSecretKey);
    return legacy;
}

}  // namespace

void load(GameManager& gm) {
    gm.userName = eng::settings().getString("userName", "");
    gm.userId = eng::settings().getString("userId", "");
    gm.secretId = loadSecretId();
}

void forget(GameManager& gm) {
    eng::credentials().remove(kSecretKey);
    eng::settings().remove("userName");
    eng::settings().remove("userId");
    gm.userName.clear();
    gm.userId.clear();
    gm.secretId.clear();
    gm.nameEntryDeclined = false;
}

}  // namespace onlineidentity
