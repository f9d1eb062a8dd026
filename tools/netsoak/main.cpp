// zarvok-netsoak: plays one side of a network match with rollback over ENet with scripted inputs,
// then writes both sides' confirmed inputs and the checksums of the confirmed steps (a trace both
// sides must write identically) and the session's figures as one JSON line.
//
//   zarvok-netsoak --host PORT [--bind ADDR] | --join ADDR:PORT
//                  [--seconds S] [--delay 1-3|auto] [--seed N] [--trace FILE] [--stats FILE]
//   zarvok-netsoak --replay TRACE   re-runs a trace's inputs and checks its checksums
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EnetLink.h"
#include "RollbackSession.h"
#include "TinyGame.h"

namespace {

// Both roles share these fields: address is the local address to listen on for a host and the
// peer's address for a joiner. An empty trace means no trace is written, an empty stats sends the
// JSON to standard output, and an empty replay means a live match.
struct Options {
    bool host = false;
    std::string address = "0.0.0.0";
    int port = 0;
    int seconds = 120;
    int delay = 0;  // 0: chosen from the round trip
    std::uint32_t seed = 1;
    std::string trace, stats, replay;
};

// Every option takes one value, so the extra ++i at the loop's end steps over it, and an option
// given last without a value falls through to the error. The failing returns use the comma
// operator: they set error, then yield false. A repeated option overwrites the earlier one.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string v = hasValue ? argv[i + 1] : "";
        if (a == "--host" && hasValue) {
            o.host = true;
            o.port = std::stoi(v);
        } else if (a == "--bind" && hasValue) {
            o.address = v;
        } else if (a == "--join" && hasValue) {
            // The last colon splits address from port, so "::1:7000" gives "::1" and 7000.
            const auto colon = v.rfind(':');
            if (colon == std::string::npos) return error = "--join needs ADDR:PORT", false;
            o.address = v.substr(0, colon);
            o.port = std::stoi(v.substr(colon + 1));
        } else if (a == "--seconds" && hasValue) {
            o.seconds = std::stoi(v);
        } else if (a == "--delay" && hasValue) {
            o.delay = v == "auto" ? 0 : std::stoi(v);
        } else if (a == "--seed" && hasValue) {
            o.seed = static_cast<std::uint32_t>(std::stoul(v));
        } else if (a == "--trace" && hasValue) {
            o.trace = v;
        } else if (a == "--stats" && hasValue) {
            o.stats = v;
        } else if (a == "--replay" && hasValue) {
            o.replay = v;
        } else {
            return error = "unknown or incomplete option " + a, false;
        }
        ++i;
    }
    if (o.replay.empty() && o.port <= 0 && !o.host)
        return error = "give --host PORT or --join ADDR:PORT", false;
    return true;
}

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A player: a code now and then, the guard held in stretches, a switch once in a while.
class Script {
  public:
    explicit Script(std::uint32_t seed) : random_(seed) {}
    net::StepInput next() {
        net::StepInput in;
        // Per call, a code comes with probability 0.12, about 7 a second at 60 calls a second. The
        // guard flips on average every 50 calls and the switch is set about every 200.
        if (chance(0.12))
            in.code = std::uniform_int_distribution<int>(0, net::StepInput::kCodeCount - 1)(random_);
        if (chance(0.02)) guard_ = !guard_;
        in.guardHeld = guard_;
        in.switchSet = chance(0.005);
        return in;
    }

  private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    std::mt19937 random_;
    bool guard_ = false;
};

// Takes the values by copy because it sorts them. The rank is rounded to the nearest index: five
// values at 0.5 give 2.5, cut to index 2, the middle one; four values give index 2, the upper of
// the middle pair. The empty check also keeps size() - 1 from wrapping.
double percentile(std::vector<int> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Feeds the recorded inputs to a fresh game with no network or rollback, stopping with 1 at the
// first mismatch. A "c" line holds the checksum of the state before the "s" line of the same
// number is applied, so the order of lines matters.
int replayTrace(const std::string& path) {
    std::ifstream in(path);
    nettest::TinyGame game;
    std::string kind;
    std::uint32_t step = 0, checked = 0;
    while (in >> kind) {
        if (kind == "s") {
            // Read as unsigned because >> into an 8-bit type would take a single character instead
            // of a number.
            unsigned left = 0, right = 0;
            in >> step >> left >> right;
            const auto l = net::StepInput::decode(static_cast<std::uint8_t>(left));
            const auto r = net::StepInput::decode(static_cast<std::uint8_t>(right));
            // The step number must match the game's own count, so a skipped, repeated or reordered
            // line is caught before it is applied.
            if (!l || !r || step != game.state.steps) {
                std::cerr << "zarvok-netsoak: " << path << ": damaged at step " << step << "\n";
                return 1;
            }
            game.step(*l, *r);
        } else if (kind == "c") {
            std::uint64_t sum = 0;
            in >> step >> sum;
            if (step != game.state.steps || sum != game.checksum()) {
                std::cerr << "zarvok-netsoak: " << path << ": the replay differs at step " << step << "\n";
                return 1;
            }
            ++checked;
        }
    }
    std::cout << "zarvok-netsoak: " << path << ": " << game.state.steps << " steps replayed, " << checked
              << " checksums equal\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        std::cerr << "zarvok-netsoak: " << error << "\n";
        return 2;
    }
    if (!o.replay.empty()) return replayTrace(o.replay);

    auto link = o.host ? net::EnetLink::listen(o.address, o.port, error)
                       : net::EnetLink::connect(o.address, o.port, error);
    if (!link || !link->waitForPeer(30000, error)) {
        std::cerr << "zarvok-netsoak: " << error << "\n";
        return 3;
    }
    // Terms: the host measures the round trip with a few reliable exchanges and chooses the delay.
    net::VersusTerms mine;
    // Both sides fill in the same fixed hashes, as no real content is being compared here.
    mine.leftHash = std::string(64, 'a');
    mine.rightHash = std::string(64, 'b');
    net::VersusTerms agreed = mine;
    if (o.host) {
        for (int i = 0; i < 5; ++i) {
            link->sendReliable({'Z', 'V', 'P', 'G'});
            std::vector<std::uint8_t> echo;
            // The result is ignored: a missing echo only costs its two-second wait, so the five
            // rounds wait ten seconds at most.
            link->receiveReliable(echo, 2000);
        }
        // Comes after the exchanges so that the link has a round trip to choose from. An explicit
        // --delay on the host skips that choice.
        agreed.inputDelay = o.delay > 0 ? o.delay : net::chooseInputDelay(link->roundTripMs());
        agreed.seed = o.seed;
        const std::string refusal = net::offerTerms(*link, agreed, 5000);
        if (!refusal.empty()) {
            std::cerr << "zarvok-netsoak: " << refusal << "\n";
            return 4;
        }
    } else {
        // The count must match the host's loop, or a leftover ping would still be queued when the
        // terms are awaited.
        for (int i = 0; i < 5; ++i) {
            std::vector<std::uint8_t> ping;
            if (link->receiveReliable(ping, 5000)) link->sendReliable(ping);
        }
        std::string refusal;
        const auto terms = net::answerTerms(*link, mine, 5000, refusal);
        if (!terms) {
            std::cerr << "zarvok-netsoak: " << refusal << "\n";
            return 4;
        }
        // The host's terms replace the joiner's, so --delay and --seed have no effect when
        // joining.
        agreed = *terms;
    }

    nettest::TinyGame game;
    net::SessionConfig config;
    config.localSide = o.host ? 0 : 1;
    config.inputDelay = agreed.inputDelay;
    net::RollbackSession session(game, *link, config);
    // Gives each side its own script from the one agreed seed: seed 1 gives 2 for the host and 3
    // for the joiner, and seed 2 gives 4 and 5, so neighbouring seeds don't overlap.
    Script script(agreed.seed * 2 + static_cast<std::uint32_t>(config.localSide));

    // Sixty steps a second: the default 120 seconds gives 7200.
    const std::uint32_t target = static_cast<std::uint32_t>(o.seconds) * 60;
    const auto tick = std::chrono::microseconds(16'667);
    auto due = std::chrono::steady_clock::now();
    double rollbackCpuUs = 0;
    long ticks = 0, ticksAfter = 0;
    const std::int64_t began = nowUs();
    // Play until the target is confirmed, then a second more so the other side confirms it too.
    while (session.ended() == net::SessionEnd::None && ticksAfter < 60) {
        std::this_thread::sleep_until(due);
        // Advances from the previous deadline, not from now, so a late tick is followed by
        // immediate ones until the schedule is caught up.
        due += tick;
        // Past the target the session keeps ticking with neutral input, since confirmation trails
        // the current step.
        const net::StepInput in = session.currentStep() < target ? script.next() : net::StepInput{};
        const auto cpu0 = std::chrono::steady_clock::now();
        session.tick(in, nowUs());
        // Elapsed time of the whole tick call, whether or not it rolled back; it becomes
        // tick_us_mean.
        rollbackCpuUs +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - cpu0).count();
        ++ticks;
        if (session.confirmedSteps() >= target) ++ticksAfter;
    }
    const double seconds = static_cast<double>(nowUs() - began) / 1e6;
    const double enetRoundTrip = link->roundTripMs();
    link->close();

    const bool reached = session.confirmedSteps() >= target;
    if (!o.trace.empty()) {
        std::ofstream out(o.trace);
        // The sides may have confirmed different numbers of extra steps, so the trace is cut at
        // the target to end at the same step on both.
        const std::uint32_t steps = std::min(target, session.confirmedSteps());
        const auto& sums = session.confirmedChecksums();
        for (std::uint32_t s = 0; s < steps; ++s) {
            const auto it = sums.find(s);
            // Written before the step's inputs, which is where replayTrace compares it. Steps
            // without a stored checksum get only their "s" line.
            if (it != sums.end()) out << "c " << s << " " << it->second << "\n";
            const auto in = session.confirmedInputs(s);
            out << "s " << s << " " << int{in[0].encode()} << " " << int{in[1].encode()} << "\n";
        }
    }
    const auto& st = session.stats();
    std::ostringstream json;
    json << "{\"side\":" << config.localSide << ",\"delay\":" << agreed.inputDelay
         << ",\"rtt_ms\":" << st.roundTripMs << ",\"enet_rtt_ms\":" << enetRoundTrip
         << ",\"seconds\":" << seconds << ",\"steps\":" << session.currentStep()
         << ",\"confirmed\":" << session.confirmedSteps() << ",\"reached\":" << (reached ? "true" : "false")
         << ",\"end\":\"" << session.endMessage()
         << "\",\"desync\":" << (session.ended() == net::SessionEnd::Desync ? "true" : "false")
         << ",\"rollbacks\":" << st.rollbacks << ",\"rollbacks_per_s\":" << st.rollbacks / seconds
         << ",\"depth_median\":" << percentile(st.rollbackDepths, 0.5)
         << ",\"depth_p99\":" << percentile(st.rollbackDepths, 0.99)
         << ",\"frames_waited\":" << st.framesWaited << ",\"sync_waits\":" << st.syncWaits
         << ",\"bytes_sent_per_s\":" << st.bytesSent / seconds
         << ",\"bytes_received_per_s\":" << st.bytesReceived / seconds
         << ",\"tick_us_mean\":" << rollbackCpuUs / static_cast<double>(std::max(1L, ticks)) << "}";
    if (!o.stats.empty()) {
        std::ofstream(o.stats) << json.str() << "\n";
    } else {
        std::cout << json.str() << "\n";
    }
    // Reaching the target isn't enough: a session that ended during the extra second also returns
    // 5.
    return reached && session.ended() == net::SessionEnd::None ? 0 : 5;
}
