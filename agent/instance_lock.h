#pragma once

#include <QString>
#include <optional>

namespace vesko::agent {

// One agent per data directory: an exclusive flock on "agent.lock". The kernel drops it when the process
// ends, however it ends, so a lock is never stale.
class InstanceLock {
public:
    enum class Result { acquired, heldByAnother, failed };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryLock();
    void unlock();

    // The process id the holder wrote into the file, when it can be read.
    std::optional<long long> holder() const;
    const QString& error() const { return m_error; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
};

} // namespace vesko::agent
