// The match as a value: save() writes its whole state field by field into a snapshot, load() reads
// it back, checksum() hashes it. One field list (transfer) serves all three, so they cannot drift.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "FightMatch.h"
#include "GameManager.h"
#include "RunRecord.h"

namespace {

// "ZMS" and the layout's version: a snapshot of another layout is refused.
constexpr std::uint32_t kMagic = 0x5A4D5301u;
// A queue longer than this is not a match's queue (a damaged snapshot).
constexpr std::uint32_t kMaxSavedQueue = 1u << 16;
constexpr std::uint32_t kMaxSavedText = 1u << 16;
// More than the fields of fixed size take (about 600 bytes); the queues and the result text come on top.
constexpr std::size_t kFixedSizeBound = 1024;

// Writes each field's bytes in turn (no padding, so equal states give equal bytes). The storage is
// sized once for the state at hand and trimmed at the end, so a write is a copy.
class Writer {
  public:
    Writer(std::vector<std::uint8_t>& bytes, std::size_t bound) : bytes_(bytes) { bytes_.resize(bound); }
    ~Writer() { bytes_.resize(at_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        put(&v, sizeof(T));
    }
    void ints(const std::vector<int>& list) {
        value(static_cast<std::uint32_t>(list.size()));
        if (!list.empty()) put(list.data(), list.size() * sizeof(int));
    }
    void text(const std::string& s) {
        value(static_cast<std::uint32_t>(s.size()));
        if (!s.empty()) put(s.data(), s.size());
    }
    // A value to compare with on load (the same characters): written like any other.
    template <typename T>
    bool expect(const T& v) {
        value(v);
        return true;
    }
    // A value the layout depends on (whether an optional part follows).
    void flag(bool& v) { value(v); }
    static constexpr bool kWrites = false;  // the match is only read

  private:
    void put(const void* from, std::size_t n) {
        if (bytes_.size() - at_ < n) bytes_.resize(std::max(bytes_.size() * 2, at_ + n));
        std::memcpy(bytes_.data() + at_, from, n);
        at_ += n;
    }
    std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

// Reads the fields back in the same order. With Commit false it only checks that the snapshot
// holds every field (the first pass of load), so a damaged one changes nothing.
template <bool Commit>
class Reader {
  public:
    Reader(const std::uint8_t* from, const std::uint8_t* end) : at_(from), end_(end) {}
    template <typename T>
    void value(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!take(sizeof(T))) return;
        if constexpr (Commit) std::memcpy(&v, at_ - sizeof(T), sizeof(T));
    }
    void ints(std::vector<int>& list) {
        std::uint32_t n = 0;
        readCount(n, kMaxSavedQueue);
        if (!take(std::size_t{n} * sizeof(int))) return;
        if constexpr (Commit) {
            list.resize(n);
            if (n != 0)
                std::memcpy(list.data(), at_ - std::size_t{n} * sizeof(int), std::size_t{n} * sizeof(int));
        }
    }
    void text(std::string& s) {
        std::uint32_t n = 0;
        readCount(n, kMaxSavedText);
        if (!take(n)) return;
        if constexpr (Commit) s.assign(reinterpret_cast<const char*>(at_ - n), n);
    }
    template <typename T>
    bool expect(const T& v) {
        T saved{};
        if (!take(sizeof(T))) return false;
        std::memcpy(&saved, at_ - sizeof(T), sizeof(T));
        if (!(saved == v)) ok_ = false;
        return ok_;
    }
    // Read in both passes: the layout depends on it.
    void flag(bool& v) {
        if (!take(1)) return;
        v = *(at_ - 1) != 0;
    }
    bool ok() const { return ok_ && at_ == end_; }
    static constexpr bool kWrites = Commit;

  private:
    bool take(std::size_t n) {
        if (!ok_ || static_cast<std::size_t>(end_ - at_) < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    void readCount(std::uint32_t& n, std::uint32_t limit) {
        if (!take(sizeof n)) return;
        std::memcpy(&n, at_ - sizeof n, sizeof n);
        if (n > limit) {
            ok_ = false;
            n = 0;
        }
    }
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool ok_ = true;
};

// A fighter's state: what a step changes (the records, its character data, only read).
template <typename F, typename Io>
void transferFighter(F& f, Io& io) {
    io.value(f.side);
    io.value(f.posX);
    io.value(f.posY);
    io.value(f.knockBack);
    io.value(f.curAct);
    io.value(f.curItem);
    io.value(f.itemFrames);
    io.value(f.damageHold);
    io.value(f.ctrlSet);
    io.value(f.attackDone);
    io.value(f.hp);
    io.value(f.stamina);
    io.value(f.hpLimit);
    io.value(f.staminaLimit);
    io.value(f.moveSpeed);
    io.ints(f.ctrlQueue);
    io.value(f.queueWait);
    io.value(f.tapCount);
    io.value(f.flickCount);
    io.value(f.tapChainStart);
    io.value(f.flickChainStart);
    io.value(f.aiLine);
    if constexpr (Io::kWrites) f.curMotion = f.findMotion(f.curAct);
}

// The run state the match reads and writes in its GameManager.
template <typename G, typename Io>
void transferGame(G& g, Io& io) {
    io.value(g.gameMode);
    io.value(g.stageLeft);
    io.value(g.stageRight);
    io.value(g.timeStart);
    io.value(g.timeNow);
    io.value(g.timeLeft);
    io.value(g.timeSpent);
    io.value(g.timeLimit);
    io.value(g.timeOutShown);
    io.value(g.secondsLeft);
    bool counted = g.clockCounted();
    bool started = g.clockStarted();
    io.value(counted);
    io.value(started);
    if constexpr (Io::kWrites) g.setClockProgress(counted, started);
    // Every field of the run record's table: the run's choice, score and counters, the stage's.
    for (const RunRecordField& field : RunRecord::kFields) {
        io.value(g.*field.readInto);
        if (field.writtenFrom != field.readInto) io.value(g.*field.writtenFrom);
    }
}

// An optional part: a flag, then the part when present. Opt may be const (saving).
template <typename Opt, typename Io, typename Each>
void transferOptional(Opt& o, Io& io, Each each) {
    bool present = o.has_value();
    io.flag(present);
    if constexpr (Io::kWrites) {
        if (!present) o.reset();
        if (present && !o) o.emplace();
    }
    if (!present) return;
    if (o) {
        each(*o);
    } else {
        // The checking pass over a part the match does not hold now: read into a value of no use.
        typename std::remove_const_t<Opt>::value_type scratch{};
        each(scratch);
    }
}

std::uint64_t hashBytes(const std::uint8_t* p, std::size_t n) {
    // Word by word, each step a bijection of the running value for a given word, so two inputs of
    // one length that differ in a single word never hash alike.
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    const auto mix = [](std::uint64_t x) {
        x *= 0xFF51AFD7ED558CCDULL;
        return x ^ (x >> 32);
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = mix(h ^ w);
    }
    if (i < n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, n - i);
        h = mix(h ^ w ^ (std::uint64_t{0xA5} << 56));
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

}  // namespace

std::uint64_t FightMatch::checksumOf(const std::vector<std::uint8_t>& state) {
    return hashBytes(state.data(), state.size());
}

// The one field list. Match is FightMatch or const FightMatch; a writer never changes the match.
template <typename Match, typename Io>
bool FightMatch::transfer(Match& m, Io& io) {
    if (!io.expect(kMagic)) return false;
    // The same characters on the same sides.
    if (!io.expect(m.player->number) || !io.expect(m.opponent->number)) return false;
    // The generator is saved only when it is the match's own.
    if (!io.expect(m.random_ == &m.ownRandom_) || m.random_ != &m.ownRandom_) return false;
    std::uint64_t randomState = m.ownRandom_.state();
    io.value(randomState);
    io.value(m.ring.width);
    io.value(m.ring.height);
    io.value(m.fightPhase);
    io.value(m.phaseFrames);
    io.value(m.stageOutcome);
    io.value(m.lastPlayerAttack);
    io.value(m.lastOpponentAttack);
    transferOptional(m.countersBeforeWin, io, [&](auto& c) { io.value(c.values); });
    transferOptional(m.stageScore, io, [&](auto& score) {
        io.value(score.score);
        io.text(score.text);
    });
    if constexpr (Io::kWrites) m.ownRandom_.setState(randomState);
    transferFighter(*m.player, io);
    transferFighter(*m.opponent, io);
    transferGame(m.game_, io);
    return true;
}

void FightMatch::save(std::vector<std::uint8_t>& into) const {
    if (!player || !opponent) {
        into.clear();
        return;
    }
    const std::size_t variable =
        (player ? player->ctrlQueue.size() : 0) + (opponent ? opponent->ctrlQueue.size() : 0);
    const std::size_t textSize = stageScore ? stageScore->text.size() : 0;
    bool saved = false;
    {
        Writer writer(into, kFixedSizeBound + variable * sizeof(int) + textSize);
        saved = transfer(*this, writer);
    }
    // A match drawing from a generator it was given cannot be saved whole: an empty state, which
    // loads nowhere.
    if (!saved) into.clear();
}

bool FightMatch::load(const std::vector<std::uint8_t>& from) {
    if (!player || !opponent) return false;
    const std::uint8_t* begin = from.data();
    const std::uint8_t* end = begin + from.size();
    Reader<false> check(begin, end);
    if (!transfer(*this, check) || !check.ok()) return false;
    Reader<true> reader(begin, end);
    transfer(*this, reader);
    attachFighters();
    return true;
}

std::uint64_t FightMatch::checksum() const {
    save(scratch_);
    return checksumOf(scratch_);
}
