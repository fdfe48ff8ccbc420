#include "agent_folder.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vesko {

namespace fs = std::filesystem;

namespace {

// Longest file name the file systems we run on accept.
constexpr std::size_t maxFileNameLength = 255;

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

// The whole file, or nullopt when it is missing, not a regular file, larger than the limit or unreadable.
std::optional<std::string> readFile(const fs::path& path) {
    // Non-blocking, so that a pipe put in a file's place cannot hang the request.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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

std::optional<JsonValue> readObject(const fs::path& path) {
    const auto text = readFile(path);
    if (!text) {
        return std::nullopt;
    }
    try {
        JsonValue value = JsonValue::parse(*text);
        if (value.isObject()) {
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
// the files tell what the user browses.
bool writeAtomically(const fs::path& target, std::string_view bytes) {
    fs::path temporary;
    int fd = -1;
    try {
        const std::string prefix = "." + target.filename().string() + ".";
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            temporary = target.parent_path() / (prefix + randomHex(2) + ".tmp");
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

// A request id's outbox file name without ".json", when the id has a plain text form that is a single
// file name: no separator, no NUL (which would cut the name short), not "." or "..". Integers are named in
// their shortest decimal form, the way the agent writes them.
std::optional<std::string> requestFileName(const JsonValue* id) {
    if (id == nullptr) {
        return std::nullopt;
    }
    std::string name;
    if (id->isString()) {
        name = id->text();
    } else if (id->isInteger()) {
        const auto value = id->toInt64();
        name = value ? std::to_string(*value) : id->text();
    } else {
        return std::nullopt;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() + 5 > maxFileNameLength) {
        return std::nullopt;
    }
    return name;
}

template <typename Duration>
std::int64_t sinceEpoch() {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<Duration>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void writeToInbox(const fs::path& folder, const JsonValue& message) {
    std::string text;
    try {
        text = message.dump();
    } catch (const JsonError&) {
        // Not valid as JSON: the agent could not read it either.
        return;
    }
    const fs::path inbox = folder / "inbox";
    if (::mkdir(inbox.c_str(), 0700) != 0 && errno != EEXIST) {
        return;
    }
    std::string name;
    try {
        name = std::to_string(sinceEpoch<std::chrono::microseconds>()) + "-" + newUuid() + ".json";
    } catch (const std::exception&) {
        return;
    }
    writeAtomically(inbox / name, text);
}

} // namespace

AgentFolder::AgentFolder(fs::path folder, Sleep sleep)
    : m_folder(std::move(folder))
    , m_sleep(std::move(sleep)) {
    if (!m_sleep) {
        m_sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    }
}

JsonValue AgentFolder::unreachableReply() {
    JsonValue reply = JsonValue::object();
    reply.set("ok", false);
    reply.set("reason", "Can't reach Vesko. Open the Vesko app.");
    return reply;
}

JsonValue AgentFolder::handle(const JsonValue& input) const {
    static const JsonValue emptyObject = JsonValue::object();
    const JsonValue& message = input.isObject() ? input : emptyObject;

    const fs::path policyFile = m_folder / "policy.json";
    std::optional<JsonValue> policy = readObject(policyFile);
    if (!policy) {
        return unreachableReply();
    }

    const JsonValue* typeValue = message.find("type");
    const std::string type = typeValue != nullptr && typeValue->isString() ? typeValue->text() : "sync";

    JsonValue reply = JsonValue::object();
    reply.set("ok", true);
    checkIn(message);

    if (type == "events" || type == "request") {
        writeToInbox(m_folder, message);
    }

    if (type == "request") {
        if (const auto name = requestFileName(message.find("id"))) {
            if (auto answer = waitForAnswer(*name)) {
                reply.set("reply", std::move(*answer));
            }
            // The request may have changed the policy.
            if (auto changed = readObject(policyFile)) {
                policy = std::move(changed);
            }
        }
    }

    const auto version = number(policy->find("policyVersion"));
    const auto applied = number(message.find("appliedPolicyVersion"));
    if (version != applied) {
        reply.set("policy", std::move(*policy));
    }
    return reply;
}

void AgentFolder::checkIn(const JsonValue& message) const {
    const fs::path file = m_folder / "heartbeat.json";
    JsonValue heartbeat = readObject(file).value_or(JsonValue::object());
    heartbeat.set("at", sinceEpoch<std::chrono::milliseconds>());
    for (const char* key : {"extensionVersion", "appliedPolicyVersion", "tabs"}) {
        if (const JsonValue* value = message.find(key)) {
            heartbeat.set(key, *value);
        }
    }
    std::string text;
    try {
        text = heartbeat.dump();
    } catch (const JsonError&) {
        return;
    }
    writeAtomically(file, text);
}

std::optional<JsonValue> AgentFolder::waitForAnswer(const std::string& id) const {
    const fs::path file = m_folder / "outbox" / (id + ".json");
    for (int attempt = 1;; ++attempt) {
        if (auto answer = readObject(file)) {
            std::error_code ignored;
            fs::remove(file, ignored);
            return answer;
        }
        // No pause after the last look: nothing would look again.
        if (attempt == replyAttempts) {
            return std::nullopt;
        }
        m_sleep(replyPause);
    }
}

std::optional<std::int64_t> AgentFolder::number(const JsonValue* value) {
    return value != nullptr ? value->toInt64() : std::nullopt;
}

} // namespace vesko
