// The versus lobby and its relay: rooms made and joined by code over HTTP on a free loopback port,
// against each storage engine (the players are real registered players), and the relay's UDP
// forwarding, limits and refusals with real sockets on 127.0.0.1.
#include <gtest/gtest.h>
#include <picojson.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "Lobby.h"
#include "TestSupport.h"

namespace ranking::test {
namespace {

// Tests the lobby through two fixtures. LobbyTest puts storage, ranking service, lobby and HTTP
// front together, registers players over HTTP and has them make, join and poll rooms; one test
// calls the lobby directly so that it can choose the time. RelayFixture needs neither HTTP nor
// storage: it opens a pair of tokens on a relay, lets two UDP sockets claim them and then watches
// what crosses and what the relay's counters say. In LobbyTest, SetUp prepares storage and
// service, and a test must call start() before it sends a request.
const std::string appKey = "ABCDEFGHIJKL";

// A parse error marks the test as failed but does not stop it, so the caller still receives a
// value.
picojson::value parseJson(const std::string& text) {
    picojson::value v;
    const std::string error = picojson::parse(v, text);
    EXPECT_EQ(error, "") << text;
    return v;
}

// The credentials a registration returned. query() puts them into the URL as they are, without
// escaping.
struct Player {
    std::string id, secret;
    std::string query() const { return "app_key=" + appKey + "&id=" + id + "&secret_id=" + secret; }
};

enum class Engine { SQLite, PostgreSQL };

// Storage, ranking service, lobby and HTTP front on a free loopback port.
class LobbyTest : public ::testing::TestWithParam<Engine> {
  protected:
    // Stops short of creating the lobby, so that each test can hand its own limits to start().
    void SetUp() override {
        std::string database;
        if (GetParam() == Engine::PostgreSQL) {
            PostgresCluster* cluster = PostgresCluster::shared();
            if (!cluster) GTEST_SKIP() << "PostgreSQL run skipped: " << PostgresCluster::unavailableReason();
            database = cluster->createDatabase();
        } else {
            database = (dir_.path() / "ranking.db").string();
        }
        storage_ = openStorage(database);
        ServiceSettings settings;
        settings.appKeys = {appKey};
        // Zero switches the registration limit off; one test registers 2,000 players from a single
        // address.
        settings.registrationsPerMinute = 0;
        service_ = std::make_unique<RankingService>(*storage_, settings);
    }
    // This also runs after a skipped SetUp or a start() that failed halfway, hence the checks for
    // a missing front and a thread that was never started.
    void TearDown() override {
        // The stop must come before the join, because the thread is inside run(). Leaving the
        // thread unjoined would end the program when thread_ is destroyed.
        if (front_) front_->stop();
        if (thread_.joinable()) thread_.join();
    }

    // The order matters: binding settles the port, the relay is then started on that number, and
    // the client is made once the front reports that it is running.
    void start(LobbySettings settings = {}) {
        // The lobby does not know the player table; it asks the ranking service through this
        // callback whether the credentials are valid and which player they belong to.
        lobby_ = std::make_unique<Lobby>(settings, [this](const Params& params, std::int64_t& id) {
            return service_->checkPlayer(params, id);
        });
        HttpSettings http;
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide. front_->port() gives the real number after bind().
        http.port = 0;
        front_ = std::make_unique<HttpFront>(*service_, http);
        front_->setLobby(lobby_.get());
        if (const auto error = front_->bind()) FAIL() << *error;
        // The relay is given the same number as the HTTP port. That is possible because TCP and
        // UDP ports are separate.
        ASSERT_EQ(lobby_->startRelay("127.0.0.1", front_->port()), std::nullopt);
        thread_ = std::thread([this] { front_->run(); });
        while (!front_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // One connection is kept open for a test's requests, which saves the thousand-room test
        // from opening several thousand.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", front_->port());
        client_->set_keep_alive(true);
    }

    std::pair<int, picojson::value> get(const std::string& target) {
        auto res = client_->Get(target.c_str());
        EXPECT_TRUE(res) << target;
        // Without a response the status is 0, which matches no expected code, so the caller's own
        // check fails too.
        if (!res) return {0, {}};
        return {res->status, parseJson(res->body)};
    }

    // The nickname goes into the URL unescaped, so callers have to use plain letters and digits.
    Player registerPlayer(const std::string& nickname) {
        const auto [status, reply] = get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + nickname);
        EXPECT_EQ(status, 200);
        return {reply.get("id").to_str(), reply.get("secret_id").to_str()};
    }

    // The port is the one the player claims to be reachable on. The lobby passes it to the other
    // side as peer_port, which is how the tests recognise whom a player was matched with.
    std::pair<int, picojson::value> make(const Player& p, int port) {
        return get("/makeroom_zarvok02?" + p.query() + "&port=" + std::to_string(port));
    }
    std::pair<int, picojson::value> join(const Player& p, int port, const std::string& code) {
        return get("/joinroom_zarvok02?" + p.query() + "&port=" + std::to_string(port) + "&code=" + code);
    }
    std::pair<int, picojson::value> status(const Player& p, const std::string& code) {
        return get("/roomstatus_zarvok02?" + p.query() + "&code=" + code);
    }

    // Members are destroyed in reverse order, and each one uses some declared before it: the front
    // uses lobby and service, the lobby calls the service, and the service works on the storage,
    // whose file may lie in dir_.
    TempDir dir_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<RankingService> service_;
    std::unique_ptr<Lobby> lobby_;
    std::unique_ptr<HttpFront> front_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

bool isRoomCode(const std::string& code) {
    if (code.size() != roomCodeLength) return false;
    for (const char c : code) {
        if (roomCodeLetters.find(c) == std::string_view::npos) return false;
    }
    return true;
}

TEST_P(LobbyTest, TwoRegisteredPlayersMeetByCodeAndLearnEachOthersEndpoint) {
    start();
    const Player maker = registerPlayer("maker"), joiner = registerPlayer("joiner");
    const auto [made, room] = make(maker, 40001);
    ASSERT_EQ(made, 200);
    const std::string code = room.get("code").to_str();
    EXPECT_TRUE(isRoomCode(code)) << code;
    EXPECT_EQ(room.get("expires_in").get<double>(), 300);
    EXPECT_EQ(room.get("relay_port").get<double>(), lobby_->relay().port());

    EXPECT_EQ(status(maker, code).second.get("joined").get<bool>(), false);

    // The code is sent in lower case to show that joining does not depend on how a player types
    // it. The cast to unsigned char is needed because tolower is undefined for negative values.
    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [joined, seat] = join(joiner, 40002, typed);
    ASSERT_EQ(joined, 200);
    EXPECT_EQ(seat.get("peer_address").to_str(), "127.0.0.1");
    EXPECT_EQ(seat.get("peer_port").get<double>(), 40001);
    EXPECT_EQ(seat.get("relay_token").to_str().size(), 32u);
    // Each side gets a token of its own, since the relay tells the two sides of a pair apart by
    // the token they claim.
    EXPECT_NE(seat.get("relay_token").to_str(), room.get("relay_token").to_str());

    // The maker is not notified of the joiner; it learns the other endpoint by asking for the
    // status again.
    const auto [polled, news] = status(maker, code);
    EXPECT_EQ(polled, 200);
    EXPECT_EQ(news.get("joined").get<bool>(), true);
    EXPECT_EQ(news.get("peer_port").get<double>(), 40002);
    // No reply names a secret.
    for (const auto& reply : {room, seat, news}) {
        EXPECT_EQ(reply.serialize().find(maker.secret), std::string::npos);
        EXPECT_EQ(reply.serialize().find(joiner.secret), std::string::npos);
    }
}

TEST_P(LobbyTest, RefusedRequestsAnswerAClearErrorAndAdmitNobody) {
    start();
    const Player maker = registerPlayer("maker"), joiner = registerPlayer("joiner"),
                 third = registerPlayer("third");
    const std::string code = make(maker, 40001).second.get("code").to_str();
    // One player has a real id with a made-up secret, the other a real secret with an id nobody
    // has. Both halves must fit together.
    const Player wrongSecret{joiner.id, std::string(32, '0')};
    const Player unknown{"999999", joiner.secret};
    // The wrong code must differ from the real one, which is random, so a second choice stands
    // ready in case the room happened to get AAAAAA.
    const std::string other = code == "AAAAAA" ? "CCCCCC" : "AAAAAA";
    struct Case {
        const char* what;
        std::string target;
        int status;
    };
    // Failed identification gives 403, a missing or impossible parameter 400, a room that cannot
    // be found 404 and a room the player may not enter 409. A status request from an outsider gets
    // the same 404 as a wrong code, so it does not reveal that the room exists.
    const Case refusals[] = {
        {"wrong secret", "/joinroom_zarvok02?" + wrongSecret.query() + "&port=1&code=" + code, 403},
        {"unknown player", "/joinroom_zarvok02?" + unknown.query() + "&port=1&code=" + code, 403},
        {"no app key",
         "/joinroom_zarvok02?id=" + joiner.id + "&secret_id=" + joiner.secret + "&port=1&code=" + code, 403},
        {"no secret", "/makeroom_zarvok02?app_key=" + appKey + "&id=" + joiner.id + "&port=1", 400},
        {"no port", "/makeroom_zarvok02?" + joiner.query(), 400},
        {"port out of range", "/makeroom_zarvok02?" + joiner.query() + "&port=70000", 400},
        {"wrong code", "/joinroom_zarvok02?" + joiner.query() + "&port=1&code=" + other, 404},
        {"not a code at all", "/joinroom_zarvok02?" + joiner.query() + "&port=1&code=0O1IL", 404},
        {"the maker's own room", "/joinroom_zarvok02?" + maker.query() + "&port=1&code=" + code, 409},
        {"status asked by another player", "/roomstatus_zarvok02?" + joiner.query() + "&code=" + code, 404},
    };
    for (const Case& c : refusals) {
        const auto [got, reply] = get(c.target);
        EXPECT_EQ(got, c.status) << c.what;
        EXPECT_FALSE(reply.get("error").to_str().empty()) << c.what;
    }
    // None of the refused requests may have taken the second seat; otherwise the proper join that
    // follows would be turned away.
    EXPECT_EQ(status(maker, code).second.get("joined").get<bool>(), false);

    ASSERT_EQ(join(joiner, 40002, code).first, 200);
    const auto [full, why] = join(third, 40003, code);
    EXPECT_EQ(full, 409);
    EXPECT_EQ(why.get("error").to_str(), "the room is full: two players have met in it already");
    // The refused third player must not have overwritten the joiner's endpoint, so the maker still
    // sees 40002 and not 40003.
    EXPECT_EQ(status(maker, code).second.get("peer_port").get<double>(), 40002);
}

TEST_P(LobbyTest, ACodeExpiresUnjoinedAndAMakersNewRoomReplacesTheOld) {
    start();
    const Player maker = registerPlayer("maker"), joiner = registerPlayer("joiner");
    const auto made = Lobby::Clock::now();
    // Builds the parameters for a direct call to the lobby. An empty extra leaves the code out, as
    // suits making a room.
    const auto query = [&](const Player& p, const std::string& extra) {
        Params params{{"app_key", appKey}, {"id", p.id}, {"secret_id", p.secret}, {"port", "4000"}};
        if (!extra.empty()) params.emplace("code", extra);
        return params;
    };
    // The time and the client address are plain arguments here, so five minutes can pass without
    // waiting and the two players can have different addresses.
    const Reply first = lobby_->handle("makeroom_zarvok02", query(maker, ""), "10.0.0.1", made);
    const std::string code = parseJson(first.body).get("code").to_str();
    // Exactly 300 seconds after making is already too late, while the join further down at 299
    // seconds still succeeds. The two calls pin the boundary to the second.
    const Reply late = lobby_->handle("joinroom_zarvok02", query(joiner, code), "10.0.0.2",
                                      made + std::chrono::seconds(300));
    EXPECT_EQ(late.status, 404);
    EXPECT_EQ(parseJson(late.body).get("error").to_str(), "no such room: the code is wrong or has expired");

    const Reply again = lobby_->handle("makeroom_zarvok02", query(maker, ""), "10.0.0.1", made);
    const std::string second = parseJson(again.body).get("code").to_str();
    EXPECT_EQ(lobby_->handle("joinroom_zarvok02", query(joiner, code), "10.0.0.2", made).status, 404);
    EXPECT_EQ(
        lobby_
            ->handle("joinroom_zarvok02", query(joiner, second), "10.0.0.2", made + std::chrono::seconds(299))
            .status,
        200);
    // Two rooms were made, but a maker holds one at a time, so a single one is left.
    EXPECT_EQ(lobby_->rooms(), 1u);
}

TEST_P(LobbyTest, AThousandRoomsEachAdmitTheirOwnJoiner) {
    LobbySettings settings;
    // With the usual limits the lobby would refuse most of these calls, as they come from one
    // address within a short time.
    settings.roomsPerMinute = 0;
    settings.joinsPerMinute = 0;
    start(settings);
    constexpr int kRooms = 1000;
    std::vector<Player> makers, joiners;
    for (int i = 0; i < kRooms; ++i) makers.push_back(registerPlayer("maker" + std::to_string(i)));
    for (int i = 0; i < kRooms; ++i) joiners.push_back(registerPlayer("joiner" + std::to_string(i)));
    std::vector<std::string> codes;
    for (int i = 0; i < kRooms; ++i) {
        // Each maker has a port of its own from 10000 to 10999 and each joiner one from 20000 to
        // 20999, so a mix-up between two rooms shows in the port returned.
        const auto [got, room] = make(makers[i], 10000 + i);
        ASSERT_EQ(got, 200);
        codes.push_back(room.get("code").to_str());
        ASSERT_TRUE(isRoomCode(codes.back()));
    }
    // A set drops duplicates, so the full size proves that the codes are distinct.
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), static_cast<std::size_t>(kRooms));
    EXPECT_EQ(lobby_->rooms(), static_cast<std::size_t>(kRooms));
    // The rooms are joined in the opposite order to their making, so a lobby that handed out rooms
    // by age and not by code would fail.
    for (int i = kRooms - 1; i >= 0; --i) {
        const auto [got, seat] = join(joiners[i], 20000 + i, codes[i]);
        ASSERT_EQ(got, 200);
        EXPECT_EQ(seat.get("peer_port").get<double>(), 10000 + i);
    }
    // Checks the makers' view on a sample: steps of 97 reach rooms 0 to 970, which makes eleven of
    // them.
    for (int i = 0; i < kRooms; i += 97)
        EXPECT_EQ(status(makers[i], codes[i]).second.get("peer_port").get<double>(), 20000 + i);
}

TEST_P(LobbyTest, GuessingCodesIsLimitedPerAddress) {
    LobbySettings settings;
    settings.joinsPerMinute = 30;
    start(settings);
    const Player guesser = registerPlayer("guesser");
    int refused = 0, limited = 0;
    for (int i = 0; i < 40; ++i) {
        // No room exists in this test, so each guess is wrong. The last letter runs through 20
        // values, each tried twice, and a repeated guess uses up the allowance just like a new
        // one.
        const int got = join(guesser, 4000, "AAAAA" + std::string(1, roomCodeLetters[i % 20])).first;
        refused += got == 404;
        limited += got == 429;
    }
    // Of the 40 attempts the first 30 are looked up and get 404; the remaining 10 get 429 without
    // learning whether the code exists.
    EXPECT_EQ(refused, 30);
    EXPECT_EQ(limited, 10);
}

INSTANTIATE_TEST_SUITE_P(, LobbyTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

// A UDP socket on 127.0.0.1 at a free port.
class UdpSocket {
  public:
    UdpSocket() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, so the bind takes a free one. The relay sees
        // that port as the sender's.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~UdpSocket() { ::close(fd_); }
    void sendTo(int port, const std::vector<std::uint8_t>& bytes) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Every datagram that arrives within `waitMs` of the last one.
    std::vector<std::vector<std::uint8_t>> receiveAll(int waitMs = 200) const {
        std::vector<std::vector<std::uint8_t>> got;
        pollfd p{fd_, POLLIN, 0};
        // The wait starts afresh after each datagram, so the call returns waitMs after the last
        // arrival. An empty result always costs the full wait.
        while (::poll(&p, 1, waitMs) > 0) {
            // The buffer is larger than the biggest datagram sent in these tests, 1,500 bytes, so
            // a recorded size is the real one and not a truncated one.
            std::vector<std::uint8_t> buffer(4096);
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            // Zero is a valid result for UDP, an empty datagram, so only a negative value ends the
            // loop.
            if (n < 0) break;
            buffer.resize(static_cast<std::size_t>(n));
            got.push_back(std::move(buffer));
        }
        return got;
    }

  private:
    int fd_ = -1;
};

// Builds the datagram by which a socket takes its side of a pair: the letters Z and R, followed
// directly by the bytes of the token.
std::vector<std::uint8_t> claim(const Relay::Token& token) {
    std::vector<std::uint8_t> bytes(2 + token.size());
    bytes[0] = 'Z';
    bytes[1] = 'R';
    std::copy(token.begin(), token.end(), bytes.begin() + 2);
    return bytes;
}

// A running relay with one open pair whose sides are claimed by a and b; stranger holds no token.
// The constructor waits for the claims, so tests can send data at once.
struct RelayFixture {
    explicit RelayFixture(RelaySettings settings = {}) : relay(settings) {
        EXPECT_EQ(relay.start("127.0.0.1", 0), std::nullopt);
        // The tokens become 0 to 15 and 100 to 115, so they share no byte and neither matches the
        // wrong token of sevens used below.
        for (std::uint8_t i = 0; i < 16; ++i) {
            tokenA[i] = i;
            tokenB[i] = static_cast<std::uint8_t>(100 + i);
        }
        relay.openPair(tokenA, tokenB, Relay::Clock::now() + std::chrono::minutes(5));
        // A claim ties the sender's address and port to a side. Data that arrived before it would
        // be dropped as coming from an unknown sender, which is why the count is awaited next.
        a.sendTo(relay.port(), claim(tokenA));
        b.sendTo(relay.port(), claim(tokenB));
        // The claims have landed once their count shows them.
        for (int i = 0; i < 200 && relay.counts().claims < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Relay relay;
    Relay::Token tokenA{}, tokenB{};
    UdpSocket a, b, stranger;
};

TEST(LobbyRelayTest, ClaimedSidesHearEachOtherAndNobodyHearsAClaim) {
    RelayFixture f;
    EXPECT_EQ(f.relay.counts().claims, 2u);
    // The relay takes a claim for itself. Passing it on would hand one side's token to the other.
    EXPECT_TRUE(f.a.receiveAll(50).empty());
    EXPECT_TRUE(f.b.receiveAll(50).empty());
    const std::vector<std::uint8_t> hello{1, 2, 3, 4, 5};
    f.a.sendTo(f.relay.port(), hello);
    const auto atB = f.b.receiveAll();
    ASSERT_EQ(atB.size(), 1u);
    EXPECT_EQ(atB[0], hello);
    f.b.sendTo(f.relay.port(), {9, 9});
    EXPECT_EQ(f.a.receiveAll().size(), 1u);
}

TEST(LobbyRelayTest, StrangersWrongTokensAndOversizedDatagramsGoNowhere) {
    RelayFixture f;
    f.stranger.sendTo(f.relay.port(), {1, 2, 3});
    Relay::Token wrong{};
    wrong.fill(7);
    f.stranger.sendTo(f.relay.port(), claim(wrong));
    // This comes from a claimed side, so its size is the sole reason to drop it, and it is counted
    // apart from the unknown senders.
    f.a.sendTo(f.relay.port(), std::vector<std::uint8_t>(1500, 1));
    EXPECT_TRUE(f.b.receiveAll().empty());
    // A short wait is enough here, since the 200 ms spent on b have already given the relay time
    // to answer.
    EXPECT_TRUE(f.a.receiveAll(20).empty());
    EXPECT_TRUE(f.stranger.receiveAll(20).empty());
    const auto counts = f.relay.counts();
    // Two datagrams count as unknown: the stranger's data and its claim with a token that belongs
    // to no pair.
    EXPECT_EQ(counts.droppedUnknown, 2u);
    EXPECT_EQ(counts.droppedSize, 1u);
    EXPECT_EQ(counts.forwarded, 0u);
}

TEST(LobbyRelayTest, AFloodIsCutToTheSidesRateAndNothingIsAmplified) {
    RelaySettings settings;
    settings.packetsPerSecond = 100;
    RelayFixture f(settings);
    constexpr int kFlood = 2000;
    const std::vector<std::uint8_t> packet(200, 3);
    // In bursts, so that the relay's own socket takes them all in (a busy machine may still lose
    // some before the relay reads them).
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i) {
        f.a.sendTo(f.relay.port(), packet);
        if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // What was forwarded during the flood waits in b's socket buffer until now. The closing wait
    // of 200 ms is part of the measured time and so of the allowance below.
    const auto atB = f.b.receiveAll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // A full bucket and what refilled while the flood lasted, out of 2,000 sent.
    EXPECT_GE(atB.size(), 50u);
    // The bucket holds 100 packets and refills at 100 a second. A run of half a second may thus
    // pass 100 + 50, and one more for rounding, 151 in all.
    EXPECT_LE(static_cast<double>(atB.size()), 100 + 100 * seconds + 1);
    EXPECT_LT(seconds, 5.0);
    for (const auto& got : atB) EXPECT_EQ(got.size(), packet.size());
    const auto counts = f.relay.counts();
    EXPECT_EQ(counts.forwarded, atB.size());
    // The floor is far below the roughly 1,800 drops to expect, because datagrams lost before the
    // relay read them are counted nowhere. For the same reason the sum below may fall short of
    // 2,000.
    EXPECT_GT(counts.droppedRate, 500u);
    EXPECT_LE(counts.forwarded + counts.droppedRate, static_cast<std::uint64_t>(kFlood));
    // The sender gets nothing back, not even a notice for dropped packets, so a flood cannot make
    // the relay produce traffic of its own.
    EXPECT_TRUE(f.a.receiveAll(20).empty());
}

TEST(LobbyRelayTest, AnExpiredPairForwardsNothing) {
    Relay relay;
    ASSERT_EQ(relay.start("127.0.0.1", 0), std::nullopt);
    Relay::Token a{}, b{};
    a.fill(1);
    b.fill(2);
    relay.openPair(a, b, Relay::Clock::now() + std::chrono::milliseconds(100));
    UdpSocket sa, sb;
    sa.sendTo(relay.port(), claim(a));
    sb.sendTo(relay.port(), claim(b));
    // The pause outlasts both the pair's 100 ms and the one second that must lie between two
    // sweeps, so the next datagram is able to set off a sweep.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // The sweep runs on traffic at most once a second; the next datagram finds the pair gone.
    sa.sendTo(relay.port(), {1});
    sa.sendTo(relay.port(), {2});
    const auto got = sb.receiveAll(100);
    // One of the two may still get through, if it is forwarded before the sweep it sets off has
    // removed the pair. The third datagram has no such excuse.
    EXPECT_LE(got.size(), 1u);
    sa.sendTo(relay.port(), {3});
    EXPECT_TRUE(sb.receiveAll(100).empty());
}

}  // namespace
}  // namespace ranking::test
