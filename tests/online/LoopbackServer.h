// A small HTTP server on a free loopback port for the client's failure cases (statuses, oversized,
// slow or garbled replies) that the real ranking service cannot produce on demand. Started on its
// own thread, awaited, and stopped when the object goes out of scope.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace onlinetest {

class LoopbackServer {
  public:
    LoopbackServer() { server.set_tcp_nodelay(true); }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds 127.0.0.1 on a free port and serves on a thread; false when it cannot.
    bool start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 5000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return server.is_running();
    }
    void stop() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    httplib::Server server;

  private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace onlinetest
