// The application object the host calls at its three moments: surface attributes, launch finished,
// background and foreground. The desktop host hands it the command line's game options.
#pragma once

#include <map>
#include <string>

namespace eng {

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual SurfaceAttributes surfaceAttributes() { return {}; }
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Options of the command line that the host does not use itself, "--name value" or "--flag"
    // (value "1"), without the dashes.
    const std::map<std::string, std::string>& options() const { return options_; }
    void setOptions(std::map<std::string, std::string> o) { options_ = std::move(o); }
    bool hasOption(const std::string& name) const { return options_.count(name) != 0; }
    std::string option(const std::string& name, const std::string& fallback = "") const;

    // The view's name, set by the application at start-up (the window title shows it).
    void setViewName(std::string n) { viewName_ = std::move(n); }
    const std::string& viewName() const { return viewName_; }

  private:
    std::map<std::string, std::string> options_;
    std::string viewName_;
};

}  // namespace eng
