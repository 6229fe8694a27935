#pragma once

#include <curl/curl.h>

#include <QString>

// One libcurl easy handle. Releasing it closes its connections, which for
// FTP means logging out. No proxy from the environment is used: the
// transfers go to the central server directly.
class CurlEasy
{
public:
    CurlEasy();   // throws std::runtime_error when libcurl cannot make one
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *get() const { return handle_; }

    template <typename T>
    void set(CURLoption option, T value)
    {
        curl_easy_setopt(handle_, option, value);
    }

    CURLcode perform() { return curl_easy_perform(handle_); }

    // The status code of the last reply, 0 when none came.
    long responseCode() const;

private:
    CURL *handle_ = nullptr;
};
