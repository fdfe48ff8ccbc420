#pragma once

namespace vesko {

class MethodChannels;
class SafariServices;

// The "vesko/safari" channel: "showExtensionSettings" and "isExtensionOn" answer with a truth value;
// any other method is not implemented.
namespace SafariChannel {

inline constexpr const char* name = "vesko/safari";
inline constexpr const char* extensionId = "com.vesko.desktop.Extension";

// `services` must outlive the channels.
void registerWith(MethodChannels& channels, SafariServices& services);

} // namespace SafariChannel

} // namespace vesko
