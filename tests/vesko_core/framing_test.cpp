/*
 * Checks both directions of the framing, a four-byte little-endian length followed by JSON text.
 * Expected frames are built by a helper of this test, so an error in encodeFrame cannot hide
 * itself. The decoder is fed chunks cut at awkward places, and each case compares the decoded
 * values, the failure, the stopped state and the bytes left over. A malformed frame stops the
 * decoder for good: values before it are delivered, nothing after it is.
 */
#include "vesko_core/framing.h"

#include <gtest/gtest.h>
#include <vector>

namespace vesko {
namespace {

// Writes the length lowest byte first, then the payload: 300 bytes, which is 0x12C, give the
// header 2C 01 00 00.
std::string frameOf(std::string_view payload) {
    std::string frame;
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int shift = 0; shift < 32; shift += 8) {
        frame.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    frame.append(payload);
    return frame;
}

TEST(EncodeFrameTest, WritesLittleEndianLengthAndCompactJson) {
    // "b" stands before "a" to show that keys keep their insertion order. The "é" takes two bytes
    // in UTF-8, so the length is 16 although the text has 15 characters.
    const Json object = Json{{"b", 1}, {"a", "é"}};
    const std::string frame = encodeFrame(object);
    const std::string payload = R"({"b":1,"a":"é"})";
    EXPECT_EQ(frame, frameOf(payload));
    // The first header byte equals the whole length only because the payload is shorter than 256
    // bytes.
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), payload.size());
}

struct DecodeCase {
    std::string name;
    std::vector<std::string> chunks;
    std::vector<Json> expected;
    bool fails;
    // Bytes held for an unfinished frame, its header included.
    std::size_t pendingAtEnd;
};

class FrameDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FrameDecoderTest, DecodesChunks) {
    const auto& c = GetParam();
    FrameDecoder decoder;
    std::vector<Json> decoded;
    bool failed = false;
    for (const auto& chunk : c.chunks) {
        try {
            // The loop goes on after an exception, so chunks that follow a malformed frame are
            // pushed too and must add no values.
            decoder.push(chunk, [&](Json value) { decoded.push_back(std::move(value)); });
        } catch (const FrameFormatError&) {
            failed = true;
        }
    }
    EXPECT_EQ(decoded, c.expected);
    EXPECT_EQ(failed, c.fails);
    EXPECT_EQ(decoder.isStopped(), c.fails);
    EXPECT_EQ(decoder.pendingBytes(), c.pendingAtEnd);
}

std::vector<std::string> splitEveryByte(const std::string& bytes) {
    std::vector<std::string> chunks;
    for (char byte : bytes) {
        // Built from a count and a character, so the zero bytes of a header survive.
        chunks.emplace_back(1, byte);
    }
    return chunks;
}

// A depth of 2 gives "[[]]".
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// Eight bytes of payload make this frame 12 bytes long; the next one has seven and is 11 long.
const std::string one = frameOf(R"({"id":1})");
const std::string two = frameOf(R"([2,"x"])");

// Leftovers can be counted by hand: StreamEndsMidFrame keeps the four header bytes and one of the
// payload, so 5. In InvalidUtf8, C3 opens a two-byte character that 28 cannot continue. 1E400 is
// valid JSON grammar but exceeds the largest double, about 1.8E308, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameDecoderTest,
    ::testing::Values(
        DecodeCase{"SeveralFramesInOneChunk",
                   {one + two + one},
                   {Json{{"id", 1}}, Json{2, "x"}, Json{{"id", 1}}},
                   false,
                   0},
        DecodeCase{"SplitInsideTheHeader", {one.substr(0, 2), one.substr(2)}, {Json{{"id", 1}}}, false, 0},
        DecodeCase{"SplitInsideThePayload",
                   {one.substr(0, 7), one.substr(7) + two.substr(0, 1)},
                   {Json{{"id", 1}}},
                   false,
                   1},
        DecodeCase{"ByteByByte", splitEveryByte(one + two), {Json{{"id", 1}}, Json{2, "x"}}, false, 0},
        DecodeCase{"EmptyPayloadIsNotJson", {frameOf("")}, {}, true, 0},
        // 05 00 00 00 announces five bytes.
        DecodeCase{"LittleEndianFiveBytes",
                   {std::string("\x05\x00\x00\x00", 4) + "\"abc\""},
                   {Json("abc")},
                   false,
                   0},
        // 00 00 00 05 announces 83,886,080 bytes: the decoder waits for them.
        DecodeCase{"BigEndianLooksHuge", {std::string("\x00\x00\x00\x05", 4) + "\"abc\""}, {}, false, 9},
        DecodeCase{"InvalidUtf8", {one + frameOf("\"\xC3\x28\"") + two}, {Json{{"id", 1}}}, true, 0},
        DecodeCase{"InvalidJson", {frameOf("{\"a\":"), two}, {}, true, 0},
        DecodeCase{"TrailingGarbageInPayload", {frameOf("{} x")}, {}, true, 0},
        DecodeCase{"NumberBeyondADouble", {one + frameOf("[1E400]")}, {Json{{"id", 1}}}, true, 0},
        DecodeCase{"StreamEndsMidFrame", {one, two.substr(0, 5)}, {Json{{"id", 1}}}, false, 5},
        DecodeCase{"DeepestAllowedNesting",
                   {frameOf(nested(maxJsonDepth))},
                   {Json::parse(nested(maxJsonDepth))},
                   false,
                   0},
        DecodeCase{"NestedTooDeep", {one + frameOf(nested(maxJsonDepth + 1))}, {Json{{"id", 1}}}, true, 0},
        // A member after a very deep value once copied that value on the stack, level by level.
        DecodeCase{"VeryDeepValueBeforeAMember",
                   {frameOf("{\"params\":" + nested(100'000) + ",\"id\":1}")},
                   {},
                   true,
                   0}),
    [](const auto& info) { return info.param.name; });

TEST(FrameDecoderTest, HeaderAnnouncingMoreThanTheLimitIsMalformedAtOnce) {
    // The limit counts the payload without its header: "[1,2,34]" has exactly eight bytes and
    // passes.
    FrameDecoder decoder(8);
    std::vector<Json> decoded;
    const auto collect = [&](Json value) { decoded.push_back(std::move(value)); };
    decoder.push(frameOf("[1,2,34]"), collect);
    // Only the header of a nine-byte payload has arrived.
    EXPECT_THROW(decoder.push(frameOf("[1,2,345]").substr(0, 4), collect), FrameFormatError);
    EXPECT_EQ(decoded, std::vector<Json>{Json::parse("[1,2,34]")});
    EXPECT_TRUE(decoder.isStopped());
    // The four header bytes are dropped with the failure rather than kept as pending.
    EXPECT_EQ(decoder.pendingBytes(), 0u);
}

TEST(FrameDecoderTest, StopsInsideAChunkWhenTheConsumerStops) {
    FrameDecoder decoder;
    int seen = 0;
    decoder.push(one + two, [&](Json) {
        ++seen;
        // Stopping from inside the callback must take effect before the next frame of the same
        // chunk, so `two` is never delivered.
        decoder.stop();
    });
    // A push after the stop is ignored without an exception.
    decoder.push(one, [&](Json) { ++seen; });
    EXPECT_EQ(seen, 1);
}

} // namespace
} // namespace vesko
