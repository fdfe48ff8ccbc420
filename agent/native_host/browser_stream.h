#pragma once

#include "extension/native_message.h"
#include "vesko_core/json.h"

#include <cstddef>
#include <optional>
#include <stdexcept>

namespace vesko::native_host {

// A message from the browser longer than this ends the host: the stream cannot be trusted after it.
// Browsers send far less; the cap only keeps a hostile length from exhausting memory.
inline constexpr std::size_t maxBrowserMessageBytes = 4 * 1024 * 1024;

// The input ended inside a message, a message was over the limit, or the pipe failed.
class BrowserStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The browser's end of native messaging: messages on one file descriptor, replies on another, each a
// 32-bit length in the machine's byte order followed by UTF-8 JSON. The browser owns both pipes, so
// reads block until it writes or closes.
class BrowserStream {
public:
    BrowserStream(int input, int output)
        : m_input(input)
        , m_output(output) {}

    // The next message, or nullopt when the input ended between messages. A payload that is not a JSON
    // object comes back as an empty object with its `problem` set.
    std::optional<NativeMessage> read();

    // Writes one reply whole. Returns false, having written tooLargeReply() instead, when the reply is
    // longer than a browser accepts from a host.
    bool write(const Json& reply);

    // What the web extension gets instead of a reply longer than maxNativeMessageSize.
    static Json tooLargeReply();

private:
    // Reads exactly `size` bytes; false when the input ends first, with `got` telling how many came.
    bool readExactly(char* buffer, std::size_t size, std::size_t& got);
    void writeAll(const std::string& bytes);

    int m_input;
    int m_output;
};

} // namespace vesko::native_host
