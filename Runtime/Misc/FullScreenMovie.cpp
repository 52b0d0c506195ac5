/*
 * Turns a movie request into a full location, keeps it in one process-wide record that the next
 * request overwrites, and warns instead of playing.
 */
#include "Runtime/Misc/FullScreenMovie.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    FullScreenMovieRequest s_LastRequest;
} // namespace

void PlayFullScreenMovie(const std::string& pathOrURL, const ColorRGBA32& background, int32_t controlMode,
                         int32_t scalingMode, bool isURL)
{
    FullScreenMovieRequest request;
    // Only a relative file path is rewritten: "intro.mov" becomes "Raw/intro.mov" under the data
    // path, while "/tmp/a.mov" and web addresses stay as given.
    request.location = pathOrURL;
    // Movies ship in the application's raw data folder; an absolute path names a file anywhere.
    if (!isURL && (pathOrURL.empty() || pathOrURL[0] != '/'))
        request.location = AppendPathComponent(GetApplicationDataPath(), "Raw/" + pathOrURL);
    request.background = background;
    request.controlMode = controlMode;
    request.scalingMode = scalingMode;
    request.isURL = isURL;
    s_LastRequest = request;
    FENRA_WARNING(
        FormatString("Full-screen movies are not available on this platform: %s is skipped", request.location.c_str()));
}

// The reference stays valid, but what it shows changes with the next request.
const FullScreenMovieRequest& GetLastFullScreenMovieRequest()
{
    return s_LastRequest;
}
