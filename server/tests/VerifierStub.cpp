// A stand-in for the game's verifier in the sandbox tests. Called as the service calls the game
// (PROGRAM --headless --resources DIR --verify FILE); the replay file's first word says what to do:
//   answer TEXT...    prints the rest of the file and exits 0
//   sleep N           sleeps N seconds, then prints a verified answer
//   environment       prints its environment, one variable a line, and its working folder
//   write             writes a file in $HOME and prints its path
//   connect PORT      tries to connect to 127.0.0.1:PORT and prints "connected" or "no network"
//   allocate MIB      touches MIB MiB of memory and prints "allocated"
//   spin              burns CPU time forever
//   flood             prints without end
//   exit N            exits with code N at once
//   touch PATH        tries to open PATH for writing; prints its user id and "written" or "denied"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc != 6 || std::string(argv[1]) != "--headless" || std::string(argv[2]) != "--resources" ||
        std::string(argv[4]) != "--verify") {
        std::printf("{\"verified\":false,\"reason\":\"called with other arguments\"}\n");
        return 3;
    }
    std::ifstream in(argv[5], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream words(text);
    std::string what;
    words >> what;
    if (what == "answer") {
        std::printf("%s", text.substr(text.find(' ') + 1).c_str());
        return 0;
    }
    if (what == "sleep") {
        int seconds = 0;
        words >> seconds;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::printf("{\"verified\":true}\n");
        return 0;
    }
    if (what == "environment") {
        for (char** e = environ; *e; ++e) std::printf("%s\n", *e);
        char cwd[4096];
        std::printf("cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
        std::printf("resources=%s\n", argv[3]);
        return 0;
    }
    if (what == "write") {
        const std::string path =
            std::string(std::getenv("HOME") ? std::getenv("HOME") : ".") + "/written.txt";
        std::ofstream(path) << "written";
        std::printf("%s %s\n", path.c_str(), std::ifstream(path) ? "ok" : "failed");
        return 0;
    }
    if (what == "connect") {
        int port = 0;
        words >> port;
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        std::printf("%s\n", connected ? "connected" : "no network");
        return 0;
    }
    if (what == "allocate") {
        std::size_t mib = 0;
        words >> mib;
        std::vector<char*> blocks;
        for (std::size_t i = 0; i < mib; ++i) {
            char* block = static_cast<char*>(std::malloc(1 << 20));
            if (!block) {
                std::printf("out of memory after %zu MiB\n", i);
                return 1;
            }
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
        }
        std::printf("allocated\n");
        return 0;
    }
    if (what == "spin") {
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
    }
    if (what == "flood") {
        const std::string line(1000, 'x');
        for (;;) std::printf("%s\n", line.c_str());
    }
    if (what == "touch") {
        std::string path;
        words >> path;
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        std::printf("uid=%u %s\n", static_cast<unsigned>(::getuid()), fd >= 0 ? "written" : "denied");
        return 0;
    }
    if (what == "exit") {
        int code = 0;
        words >> code;
        return code;
    }
    std::printf("{\"verified\":false,\"reason\":\"unknown stub command\"}\n");
    return 2;
}
