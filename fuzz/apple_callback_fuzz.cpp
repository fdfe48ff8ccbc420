// Feeds arbitrary bytes to the Apple callback's body reader. None is the documented outcome for anything
// but the two accepted forms; an accepted body must hold exactly one of them.

#include "vesko_desktop/auth/apple_sign_in.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto result = vesko::appleCallbackResult(body);
    if (!result) {
        return 0;
    }
    const bool token = result->refreshToken && !result->refreshToken->isEmpty() && !result->error;
    const bool error =
        result->error && result->error->startsWith(QLatin1String("auth/")) && !result->refreshToken;
    if (token == error) {
        std::abort();
    }
    return 0;
}
