#include "server/curl_easy.h"

#include <mutex>
#include <stdexcept>

#include "services/wait.h"

namespace {

// How long one slice waits for the server before the window's events run.
constexpr int sliceMs = 10;

} // namespace

CurlEasy::CurlEasy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    handle_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!handle_ || !multi_) {
        if (multi_)
            curl_multi_cleanup(multi_);
        if (handle_)
            curl_easy_cleanup(handle_);
        throw std::runtime_error("libcurl: no easy handle");
    }
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOSIGNAL, 1L);
}

CurlEasy::~CurlEasy()
{
    // The connections live in the multi handle: closing it logs out.
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(handle_);
}

CURLcode CurlEasy::perform()
{
    if (curl_multi_add_handle(multi_, handle_) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int running = 1;
    for (;;) {
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        if (curl_multi_poll(multi_, nullptr, 0, sliceMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        processPendingEvents();
    }
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle_)
            result = message->data.result;
    }
    curl_multi_remove_handle(multi_, handle_);
    return result;
}

long CurlEasy::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}
