#pragma once

#include <memory>

class QThread;

namespace vesko {

// Reads the system's fonts on a thread of its own while the main thread starts the app, so that the first
// screen with words in it finds them ready instead of reading them itself. Made once the application
// object exists; waits for the thread when destroyed.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace vesko
