#pragma once

#include "activity_counts.h"
#include "network_catalogue.h"
#include "saved_state.h"
#include "vesko_core/json.h"

#include <QTimeZone>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vesko::agent {

// What the web extensions hear from the agent, through the Safari folder and the native-messaging hosts
// alike: the policy they apply, the answers to their requests, and the counting of the events they report.

// The policy without its "policyVersion": what the profiles active at `now` filter.
Json policyBody(const SavedState& saved, const NetworkCatalogue& catalogue, std::int64_t now,
                const QTimeZone& zone);
// Tells policy bodies apart: the version rises whenever this changes.
std::string policyDigest(const Json& body);
// The policy as the extensions get it: "policyVersion", then the body.
Json policyDocument(std::int64_t version, const Json& body);

// Adds the events of an "events" message to `counts` on `day`; an event of the wrong shape, an unusable
// count or an unknown kind is skipped and logged. Returns how many counted.
int countEvents(const Json& message, const NetworkCatalogue& catalogue, const std::string& day,
                ActivityCounts& counts);

// The answer to a "request" message ("ping" or "policy"); `policy` is asked only by a "policy" request.
Json answerRequest(const Json& message, const std::string& agentVersion, std::int64_t now,
                   const std::function<Json()>& policy);

// What a web extension's message over a host connection says of the extension; a value that is missing
// or of another type is none.
struct ExtensionReport {
    std::optional<std::string> version;
    std::optional<bool> incognito;
};
ExtensionReport extensionReport(const Json& message);

// What a message over a host connection asks for: a request counts only when the Safari folder could
// answer it too; anything else is a plain sync.
enum class ExtensionAsk { sync, events, request };
ExtensionAsk extensionAsk(const Json& message);

// The reply to a message over a host connection, in the Safari bridge's shapes: "ok", `answer` as "reply"
// to a request, and `policy` when the extension applies another version.
Json extensionReply(const Json& message, std::optional<Json> answer, Json policy);

} // namespace vesko::agent
