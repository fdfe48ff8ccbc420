// Feeds arbitrary bytes to the Safari bridge as one native message and lets the folder logic answer it
// from a fixed policy. Every input must give a reply that is itself valid JSON; nothing may escape the
// folder.

#include "extension/agent_folder.h"
#include "extension/native_message.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto made = std::filesystem::temp_directory_path() / ("vesko-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made / "outbox");
        std::ofstream(made / "policy.json") << R"({"policyVersion":3,"networks":[]})";
        return made;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    const vesko::NativeMessage message = vesko::readNativeMessage(input);
    // No waiting: a request that finds no answer is given up at once.
    const vesko::AgentFolder agentFolder(folder(), [](std::chrono::milliseconds) {});
    const vesko::Json reply = agentFolder.handle(message);
    const std::string frame = vesko::nativeMessageFrame(reply);
    (void)vesko::parseJson(std::string_view(frame).substr(vesko::nativeMessageHeaderSize));
    // The inbox collects what the messages carried; keep it from growing without end.
    std::error_code ignored;
    std::filesystem::remove_all(folder() / "inbox", ignored);
    return 0;
}
