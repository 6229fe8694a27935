#include "server/curl_easy.h"

#include <mutex>
#include <stdexcept>

CurlEasy::CurlEasy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    handle_ = curl_easy_init();
    if (!handle_)
        throw std::runtime_error("libcurl: no easy handle");
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOSIGNAL, 1L);
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(handle_);
}

long CurlEasy::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}
