#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the
// application object connects to the display: fontconfig parses some fifty
// files the first time a text is measured, and the window's first text would
// otherwise wait for them. Done once it goes; the reading is not stopped.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits until the configuration has been read. Fontconfig would read it
    // again, in full, for a caller that comes meanwhile.
    void wait();

private:
    std::thread reader_;
};
