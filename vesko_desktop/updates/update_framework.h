#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesko {

// The auto-update framework the host program brings (on macOS), which downloads, installs and
// relaunches a build with its own dialogs. Both operations fail with an exception whose text says why.
class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;

    // Tells the framework where its feed of builds is.
    virtual QCoro::Task<> setFeedUrl(QString feedUrl) = 0;

    // Starts an interactive check (the framework shows its own dialog); completes once the framework
    // has accepted the request.
    virtual QCoro::Task<> checkForUpdatesInteractively() = 0;
};

} // namespace vesko
