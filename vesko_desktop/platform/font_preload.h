#pragma once

#include <thread>

namespace vesko {

// Loads the system's font configuration on a thread of its own while Qt and the window are being made.
// On Linux that is fontconfig's configuration, parsed from dozens of XML files: the largest part of
// measuring the first text, which then finds it loaded (fontconfig shares it between threads). Made first
// thing in main; destruction waits for the loading to end. Elsewhere it does nothing.
class FontPreload {
public:
    FontPreload();

private:
    std::jthread m_loader;
};

} // namespace vesko
