// Feeds arbitrary bytes to the update decision as a configuration reply. Every input must either give
// a decision or fail with UpdateConfigError, and an offer must always name a newer build.

#include "vesko_desktop/updates/desktop_updates.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray configuration(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const std::int64_t currentBuild : {std::int64_t{1}, std::int64_t{41}}) {
        for (const char* platform :
             {vesko::DesktopUpdates::linuxPlatform, vesko::DesktopUpdates::macosPlatform}) {
            try {
                const auto offer =
                    vesko::offeredUpdate(configuration, currentBuild, QString::fromLatin1(platform));
                if (offer && (offer->build <= currentBuild || offer->version.isEmpty())) {
                    std::abort();
                }
            } catch (const vesko::UpdateConfigError&) {
            }
        }
    }
    return 0;
}
