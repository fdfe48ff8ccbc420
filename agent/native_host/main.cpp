// vesko-native-host: started by a browser for the Vesko web extension. It answers each native message
// on standard input from the agent, over the agent's socket, and writes the reply to standard output.

#include "agent_link.h"
#include "browser_stream.h"
#include "extension/agent_folder.h"
#include "vesko_core/paths.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view usage = R"(Usage: vesko-native-host ORIGIN [ARGUMENT...]

Started by a browser for the Vesko web extension, with the extension's origin first.
Answers each native message on standard input from the Vesko agent and writes the
reply to standard output.
)";

// A request waits up to about three seconds for the agent's answer; this leaves room for the rest.
constexpr std::chrono::seconds answerTimeout{5};

void complain(std::string_view text) {
    std::cerr << "vesko-native-host: " << text << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (argc < 2 || argv[1][0] == '\0') {
        complain("started without the extension's origin");
        std::cerr << usage;
        return 2;
    }
    // A browser that closes the pipe must not kill the host mid-write; the failed write ends it instead.
    std::signal(SIGPIPE, SIG_IGN);

    vesko::native_host::AgentLink agent(vesko::AgentPaths::forCurrentUser().socket(), argv[1]);
    vesko::native_host::BrowserStream browser(STDIN_FILENO, STDOUT_FILENO);
    try {
        while (const auto message = browser.read()) {
            if (!message->problem.empty()) {
                complain(message->problem + "; answering it as an empty message");
            }
            vesko::Json reply;
            try {
                reply = agent.extensionMessage(message->message,
                                               vesko::native_host::AgentLink::Clock::now() + answerTimeout);
            } catch (const vesko::native_host::AgentLinkError& error) {
                complain(error.what());
                reply = vesko::AgentFolder::unreachableReply();
            }
            if (!browser.write(reply)) {
                complain("the agent's answer is longer than a browser takes; sent an error instead");
            }
        }
    } catch (const vesko::native_host::BrowserStreamError& error) {
        complain(error.what());
        return 1;
    }
    return 0;
}
