// Feeds arbitrary bytes to the loopback server's request-head reader. A refused head is the documented
// outcome; a crash, an escaping exception or a parsed head that breaks the reader's own rules is a finding.

#include "vesko_desktop/auth/loopback_http.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vesko::HttpHeadLimits limits;
    const qsizetype end = vesko::findHeadEnd(bytes);
    if (end > bytes.size()) {
        std::abort();
    }
    const auto head = vesko::parseRequestHead(end < 0 ? bytes : bytes.first(end), limits);
    if (!head) {
        return 0;
    }
    if (head->method.isEmpty() || !head->target.startsWith('/') || !head->target.startsWith(head->path) ||
        static_cast<int>(head->headers.size()) > limits.maxHeaders ||
        (head->contentLength && *head->contentLength < 0)) {
        std::abort();
    }
    for (const auto& [name, value] : head->headers) {
        if (name.isEmpty() || name != name.toLower() || value != value.trimmed()) {
            std::abort();
        }
    }
    return 0;
}
