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

    // Runs the transfer to its end. While it waits for the server the window
    // handles its events, in slices of a few milliseconds, so the station
    // goes on however slow or silent the server is; the handle's time-outs
    // still end the transfer. A connection the transfer leaves open (an FTP
    // log-in) serves the next transfer of this handle.
    CURLcode perform();

    // The status code of the last reply, 0 when none came.
    long responseCode() const;

private:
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
