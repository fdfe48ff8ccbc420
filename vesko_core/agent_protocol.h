#pragma once

#include <cstddef>
#include <string_view>

// The names of the agent's JSON-RPC methods and notification, shared by the app and the reference agent.
namespace vesko::protocol {

inline constexpr std::string_view jsonRpcVersion = "2.0";

// No frame either side sends is longer; a header announcing more makes the frame malformed.
inline constexpr std::size_t maximumFrameBytes = 64 * 1024 * 1024;

namespace method {
inline constexpr std::string_view getState = "getState";
inline constexpr std::string_view createProfile = "createProfile";
inline constexpr std::string_view updateProfile = "updateProfile";
inline constexpr std::string_view deleteProfile = "deleteProfile";
inline constexpr std::string_view lockProfile = "lockProfile";
inline constexpr std::string_view setGuard = "setGuard";
inline constexpr std::string_view setBlockScreenStyle = "setBlockScreenStyle";
inline constexpr std::string_view closeBrowser = "closeBrowser";
inline constexpr std::string_view registerBrowsers = "registerBrowsers";
inline constexpr std::string_view refreshRules = "refreshRules";
inline constexpr std::string_view shutdown = "shutdown";
// From a native-messaging host: params {"message": <the web extension's message object>}.
inline constexpr std::string_view extensionMessage = "extensionMessage";
} // namespace method

inline constexpr std::string_view stateChanged = "stateChanged";

// The first frame of every app connection; it has no id and gets no reply.
inline constexpr std::string_view helloRoleKey = "role";
inline constexpr std::string_view helloAppRole = "app";
// A native-messaging host says {"role": "nativeHost", "origin": <the origin its browser passed>} instead.
// The agent learns which browser started it from the host's parent process, not from this frame.
inline constexpr std::string_view helloNativeHostRole = "nativeHost";
inline constexpr std::string_view helloOriginKey = "origin";

// The native-messaging host's name: its manifest is "{name}.json" in each browser's folder, and the web
// extension connects to it by this name.
inline constexpr std::string_view nativeHostName = "com.vesko.native_host";

} // namespace vesko::protocol
