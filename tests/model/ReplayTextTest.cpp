// A replay's text form: it reads back as written, and the character files are named by their
// SHA-256 (known values around the padding's block edges).
#include <gtest/gtest.h>

#include "FightReplay.h"
#include "ReplayFile.h"
#include "Sha256.h"

namespace {

// Checks the text form of a replay, the compressed form around it, and the digests that stand for
// the character files. Replays are built by hand, written out, parsed and compared as whole
// values, so a field lost on the way makes the comparison fail. The refusal tests pass in unusable
// texts or bytes and look for a part of the expected reason in `error`.
TEST(Sha256, KnownDigests) {
    // SHA-256 works on blocks of 64 bytes and appends a marker byte and an 8-byte length. The
    // 56-byte input needs 56 + 1 + 8 = 65 bytes and so spills into a second block; the million
    // bytes fill 15625 blocks exactly, which leaves the padding a block of its own.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(ReplayText, ReadsBackAsWritten) {
    Replay replay;
    replay.gameVersion = "0.1";
    // Quotes, a backslash and spaces in the identity survive; an empty id stays empty.
    replay.userId = "id \"7\" \\x";
    replay.character = "Muaythai 02";
    ReplayFight f;
    f.mode = 0;
    f.stage = 3;
    f.player = 4;
    f.enemy = 11;
    f.southpaw = 1;
    f.playerFile = "xml/a.xml";
    f.enemyFile = "xml/b.xml";
    f.playerHash = sha256Hex("a");
    f.enemyHash = sha256Hex("b");
    f.runBefore = {4, 3, 1200, 1};
    f.seeds = {1735689600, 1735689642};
    // Negative and zero entries have to survive next to a very large one.
    f.clock = {1735689600000000, 16666, -3, 0};
    f.screenSeeds = {1735689700};
    // The fractions .25 and .125 are exact in binary, so the comparison after the trip through
    // text can ask for equal floats.
    f.events = {{0, ReplayEvent::GesturePress, 90001, 500.25f, 250.125f},
                {3, ReplayEvent::Command, 1, 4, 0},
                {7, ReplayEvent::Menu, 11, 0, 0}};
    f.ticks = 7;
    f.outcome = 1;
    f.stageScore = 5321;
    f.runAfter = {6521, 0, 1};
    // Two fights, so the parser also has to find where one ends and the next begins.
    replay.fights = {f, f};
    std::string error;
    const auto back = Replay::parse(replay.serialize(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, replay);
    replay.userId.clear();
    const auto anonymous = Replay::parse(replay.serialize(), error);
    ASSERT_TRUE(anonymous) << error;
    EXPECT_EQ(*anonymous, replay);

    // A replay of an older version is written in its own form again: screen touches (version 2
    // and 3), no screens' seeds (version 2).
    for (const int version : {2, 3}) {
        // The fields an older form does not carry are emptied first, since the comparison below
        // covers the whole replay. Version 3 keeps its screenSeeds; version 2 drops them.
        Replay old = replay;
        old.formatVersion = version;
        for (ReplayFight& fight : old.fights) {
            fight.events.clear();
            fight.inputs = {{0, ReplayInput::TouchBegan, 500.25f, 250.125f},
                            {7, ReplayInput::KeyReleased, 1, 0}};
            if (version < 3) fight.screenSeeds.clear();
        }
        const std::string text = old.serialize();
        // rfind with position 0 can only match at the very start, so this checks the first line.
        EXPECT_EQ(text.rfind("zarvok-replay " + std::to_string(version) + "\n", 0), 0u);
        const auto read = Replay::parse(text, error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(*read, old) << "version " << version;
    }
}

TEST(ReplayText, RefusesWhatIsNoReplay) {
    std::string error;
    const std::string version = std::to_string(Replay::kFormatVersion);
    // A good opening in the current version, so that the rows built on it fail for what follows.
    // The row with fight 9 has no check line either, yet must be refused as out of range: the
    // fight's values are judged first.
    const std::string head = "zarvok-replay " + version + "\ngame 0.1\nplayer \"\" \"A\"\n";
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "not a replay file"},
        {"zarvok-replay 99\n", "version 99"},
        {"zarvok-replay 1\ngame 0.1\nfights 0\nend\n", "version 1, this game reads version " + version},
        {head + "fights 0\nend\n", "no check line"},
        {head + "fights 0\nend\ncheck 00\n", "check sum"},
        {head + "fights 1\nfight 9 1 1 1 0 0\n", "out of range"},
        {"zarvok-replay " + version + "\ngame 0.1\nplayer id \"A\"\nfights 0\nend\n", "missing user id"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a reason left from the one before cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(Replay::parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ReplayFile, IsCompressedReadsBackAndRefusesDamageAndOtherVersionsWithAReason) {
    Replay replay;
    replay.gameVersion = "0.1";
    replay.character = "Boxing01";
    ReplayFight f;
    f.playerFile = "xml/a.xml";
    f.enemyFile = "xml/b.xml";
    f.playerHash = f.enemyHash = sha256Hex("a");
    // 7200 equal clock entries and an event every 9 ticks, 800 in all, make a long and repetitive
    // text, which is what lets the file come out at less than a tenth of its size.
    f.clock.assign(7200, 16667);
    for (int t = 0; t < 7200; t += 9) f.events.push_back({t, ReplayEvent::GesturePress, 0, 500, 250});
    f.ticks = 7200;
    replay.fights = {f};
    const std::string bytes = replayFileBytes(replay);
    EXPECT_LT(bytes.size() * 10, replay.serialize().size()) << "the text is compressed";
    std::string error;
    const auto back = replayFromFileBytes(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, replay);
    const auto plain = replayFromFileBytes(replay.serialize(), error);
    ASSERT_TRUE(plain) << "the plain text form reads as well: " << error;

    // What follows the header line. Some cases put another header before this same body, so only
    // the header can be the cause of the refusal.
    const std::string body = bytes.substr(bytes.find('\n') + 1);
    std::string flipped = bytes;
    // Flips a single bit in the middle of the file, so the size and the header stay as they were
    // and the damage has to be found in the content.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"another version", "zarvok-replay 1 zlib 10\n" + body, "version 1, this game reads version"},
        {"a byte changed", flipped, "damaged"},
        {"cut short", bytes.substr(0, bytes.size() - 40), "damaged"},
        {"a size beyond any replay",
         "zarvok-replay " + std::to_string(Replay::kFormatVersion) + " zlib 99999999999\n" + body,
         "bad header"},
        {"another file", "\x89PNG\r\n", "not a replay file"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(replayFromFileBytes(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
