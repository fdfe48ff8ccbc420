// Feeds arbitrary bytes to the frame decoder, cut into chunks at places the input chooses. A malformed
// payload is the documented outcome; anything else is a finding. The same bytes decoded whole must give
// the same frames, and what was decoded must survive encoding again.

#include "vesko_core/framing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    std::vector<vesko::Json> frames;
    bool malformed = false;
};

// A small limit on the input, so that refusing long frames is exercised too.
constexpr std::size_t inputLimit = 4096;

Outcome decode(std::string_view bytes, std::size_t chunkSize, std::size_t limit = inputLimit) {
    Outcome outcome;
    vesko::FrameDecoder decoder(limit);
    try {
        for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
            decoder.push(bytes.substr(at, chunkSize),
                         [&](vesko::Json value) { outcome.frames.push_back(std::move(value)); });
        }
    } catch (const vesko::FrameFormatError&) {
        outcome.malformed = true;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the chunk size; the rest is the stream.
    const std::size_t chunkSize = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const Outcome chunked = decode(bytes, chunkSize);
    const Outcome whole = decode(bytes, bytes.size() + 1);
    if (chunked.frames != whole.frames || chunked.malformed != whole.malformed) {
        std::abort();
    }
    // What was decoded encodes back into a stream that decodes to the same values. Written compactly, a
    // payload may grow ("1E2" is "100.0"), so the second decoder has no limit.
    std::string reencoded;
    for (const auto& frame : chunked.frames) {
        reencoded += vesko::encodeFrame(frame);
    }
    const Outcome again = decode(reencoded, chunkSize, UINT32_MAX);
    if (again.malformed || again.frames != chunked.frames) {
        std::abort();
    }
    return 0;
}
