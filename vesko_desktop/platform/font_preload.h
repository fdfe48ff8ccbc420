#pragma once

#include <thread>

namespace vesko {

// Loads the system's font configuration on a thread of its own while Qt and the window are being made.
// On Linux that is fontconfig's configuration, parsed from dozens of XML files: the largest part of
// measuring the first text, which then finds it loaded (fontconfig shares it between threads). Made once,
// first thing in main; destruction waits for the loading to end. Elsewhere it does nothing.
class FontPreload {
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // Waits, on the main thread, until the loading has ended. Called before the first text is measured:
    // text measured sooner would have fontconfig load a second copy of its configuration on the main
    // thread, the whole cost again and its memory besides. Does nothing without a preload.
    static void awaitLoaded();

private:
    std::jthread m_loader;
};

} // namespace vesko
