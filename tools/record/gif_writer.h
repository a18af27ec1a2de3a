#pragma once
#include <string>
#include <vector>

#include <gif_lib.h>

#include "headless/headless_desktop.h"

// Writes an endlessly looping animated GIF of opaque frames that share one
// palette. Pixels whose colour did not change since the previous frame are
// left transparent, so they keep showing that frame and compress to almost
// nothing.
class GifWriter {
public:
    // A palette of at most 255 colours that suits the sample frames.
    static std::vector<GifColorType> MakePalette(const std::vector<platform::headless::Image>& samples);

    GifWriter(const std::string& path, int width, int height, std::vector<GifColorType> palette);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // delay in hundredths of a second.
    bool AddFrame(const platform::headless::Image& frame, int delay);
    // Closes the file; false if anything could not be written.
    bool Finish();
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& what);
    // The palette entry nearest to a colour, remembered per 6-bit-per-channel cell.
    GifByteType Nearest(std::uint32_t rgb);

    GifFileType* m_gif = nullptr;
    int m_width;
    int m_height;
    std::vector<GifColorType> m_palette;
    std::vector<int> m_nearest;  // cell -> palette index, -1 until asked
    std::vector<GifByteType> m_previous;
    std::string m_error;
};
