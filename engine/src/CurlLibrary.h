// libcurl reached through dlopen on the first request instead of being linked: a start that never
// goes online does not load it, nor the TLS, auth and compression libraries it brings along.
#pragma once

// Plain declarations only: the type-checking macros of curl.h would call the linked functions.
#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK
#endif
#include <curl/curl.h>

#include <string>

namespace eng::lazycurl {

// The functions the HTTP client calls, resolved from the library.
struct Api {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* handle);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

// Loads and initialises the library the first time (thread-safe); afterwards returns the same
// result at once. nullptr with the reason in `error` when the library cannot be loaded or lacks a
// function. The library stays loaded until the process ends.
const Api* load(std::string& error);

// Whether the library has been loaded into this process (by this or by anything else).
bool loaded();

}  // namespace eng::lazycurl
