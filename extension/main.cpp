// vesko-extension: answers one native message of the Safari web extension from the folder shared with the
// agent. It reads the message from standard input and writes the reply to standard output, both as a
// 4-byte length in the machine's byte order followed by UTF-8 JSON.

#include "agent_folder.h"
#include "native_message.h"
#include "safari_folder.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::string_view usage = R"(Usage: vesko-extension [--folder DIR]

Reads one native message from standard input, answers it from the folder shared with the
Vesko agent, and writes the reply to standard output.

  --folder DIR  use DIR as the shared folder instead of
                "Library/Application Support/Vesko/safari" in the user's home directory
  --help        show this help
)";

void complain(std::string_view text) {
    std::cerr << "vesko-extension: " << text << '\n';
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        }
        if (argument == "--folder" && i + 1 < argc && argv[i + 1][0] != '\0') {
            folder = argv[++i];
        } else if (argument.starts_with("--folder=") && argument.size() > 9) {
            folder = argument.substr(9);
        } else {
            complain(argument == "--folder" ? "--folder needs a directory"
                                            : "unknown argument " + std::string(argument));
            std::cerr << usage;
            return 2;
        }
    }
    if (!folder) {
        if (const auto home = vesko::userHomeDirectory()) {
            folder = vesko::safariFolder(*home);
        }
    }

    const vesko::NativeMessage input = vesko::readNativeMessage(std::cin);
    if (!input.problem.empty()) {
        complain(input.problem + "; answering it as an empty message");
    }

    vesko::Json reply;
    if (folder) {
        reply = vesko::AgentFolder(*folder).handle(input);
    } else {
        // Without a home directory there is no shared folder, so the agent cannot be reached.
        complain("the user's home directory cannot be determined");
        reply = vesko::AgentFolder::unreachableReply();
    }

    std::string frame;
    try {
        frame = vesko::nativeMessageFrame(reply);
    } catch (const std::length_error& error) {
        complain(error.what());
        return 1;
    }
    std::cout.write(frame.data(), static_cast<std::streamsize>(frame.size()));
    std::cout.flush();
    if (!std::cout) {
        complain("could not write the reply");
        return 1;
    }
    return 0;
}
