// A state notification's frame, from the bytes read off the socket to an adopted AgentState with every
// view that the sidebar and the profile page read, against simdjson's DOM parsing the same payload: the
// floor every arrival pays. The same with 1000 profiles.

#include "support/screen_reads.h"
#include "support/state_documents.h"
#include "vesko_core/framing.h"
#include "vesko_core/json_access.h"
#include "vesko_desktop/agent/agent_state.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <simdjson.h>

namespace vesko {
namespace {

// Feeds the frame to a decoder as one socket read and adopts the notification's document.
AgentState arrive(FrameDecoder& decoder, const std::string& frame, std::int64_t receivedAt) {
    std::optional<AgentState> adopted;
    decoder.readInto(
        frame.size(),
        [&](char* buffer, std::size_t size) {
            std::memcpy(buffer, frame.data(), size);
            return size;
        },
        [&](std::span<const std::string_view> payloads) {
            for (const std::string_view payload : payloads) {
                const ParsedJson message = ParsedJson::parsePadded(payload);
                const auto params = json::member(message.value(), "params");
                adopted.emplace(message.sharing(*params), receivedAt);
            }
        });
    return std::move(*adopted);
}

void arrivalOurs(benchmark::State& run, int profiles) {
    const std::string frame = encodeFrame(bench::stateNotification(bench::stateDocument(profiles)));
    constexpr std::int64_t receivedAt = 1767225600000;
    FrameDecoder decoder;
    std::optional<AgentState> current;
    for (auto _ : run) {
        // The previous state is released as the new one is adopted, as in the controller.
        current = arrive(decoder, frame, receivedAt);
        bench::readScreens(*current);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * frame.size()));
}

void arrivalFloor(benchmark::State& run, int profiles) {
    const std::string frame = encodeFrame(bench::stateNotification(bench::stateDocument(profiles)));
    const simdjson::padded_string payload(frame.substr(frameHeaderSize));
    simdjson::dom::parser parser;
    for (auto _ : run) {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(payload).get(root));
        benchmark::DoNotOptimize(root);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * frame.size()));
}

BENCHMARK_CAPTURE(arrivalOurs, 100, 100)->Name("state_arrival/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(arrivalFloor, 100, 100)->Name("state_arrival/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(arrivalOurs, 1000, 1000)->Name("state_arrival_1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(arrivalFloor, 1000, 1000)->Name("state_arrival_1000/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko
