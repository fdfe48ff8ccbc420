#pragma once

#include "native_message.h"
#include "vesko_core/json.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vesko {

// Answers one message of the Safari web extension from the folder it shares with the agent:
//   policy.json      the agent's policy for the web extension, with an integer "policyVersion"
//   heartbeat.json   "at" (milliseconds since the epoch) and the latest "extensionVersion",
//                    "appliedPolicyVersion" and "tabs" that messages carried
//   inbox/           "events" and "request" messages, one per file "{microseconds}-{UUID}.json", for the
//                    agent to consume
//   outbox/{id}.json the agent's answer to the request with that id, deleted here once read
// A request's id names its outbox file: a string id as it stands, an integer id in decimal; other ids, and
// ids that are not a single plain file name of at most maxSafariRequestIdBytes, are not waited for.
// Every file is written whole to a temporary ".*.tmp" file in the same folder and then renamed into
// place, owner-only; readers of inbox/ take only "*.json" names that do not start with a dot.
// Symbolic links are never followed: the folder, inbox/, outbox/ or a file there that is a link counts
// as missing, so that whoever can write the folder cannot point the bridge at other files.
class AgentFolder {
public:
    // Blocks the calling thread; replaceable so that tests need not wait in real time.
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    static constexpr int replyAttempts = 60;
    static constexpr std::chrono::milliseconds replyPause{50};
    // A file in the folder larger than this counts as unreadable, so a runaway file cannot exhaust memory.
    static constexpr std::uintmax_t maxFileSize = 16 * 1024 * 1024;

    // An empty `sleep` sleeps for real.
    explicit AgentFolder(std::filesystem::path folder, Sleep sleep = {});

    const std::filesystem::path& folder() const { return m_folder; }

    // The reply to one message. Blocks for up to about three seconds while a request waits for the
    // agent's answer.
    Json handle(const NativeMessage& message) const;

    // What the web extension is told when the agent's folder cannot be reached.
    static Json unreachableReply();

private:
    void checkIn(int folder, const Json& message) const;
    std::optional<Json> waitForAnswer(int folder, const std::string& id) const;

    std::filesystem::path m_folder;
    Sleep m_sleep;
};

} // namespace vesko
