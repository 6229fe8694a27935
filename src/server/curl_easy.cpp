/*
 * Loads libcurl on first use into one static table of function pointers. Each CurlEasy wraps an
 * easy handle together with its own multi handle. perform attaches the easy handle to the multi
 * handle and drives it in polls of 10 ms, running the window's pending events between polls. It
 * then reads the finish message for the result and detaches the handle, so the next perform can
 * attach it again while the multi handle keeps its connections. Options must be set between
 * construction and perform.
 */
#include "server/curl_easy.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "services/wait.h"

namespace {

// How long one slice waits for the server before the window's events run.
constexpr int sliceMs = 10;

// Looks up `name` and casts it to the pointer type F. False when the symbol is missing, so the
// chain of || below stops at the first one absent.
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
    // Shared by every CurlEasy. `loaded` turns true only after every step succeeds, so a failed
    // attempt closes the library and the next call starts over.
    static CurlApi api;
    static bool loaded = false;
    if (loaded)
        return &api;
    // The OpenSSL build first: its TLS library is the one the MariaDB
    // client has loaded already.
    void *library = nullptr;
    // The names are tried in order; the first that opens is used.
    for (const char *name : {"libcurl.so.4", "libcurl-gnutls.so.4"}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
    }
    if (!library) {
        // After both attempts fail, dlerror describes the last one, the GnuTLS build.
        const char *reason = dlerror();
        error = std::string("libcurl: ") + (reason ? reason : "not found");
        return nullptr;
    }
    if (!resolve(library, "curl_global_init", api.global_init) || !resolve(library, "curl_easy_init", api.easy_init)
        || !resolve(library, "curl_easy_setopt", api.easy_setopt)
        || !resolve(library, "curl_easy_getinfo", api.easy_getinfo)
        || !resolve(library, "curl_easy_cleanup", api.easy_cleanup)
        || !resolve(library, "curl_multi_init", api.multi_init)
        || !resolve(library, "curl_multi_add_handle", api.multi_add_handle)
        || !resolve(library, "curl_multi_perform", api.multi_perform)
        || !resolve(library, "curl_multi_poll", api.multi_poll)
        || !resolve(library, "curl_multi_info_read", api.multi_info_read)
        || !resolve(library, "curl_multi_remove_handle", api.multi_remove_handle)
        || !resolve(library, "curl_multi_cleanup", api.multi_cleanup)) {
        error = "libcurl: a function is missing";
        dlclose(library);
        return nullptr;
    }
    // global_init runs only on a fully resolved load, and `loaded` keeps it from running a second
    // time.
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
    multi_ = api_->multi_init();
    // The destructor does not run for a constructor that throws, so whichever handle was made is
    // released here first.
    if (!handle_ || !multi_) {
        if (multi_)
            api_->multi_cleanup(multi_);
        if (handle_)
            api_->easy_cleanup(handle_);
        throw std::runtime_error("libcurl: no easy handle");
    }
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOSIGNAL, 1L);
}

// On every path, perform removes the easy handle from the multi handle before it returns, so the
// handle is detached here.
CurlEasy::~CurlEasy()
{
    // The connections live in the multi handle: closing it logs out.
    api_->multi_cleanup(multi_);
    api_->easy_cleanup(handle_);
}

// Failures of the multi interface come back as CURLE_FAILED_INIT. Otherwise the result is the easy
// handle's own code, taken from its DONE message.
CURLcode CurlEasy::perform()
{
    if (api_->multi_add_handle(multi_, handle_) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    // Starts at 1 so the loop runs at least once; multi_perform sets it to 0 when the transfer
    // ends.
    int running = 1;
    for (;;) {
        if (api_->multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        // Waits at most sliceMs for socket activity, so the window's events run at least every 10
        // ms or so.
        if (api_->multi_poll(multi_, nullptr, 0, sliceMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        processPendingEvents();
    }
    int left = 0;
    // Drains every queued message; only this handle's DONE message sets the result. When the loop
    // broke on an error, result stays CURLE_FAILED_INIT.
    while (CURLMsg *message = api_->multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle_)
            result = message->data.result;
    }
    // Detaching lets the next perform add the same handle again, while the connection stays cached
    // in the multi handle.
    api_->multi_remove_handle(multi_, handle_);
    return result;
}

// The getinfo return code is not checked; `code` keeps 0 when no reply was recorded.
long CurlEasy::responseCode() const
{
    long code = 0;
    api_->easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}
