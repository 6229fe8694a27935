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
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL *handle);
    CURLM *(*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM *multi, CURL *handle);
    CURLMcode (*multi_perform)(CURLM *multi, int *running);
    CURLMcode (*multi_poll)(CURLM *multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                            int *numfds);
    CURLMsg *(*multi_info_read)(CURLM *multi, int *left);
    CURLMcode (*multi_remove_handle)(CURLM *multi, CURL *handle);
    CURLMcode (*multi_cleanup)(CURLM *multi);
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

    // Runs the transfer to its end. While it waits for the server the window
    // handles its events, in slices of a few milliseconds, so the station
    // goes on however slow or silent the server is; the handle's time-outs
    // still end the transfer. A connection the transfer leaves open (an FTP
    // log-in) serves the next transfer of this handle.
    CURLcode perform();

    // The status code of the last reply, 0 when none came.
    long responseCode() const;

private:
    const CurlApi *api_ = nullptr;
    CURL *handle_ = nullptr;
    CURLM *multi_ = nullptr;   // keeps the handle's connections between transfers
};

// One transfer with the central server at a time. While a transfer waits,
// the window handles its events, and a click on another transfer's button
// must not start a second one inside it: such a click does nothing.
class TransferTurn
{
public:
    TransferTurn()
        : mine_(!running_)
    {
        running_ = true;
    }
    ~TransferTurn()
    {
        if (mine_)
            running_ = false;
    }
    TransferTurn(const TransferTurn &) = delete;
    TransferTurn &operator=(const TransferTurn &) = delete;

    // False when another transfer has the turn.
    bool taken() const { return mine_; }
    static bool busy() { return running_; }

private:
    static inline bool running_ = false;
    bool mine_;
};
