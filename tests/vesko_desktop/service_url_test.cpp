/*
 * Runs httpsUrl over a table of texts, each paired with whether a value must come back: https
 * needs a host, and plain http also needs that host to be loopback.
 */
#include "vesko_desktop/service_url.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

TEST(ServiceUrlTest, HttpsAnywhereAndPlainHttpOnlyOnLoopback) {
    // One refused host merely begins with a loopback address, so a prefix comparison would fail
    // here.
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.com/desktopUpdateConfig", true},
        {"https://example.com", true},
        {"http://127.0.0.1:9099/identitytoolkit.googleapis.com", true},
        {"http://127.3.4.5/x", true},
        {"http://[::1]:8080/x", true},
        {"http://localhost:8080/x", true},
        {"http://example.com/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://10.0.0.1/x", false},
        {"ftp://example.com/x", false},
        {"https:///path-only", false},
        {"https://", false},
        {"/relative/path", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const auto& [text, allowed] : cases) {
        EXPECT_EQ(httpsUrl(QString::fromUtf8(text)).has_value(), allowed) << text;
    }
}

} // namespace
} // namespace vesko
