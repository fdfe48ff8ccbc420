// Feeds arbitrary bytes to the session-file reader. A refused file is the documented outcome; a user that
// was read must survive writing and reading again unchanged.

#include "vesko_desktop/auth/auth_user.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vesko::DesktopAuthUser user;
    try {
        user = vesko::parseSessionFile(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const vesko::DesktopAuthUser again =
        vesko::parseSessionFile(QByteArray::fromStdString(user.toJson().dump()));
    if (!(again == user)) {
        std::abort();
    }
    return 0;
}
