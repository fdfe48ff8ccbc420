#pragma once

#include "activity_counts.h"
#include "schedule_status.h"
#include "vesko_core/profiles.h"
#include "vesko_core/settings.h"

#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesko::agent {

// A profile with the JSON text of its record, made once per change: state documents and the saved state
// are put together from these texts. Copies share the immutable record, so a snapshot of all profiles is
// cheap.
class StoredProfile {
public:
    explicit StoredProfile(Profile profile);

    const Profile& profile() const { return m_data->profile; }
    const std::string& text() const { return m_data->text; }

    // The live status at `now`. A status holds until the next start or the end of the run, so it is
    // worked out again only after one of them.
    ScheduleStatus statusAt(std::int64_t now, const QTimeZone& zone) const;

private:
    struct Data {
        Profile profile;
        std::string text;
        // The status from `from` until just before `until`.
        mutable std::optional<std::pair<std::int64_t, std::int64_t>> validity;
        mutable ScheduleStatus status;
    };
    std::shared_ptr<const Data> m_data;
};

// Everything the agent keeps across runs, in its state file.
struct SavedState {
    std::vector<StoredProfile> profiles;
    GuardSettings guard;
    BlockScreenStyle blockScreenStyle = BlockScreenStyle::staticScreen;
    bool hostRegistered = false;
    std::int64_t rulesRevision = 0;
    std::string rulesDigest;
    std::int64_t policyVersion = 0;
    std::string policyDigest;
    ActivityCounts counts;
};

// The state in the file at `path`; a clean state when there is none. A damaged file is set aside, logged,
// and the state is clean too.
SavedState readSavedState(const QString& path);

// Replaces the file at `path` with `saved`, readable by the user alone; why it failed, or none.
std::optional<std::string> writeSavedState(const QString& path, const SavedState& saved);

// Removes what saves to the file at `path` that a kill cut short left beside it.
void removeInterruptedSaves(const QString& path);

} // namespace vesko::agent
