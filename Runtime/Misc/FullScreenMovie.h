#pragma once
// Full-screen movies. This platform has no movie player: a request logs a warning naming the movie and returns at
// once, as if the movie had been skipped. The last request is kept for inspection.

#include "Runtime/Math/Color.h"

#include <cstdint>
#include <string>

struct FullScreenMovieRequest
{
    /// A file path (inside the application's "Data/Raw/" folder unless absolute) or a web address.
    std::string location;
    ColorRGBA32 background;
    int32_t controlMode = 0;
    int32_t scalingMode = 0;
    bool isURL = false;
};

void PlayFullScreenMovie(const std::string& pathOrURL, const ColorRGBA32& background, int32_t controlMode,
                         int32_t scalingMode, bool isURL);
/// The last request; a default one before any.
const FullScreenMovieRequest& GetLastFullScreenMovieRequest();
