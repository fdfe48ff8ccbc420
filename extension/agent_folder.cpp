#include "agent_folder.h"

#include "vesko_core/safari_requests.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vesko {

namespace fs = std::filesystem;

namespace {

std::uint32_t randomWord() {
    thread_local std::random_device source;
    return source();
}

std::string randomHex(std::size_t words) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t word = randomWord();
        for (int shift = 28; shift >= 0; shift -= 4) {
            text.push_back(hex[(word >> shift) & 0xFu]);
        }
    }
    return text;
}

// A version 4 UUID in its canonical upper-case form.
std::string newUuid() {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = randomWord();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0Fu) | 0x40u);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3Fu) | 0x80u);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0Fu]);
    }
    return text;
}

// A directory opened without following a link in its last component, so that everything done inside
// it stays inside it even if a link is put in its place meanwhile.
class Directory {
public:
    // `parent` is a directory's descriptor, or AT_FDCWD for a path.
    Directory(int parent, const char* name)
        : m_fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The whole file, or nullopt when it is missing, a link, not a regular file, larger than the limit or
// unreadable.
std::optional<std::string> readFile(int directory, const std::string& name) {
    // Non-blocking, so that a pipe put in a file's place cannot hang the request.
    const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> content;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) <= AgentFolder::maxFileSize) {
        std::string bytes;
        std::array<char, 65536> buffer{};
        bool failed = false;
        while (true) {
            const ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 || bytes.size() + static_cast<std::size_t>(count) > AgentFolder::maxFileSize) {
                failed = true;
                break;
            }
            if (count == 0) {
                break;
            }
            bytes.append(buffer.data(), static_cast<std::size_t>(count));
        }
        if (!failed) {
            content = std::move(bytes);
        }
    }
    ::close(fd);
    return content;
}

std::optional<Json> readObject(int directory, const std::string& name) {
    const auto text = readFile(directory, name);
    if (!text) {
        return std::nullopt;
    }
    try {
        Json value = parseJson(*text);
        if (value.is_object()) {
            return value;
        }
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Readers see either the old file or the whole new one, never a part. Owner-only from the start, since
// the files tell what the user browses. The rename replaces a link in the target's place, never what it
// points to.
bool writeAtomically(int directory, const std::string& name, std::string_view bytes) {
    std::string temporary;
    int fd = -1;
    try {
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            temporary = "." + name + "." + randomHex(2) + ".tmp";
            fd = ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0600);
            if (fd < 0 && errno != EEXIST) {
                return false;
            }
        }
    } catch (const std::exception&) {
        // No random source: nothing was created.
        return false;
    }
    if (fd < 0) {
        return false;
    }
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written && ::renameat(directory, temporary.c_str(), directory, name.c_str()) == 0) {
        return true;
    }
    ::unlinkat(directory, temporary.c_str(), 0);
    return false;
}

// A request id's outbox file name without ".json", when the id has a plain text form that is a single
// file name: no separator, no NUL (which would cut the name short), not "." or "..", not longer than the
// agent answers. Integers are named in decimal, the way the agent writes them.
std::optional<std::string> requestFileName(const Json& message) {
    const auto id = message.find("id");
    if (id == message.end()) {
        return std::nullopt;
    }
    std::string name;
    if (id->is_string()) {
        name = id->get<std::string>();
    } else if (id->is_number_integer()) {
        name = id->dump();
    } else {
        return std::nullopt;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() > maxSafariRequestIdBytes) {
        return std::nullopt;
    }
    return name;
}

template <typename Duration>
std::int64_t sinceEpoch() {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<Duration>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void writeToInbox(int folder, std::string_view text) {
    if (::mkdirat(folder, "inbox", 0700) != 0 && errno != EEXIST) {
        return;
    }
    const Directory inbox(folder, "inbox");
    if (!inbox.isOpen()) {
        return;
    }
    std::string name;
    try {
        name = std::to_string(sinceEpoch<std::chrono::microseconds>()) + "-" + newUuid() + ".json";
    } catch (const std::exception&) {
        return;
    }
    writeAtomically(inbox.fd(), name, text);
}

} // namespace

AgentFolder::AgentFolder(fs::path folder, Sleep sleep)
    : m_folder(std::move(folder))
    , m_sleep(std::move(sleep)) {
    if (!m_sleep) {
        m_sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    }
}

Json AgentFolder::unreachableReply() {
    return Json{{"ok", false}, {"reason", "Can't reach Vesko. Open the Vesko app."}};
}

Json AgentFolder::handle(const NativeMessage& input) const {
    const Json& message = input.message;
    const Directory folder(AT_FDCWD, m_folder.c_str());
    std::optional<Json> policy = folder.isOpen() ? readObject(folder.fd(), "policy.json") : std::nullopt;
    if (!policy) {
        return unreachableReply();
    }

    const auto typeValue = message.find("type");
    const std::string type = typeValue != message.end() && typeValue->is_string()
                                 ? typeValue->get<std::string>()
                                 : std::string("sync");

    Json reply = Json::object();
    reply["ok"] = true;
    checkIn(folder.fd(), message);

    if (type == "events" || type == "request") {
        writeToInbox(folder.fd(), input.text);
    }

    if (type == "request") {
        if (const auto name = requestFileName(message)) {
            if (auto answer = waitForAnswer(folder.fd(), *name)) {
                reply["reply"] = std::move(*answer);
            }
            // The request may have changed the policy.
            if (auto changed = readObject(folder.fd(), "policy.json")) {
                policy = std::move(changed);
            }
        }
    }

    if (integerPart(*policy, "policyVersion") != integerPart(message, "appliedPolicyVersion")) {
        reply["policy"] = std::move(*policy);
    }
    return reply;
}

void AgentFolder::checkIn(int folder, const Json& message) const {
    Json heartbeat = readObject(folder, "heartbeat.json").value_or(Json::object());
    heartbeat["at"] = sinceEpoch<std::chrono::milliseconds>();
    for (const char* key : {"extensionVersion", "appliedPolicyVersion", "tabs"}) {
        if (const auto value = message.find(key); value != message.end()) {
            heartbeat[key] = *value;
        }
    }
    writeAtomically(folder, "heartbeat.json", heartbeat.dump());
}

std::optional<Json> AgentFolder::waitForAnswer(int folder, const std::string& id) const {
    const std::string name = id + ".json";
    for (int attempt = 1;; ++attempt) {
        // Opened again on every look: the agent may create the outbox meanwhile.
        const Directory outbox(folder, "outbox");
        if (outbox.isOpen()) {
            if (auto answer = readObject(outbox.fd(), name)) {
                ::unlinkat(outbox.fd(), name.c_str(), 0);
                return answer;
            }
        }
        // No pause after the last look: nothing would look again.
        if (attempt == replyAttempts) {
            return std::nullopt;
        }
        m_sleep(replyPause);
    }
}

} // namespace vesko
