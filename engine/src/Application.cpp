// The application object: the one instance the host runs, and the game options of the command line.
#include "eng/Application.h"

namespace eng {
namespace {
Application* gInstance = nullptr;
}

Application::Application() {
    gInstance = this;
}

Application::~Application() {
    if (gInstance == this) gInstance = nullptr;
}

Application* Application::getInstance() {
    return gInstance;
}

std::string Application::option(const std::string& name, const std::string& fallback) const {
    const auto it = options_.find(name);
    return it == options_.end() ? fallback : it->second;
}

}  // namespace eng
