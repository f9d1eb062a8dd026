// Start-up to the first drawn title frame, as whole processes: the game run for one frame
// (`zarvok --frames 1`, which launches, draws the title's first frame and ends) headless and, when
// there is a display, in a window; beside it, in the same run, a bare SDL2 program that opens a
// window of the game's size with the same renderer flags, draws and presents one cleared frame and
// ends; and a second bare SDL2 program (zarvok_bare_title) that opens the same window and draws the
// title's first frame, written down once by the game (zarvok_title_draws), with plain SDL2 calls:
// the same pictures read from their files and the same draw list. The first bare program is the
// goal's baseline; the second shows how much of the gap is what the frame's pictures and draw states
// cost any SDL program on this driver, and how much is the game's own work. Runs alternate;
// medians, minima and maxima are reported. Each process's exit is counted on every side.
//
//   zarvok_startup_bench [runs] [PROGRAM...]   (windowed rows need DISPLAY, e.g. under xvfb-run)
//
// Further PROGRAMs (another build of zarvok, an older commit's) are measured in the same runs.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A bare SDL2 program's first frame: what any windowed SDL program must do before it shows anything.
int bareWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1200, 720,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) return 1;
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Milliseconds from spawning the program to its end; negative when it failed.
double timeProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

struct Row {
    std::string name;
    std::vector<std::string> args;
    std::vector<double> times;
    int failures = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare-window") return bareWindow();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const auto config =
        std::filesystem::temp_directory_path() / ("zarvok_startup_" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // The game, and other builds of it to compare in the same runs (an older commit's program).
    std::vector<std::string> programs = {ZARVOK_PROGRAM};
    for (int i = 2; i < argc; ++i) programs.push_back(std::filesystem::absolute(argv[i]).string());
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    std::vector<Row> rows;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<std::string> game = {
            programs[p], "--resources", ZARVOK_RESOURCES_DIR, "--config-dir", config.string(), "--frames",
            "1"};
        const std::string who = p == 0 ? "game" : "program " + std::to_string(p);
        if (display) rows.push_back({who + ", window", game, {}, 0});
        game.push_back("--headless");
        rows.push_back({who + ", headless", game, {}, 0});
    }
    const std::size_t bareWindowRow = rows.size();
    if (display) rows.push_back({"bare SDL window", {self, "--bare-window"}, {}, 0});
    // The title's first frame for the second bare program, written down once, untimed.
    const auto draws = config / "title";
    std::size_t bareTitleRow = 0;
    if (display) {
        if (timeProcess({ZARVOK_TITLE_DRAWS, draws.string()}) >= 0) {
            bareTitleRow = rows.size();
            rows.push_back({"bare SDL title", {ZARVOK_BARE_TITLE, draws.string()}, {}, 0});
        } else {
            std::printf("  the title's draws could not be written down: no bare SDL title row\n");
        }
    }
    // One run of each first, so that the files are in the page cache for every measured run.
    for (auto& row : rows) timeProcess(row.args);
    // A window's end keeps the display server busy for a moment, which slowed whichever program came
    // next: each round starts one row later than the last, so that no program always follows the
    // same one, and each run waits a little for the display to settle.
    for (int r = 0; r < runs; ++r) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[(i + static_cast<std::size_t>(r)) % rows.size()];
            usleep(50000);
            const double ms = timeProcess(row.args);
            if (ms < 0) {
                ++row.failures;
            } else {
                row.times.push_back(ms);
            }
        }
    }
    std::filesystem::remove_all(config);
    std::printf("start-up to the first drawn frame, whole processes, %d alternating runs\n", runs);
    for (const auto& row : rows) {
        if (row.times.empty()) {
            std::printf("  %-20s failed every run\n", row.name.c_str());
            continue;
        }
        std::printf("  %-20s median %.1f ms  min %.1f ms  max %.1f ms%s\n", row.name.c_str(),
                    median(row.times), *std::min_element(row.times.begin(), row.times.end()),
                    *std::max_element(row.times.begin(), row.times.end()),
                    row.failures ? "  (some runs failed)" : "");
    }
    const auto ratio = [&rows](const char* what, std::size_t a, std::size_t b) {
        if (rows[a].times.empty() || rows[b].times.empty()) return;
        std::printf("  window: %s %.2fx\n", what, median(rows[a].times) / median(rows[b].times));
    };
    if (display) {
        ratio("game / bare SDL window", 0, bareWindowRow);
        if (bareTitleRow != 0) {
            ratio("game / bare SDL title", 0, bareTitleRow);
            ratio("bare SDL title / bare SDL window", bareTitleRow, bareWindowRow);
        }
    }
    return 0;
}
