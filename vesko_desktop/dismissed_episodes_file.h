#pragma once

#include <QString>
#include <set>

namespace vesko {

// The browser prompt episodes the user has put away, kept across restarts as a JSON array of episode
// names in one small file of the data directory ("dismissed_prompts.json"), so that a notice the user
// answered does not come back at the next start.
class DismissedEpisodesFile {
public:
    static constexpr const char* fileName = "dismissed_prompts.json";

    explicit DismissedEpisodesFile(QString path);

    // The episodes the file lists, leaving out entries that are not texts; none when the file is missing,
    // unreadable or not an array (logged, but for a missing file).
    std::set<QString> read() const;

    // Replaces the file atomically. A failure is logged as "Could not save the dismissed browser notices:
    // …" and returns false; the episodes stay remembered for this run.
    bool write(const std::set<QString>& episodes) const;

private:
    QString m_path;
};

} // namespace vesko
