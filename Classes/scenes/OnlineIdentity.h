// The registered player's identity as the game keeps it: the nickname and user id in the settings
// store, the secret id in protected storage. Loaded by every scene that may send or record it.
#pragma once

class GameManager;

namespace onlineidentity {

// Reads the stored identity into `gm` (each part empty when missing). A secret id that an earlier
// version kept in the settings store is moved into protected storage on the way.
void load(GameManager& gm);

// Forgets the identity, stored and in `gm`: the service no longer knows it (a new database,
// another service). The title's next build offers the name board again.
void forget(GameManager& gm);

}  // namespace onlineidentity
