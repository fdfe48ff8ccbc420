#pragma once

class QObject;

namespace vesko {

// Makes SIGTERM and SIGINT end the event loop the way the Quit command does, so that the window and
// the app's services are taken down in order instead of the process dying mid-way. The agent is a
// process of its own and keeps running. Call once, after the application object exists; the handling
// lives as long as `owner`.
void quitOnTerminationSignals(QObject* owner);

} // namespace vesko
