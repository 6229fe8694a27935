#pragma once

#include <curl/curl.h>

#include <QString>

// The libcurl calls the station makes. libcurl is loaded when the first
// transfer needs it, not at start: the station transfers only when a button
// asks, and libcurl with the libraries it pulls in (GnuTLS, Kerberos, LDAP,
// SSH, RTMP) costs a few megabytes of resident memory once loaded.
struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *handle);
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL *handle);
};

// One libcurl easy handle. Releasing it closes its connections, which for
// FTP means logging out. No proxy from the environment is used: the
// transfers go to the central server directly.
class CurlEasy
{
public:
    // Throws std::runtime_error when libcurl cannot be loaded or cannot make
    // a handle.
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *get() const { return handle_; }

    template <typename T>
    void set(CURLoption option, T value)
    {
        api_->easy_setopt(handle_, option, value);
    }

    CURLcode perform() { return api_->easy_perform(handle_); }

    // The status code of the last reply, 0 when none came.
    long responseCode() const;

private:
    const CurlApi *api_ = nullptr;
    CURL *handle_ = nullptr;
};
