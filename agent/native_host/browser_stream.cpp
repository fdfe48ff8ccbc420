/*
 * Moves whole length-prefixed JSON messages over two file descriptors, hiding that one read or
 * write may carry just part of them. read() takes the header and then the payload through
 * readExactly(), and write() frames a reply and hands it to writeAll(). The object keeps no buffer
 * or position, so after an exception the input may stand in the middle of a message.
 */
#include "browser_stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vesko::native_host {

std::optional<NativeMessage> BrowserStream::read() {
    char header[nativeMessageHeaderSize];
    std::size_t got = 0;
    if (!readExactly(header, sizeof header, got)) {
        if (got == 0) {
            return std::nullopt;
        }
        throw BrowserStreamError("the input ended inside a message length");
    }
    std::uint32_t length = 0;
    std::memcpy(&length, header, sizeof length);
    // Checked before the buffer is allocated, since four length bytes can claim almost 4 GiB.
    if (length > maxBrowserMessageBytes) {
        throw BrowserStreamError("refused a message of " + std::to_string(length) +
                                 " bytes, over the limit of " + std::to_string(maxBrowserMessageBytes));
    }
    std::string payload(length, '\0');
    if (!readExactly(payload.data(), length, got)) {
        throw BrowserStreamError("the input ended after " + std::to_string(got) + " of " +
                                 std::to_string(length) + " message bytes");
    }
    return parseNativeMessage(std::move(payload));
}

bool BrowserStream::write(const Json& reply) {
    std::string frame = nativeMessageFrame(reply);
    // The limit counts the JSON alone, so the header is taken off first.
    const bool fits = frame.size() - nativeMessageHeaderSize <= maxNativeMessageSize;
    if (!fits) {
        frame = nativeMessageFrame(tooLargeReply());
    }
    writeAll(frame);
    return fits;
}

Json BrowserStream::tooLargeReply() {
    return Json{{"ok", false}, {"reason", "Vesko's answer is too large for the browser."}};
}

bool BrowserStream::readExactly(char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        // A pipe may give fewer bytes than asked: with 10 wanted and 4 read, the next call asks
        // for 6 at offset 4.
        const ssize_t count = ::read(m_input, buffer + got, size - got);
        if (count > 0) {
            got += static_cast<std::size_t>(count);
        } else if (count == 0) {
            return false;
        } else if (errno != EINTR) {
            throw BrowserStreamError(std::string("could not read the input: ") + std::strerror(errno));
        }
    }
    return true;
}

void BrowserStream::writeAll(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(m_output, bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
        } else if (errno != EINTR) {
            // main() ignores SIGPIPE, so a browser that has closed its end shows up here as an
            // error.
            throw BrowserStreamError(std::string("could not write a reply: ") + std::strerror(errno));
        }
    }
}

} // namespace vesko::native_host
