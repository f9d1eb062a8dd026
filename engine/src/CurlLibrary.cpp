// Loading libcurl on demand: one dlopen of the library's run-time name and a lookup of each
// function the HTTP client calls.
#include "CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace eng::lazycurl {
namespace {

// The run-time name of libcurl's current interface (the one curl.h describes).
const char* const kLibraryName = "libcurl.so.4";

// The outcome of the one load attempt. ok turns true only after every function is found and the
// library is initialised; until then error says what went wrong.
struct Loaded {
    Api api{};
    bool ok = false;
    std::string error;
};

// Fn is deduced from the Api member, so the symbol is cast to that member's type. Nothing checks
// that name and member belong together: a mismatched pair would compile.
template <class Fn>
bool resolve(void* library, const char* name, Fn& out, std::string& error) {
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        error = std::string("the HTTP library lacks ") + name;
        return false;
    }
    out = reinterpret_cast<Fn>(symbol);
    return true;
}

Loaded loadOnce() {
    Loaded l;
    // RTLD_NOW binds all symbols at once, so a missing dependency fails here and not in the middle
    // of a request.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once into a variable, because dlerror clears its message when called.
        const char* why = ::dlerror();
        l.error = std::string("the HTTP library (") + kLibraryName + ") could not be loaded" +
                  (why != nullptr ? std::string(": ") + why : std::string());
        return l;
    }
    Api& a = l.api;
    // The chain stops at the first function not found, so the error names that one.
    const bool all = resolve(library, "curl_global_init", a.global_init, l.error) &&
                     resolve(library, "curl_easy_init", a.easy_init, l.error) &&
                     resolve(library, "curl_easy_setopt", a.easy_setopt, l.error) &&
                     resolve(library, "curl_easy_perform", a.easy_perform, l.error) &&
                     resolve(library, "curl_easy_getinfo", a.easy_getinfo, l.error) &&
                     resolve(library, "curl_easy_cleanup", a.easy_cleanup, l.error) &&
                     resolve(library, "curl_easy_strerror", a.easy_strerror, l.error) &&
                     resolve(library, "curl_slist_append", a.slist_append, l.error) &&
                     resolve(library, "curl_slist_free_all", a.slist_free_all, l.error);
    if (!all) return l;
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        l.error = "the HTTP library could not be initialised";
        return l;
    }
    l.ok = true;
    return l;
}

}  // namespace

const Api* load(std::string& error) {
    static std::once_flag once;
    static Loaded loaded;
    // A failure is kept as well: later calls report the same reason and do not try again.
    std::call_once(once, [] { loaded = loadOnce(); });
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

bool loaded() {
    // With RTLD_NOLOAD dlopen only finds a library already in the process, so asking never loads
    // it.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    ::dlclose(library);  // only the reference NOLOAD took
    return true;
}

}  // namespace eng::lazycurl
