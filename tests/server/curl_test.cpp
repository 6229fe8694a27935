// libcurl comes into the process with the first transfer, not at start.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "server/curl_easy.h"

namespace {

bool curlLoaded()
{
    for (const char *name : {"libcurl.so.4", "libcurl-gnutls.so.4"})
        if (dlopen(name, RTLD_LAZY | RTLD_NOLOAD))
            return true;
    return false;
}

} // namespace

TEST(CurlLoading, LibcurlComesWithTheFirstTransfer)
{
    // In a process of its own, so that no other test has loaded it before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool atStart = curlLoaded();
            CurlEasy curl;
            curl.set(CURLOPT_URL, "http://127.0.0.1:1/");
            std::_Exit(!atStart && curlLoaded() && curl.responseCode() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
