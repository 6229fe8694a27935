#include "server/curl_easy.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {

template <typename F>
bool resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Loads libcurl and initialises it, once; nullptr with `error` set when that
// fails (a later call tries again).
const CurlApi *curlApi(std::string &error)
{
    static CurlApi api;
    static bool loaded = false;
    if (loaded)
        return &api;
    // The OpenSSL build first: its TLS library is the one the MariaDB
    // client has loaded already.
    void *library = nullptr;
    for (const char *name : {"libcurl.so.4", "libcurl-gnutls.so.4"}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
    }
    if (!library) {
        const char *reason = dlerror();
        error = std::string("libcurl: ") + (reason ? reason : "not found");
        return nullptr;
    }
    if (!resolve(library, "curl_global_init", api.global_init) || !resolve(library, "curl_easy_init", api.easy_init)
        || !resolve(library, "curl_easy_setopt", api.easy_setopt)
        || !resolve(library, "curl_easy_perform", api.easy_perform)
        || !resolve(library, "curl_easy_getinfo", api.easy_getinfo)
        || !resolve(library, "curl_easy_cleanup", api.easy_cleanup)) {
        error = "libcurl: a function is missing";
        dlclose(library);
        return nullptr;
    }
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = "libcurl: initialisation failed";
        dlclose(library);
        return nullptr;
    }
    loaded = true;   // libcurl stays loaded from here on
    return &api;
}

} // namespace

CurlEasy::CurlEasy()
{
    std::string error;
    api_ = curlApi(error);
    if (!api_)
        throw std::runtime_error(error);
    handle_ = api_->easy_init();
    if (!handle_)
        throw std::runtime_error("libcurl: no easy handle");
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOSIGNAL, 1L);
}

CurlEasy::~CurlEasy()
{
    api_->easy_cleanup(handle_);
}

long CurlEasy::responseCode() const
{
    long code = 0;
    api_->easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}
