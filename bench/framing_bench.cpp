// Frame decoding against the floors it cannot beat: parsing the payloads alone, and one big frame
// arriving whole.

#include "vesko_core/framing.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace vesko {
namespace {

// A state-document-like payload of roughly `bytes` bytes.
std::string payloadOfSize(std::size_t bytes) {
    // Fills an array of profiles until its text reaches `bytes`, then wraps it. The result is
    // longer than asked by up to one profile plus the wrapper; zero gives an empty array.
    Json document = Json::object();
    document["now"] = 1767225600000;
    Json profiles = Json::array();
    // The whole array is serialized again before each push, so the cost grows with the square of
    // the size.
    for (int i = 0; profiles.dump().size() < bytes; ++i) {
        profiles.push_back(
            Json{{"id", "profile-" + std::to_string(i)},
                 {"name", "Focus " + std::to_string(i)},
                 {"enabled", i % 2 == 0},
                 {"schedule", {{"blocks", {{{"day", 1 + i % 7}, {"start", 540}, {"end", 1020}}}}}},
                 {"filters", {{"video/shorts", true}, {"video/comments", false}}},
                 {"sites", {"example.com", "news.example.org"}}});
    }
    document["profiles"] = std::move(profiles);
    return document.dump();
}

std::string frameOf(const std::string& payload) {
    return encodeFrame(Json::parse(payload));
}

// Ten bytes at size 4 give pieces of 4, 4 and 2; empty input gives none. The size must be above
// zero, since the loop advances by it.
std::vector<std::string> chunksOf(const std::string& bytes, std::size_t size) {
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        chunks.push_back(bytes.substr(at, size));
    }
    return chunks;
}

struct StreamFixture {
    std::vector<std::string> payloads;
    std::vector<std::string> chunks;
    std::size_t bytes = 0;

    StreamFixture() {
        std::string stream;
        for (int i = 0; i < 8; ++i) {
            // Even turns ask for 4 KiB and odd ones for 64 KiB: four of each, about 272 KiB
            // together.
            payloads.push_back(payloadOfSize(i % 2 == 0 ? 4 * 1024 : 64 * 1024));
            stream += frameOf(payloads.back());
        }
        bytes = stream.size();
        // Even the small frames are longer than one chunk, so the decoder has to join pieces, and
        // a chunk can hold the end of one frame and the start of the next.
        chunks = chunksOf(stream, 1024);
    }
};

// Built on the first call and then shared. Both stream benchmarks call it before their timed loop,
// which keeps the construction out of the figures.
const StreamFixture& streamFixture() {
    static const StreamFixture fixture;
    return fixture;
}

void decodeStreamOurs(benchmark::State& state) {
    const auto& fixture = streamFixture();
    for (auto _ : state) {
        FrameDecoder decoder;
        std::size_t frames = 0;
        for (const auto& chunk : fixture.chunks) {
            decoder.push(chunk, [&](Json value) {
                benchmark::DoNotOptimize(value);
                ++frames;
            });
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes));
}

void decodeStreamFloor(benchmark::State& state) {
    const auto& fixture = streamFixture();
    for (auto _ : state) {
        for (const auto& payload : fixture.payloads) {
            Json value = Json::parse(payload.begin(), payload.end());
            benchmark::DoNotOptimize(value);
        }
    }
    // Counts the framed bytes although only payloads are parsed, so that both throughputs rest on
    // the same number.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes));
}

BENCHMARK(decodeStreamOurs)->Name("decode_stream/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(decodeStreamFloor)->Name("decode_stream/floor")->Unit(benchmark::kMicrosecond);

const std::string& bigFrame() {
    static const std::string frame = [] {
        // An array of short strings: about 16 MiB of payload.
        std::string payload = "[";
        const std::string item = "\"0123456789abcdef0123456789abcde\",";
        while (payload.size() + item.size() < 16u * 1024 * 1024) {
            payload += item;
        }
        // Each item ends in a comma, which JSON forbids before the closing bracket, so a last 0
        // completes the array.
        payload += "0]";
        return frameOf(payload);
    }();
    return frame;
}

void decodeBigFrame(benchmark::State& state, std::size_t chunkSize) {
    const std::string& frame = bigFrame();
    const auto chunks = chunksOf(frame, chunkSize);
    for (auto _ : state) {
        FrameDecoder decoder;
        for (const auto& chunk : chunks) {
            decoder.push(chunk, [](Json value) { benchmark::DoNotOptimize(value); });
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

BENCHMARK_CAPTURE(decodeBigFrame, chunked, 4 * 1024)
    ->Name("decode_chunked_16mib/ours")
    ->Unit(benchmark::kMillisecond);
// 64 MiB exceeds the frame, so chunksOf returns a single piece; the 4 KiB case cuts the same frame
// into about 4096.
BENCHMARK_CAPTURE(decodeBigFrame, whole, std::size_t{64} * 1024 * 1024)
    ->Name("decode_chunked_16mib/floor")
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vesko
