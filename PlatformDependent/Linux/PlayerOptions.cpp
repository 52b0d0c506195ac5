/*
 * Reads the player's command line in two steps. ParsePlayerOptions walks the arguments once from
 * left to right, fills a PlayerOptions and stops at the first bad one with a message; it opens no
 * file and leaves paths as typed. The Resolve functions then turn those paths into absolute ones.
 * They read the working directory at the moment of the call, so they belong at start-up, before
 * anything changes it.
 */
#include "PlatformDependent/Linux/PlayerOptions.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

namespace
{
    /// A whole number from min to max, nothing else around it.
    bool ParseCount(const std::string& text, int32_t min, int32_t max, int32_t& value)
    {
        // Parsed in 64 bits so that a number just outside int32_t, such as 2147483648, is still
        // read exactly and then fails the range check instead of wrapping in the cast below.
        int64_t parsed = 0;
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, parsed);
        // from_chars stops at the first character it cannot use, so "5x" parses as 5 with ptr on
        // the x; comparing ptr with end refuses it. A number too long even for 64 bits fails
        // through ec. On each failure value keeps what it held.
        if (text.empty() || result.ec != std::errc() || result.ptr != end || parsed < min || parsed > max)
            return false;
        value = static_cast<int32_t>(parsed);
        return true;
    }

    // The --width and --height error text and the fuzzer's check spell this number out, so all of
    // them change together.
    constexpr int32_t kMaxWindowSide = 16384;

    /// "N:M", two whole numbers above 0.
    bool ParseFocusLoss(const std::string& text, int32_t& after, int32_t& returnFrames)
    {
        // The first colon splits the text: "3:2:1" gives "3" and "2:1", and the second half fails
        // at its own colon.
        const size_t colon = text.find(':');
        // The npos test has to come first: npos + 1 wraps to 0, so without it a plain "3" would
        // pass as 3:3. When only the second half is bad, after has already been written.
        return colon != std::string::npos && ParseCount(text.substr(0, colon), 1, INT32_MAX, after) &&
               ParseCount(text.substr(colon + 1), 1, INT32_MAX, returnFrames);
    }

    /// The engine resolves its file names against the data folder as the base directory: a path the user gave on
    /// the command line is fixed against the working directory once, at start-up.
    std::string AbsolutePath(const std::string& path)
    {
        // With an error code, absolute() reports a failure here instead of throwing, and the path
        // is then used as it was given.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        // lexically_normal works on the text alone, so the file need not exist yet, as with a
        // screenshot still to be written.
        return error ? path : absolute.lexically_normal().string();
    }
} // namespace

bool ParsePlayerOptions(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error)
{
    // Values from an earlier parse into the same object must not survive. After a failure the
    // object holds whatever was read before the bad argument.
    options = PlayerOptions();
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        // Bound before value() moves i on, so the error messages below still name the option and
        // not its value.
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Steps i onto the value, and the loop's own ++i then passes it. Call it at most once per
        // option and only when hasValue is true, since it does not check the end. The value is
        // taken whatever it starts with, which lets --seed accept -7.
        auto value = [&]() -> const std::string& { return arguments[++i]; };

        // Reading goes on after --help, so a bad argument behind it still fails the parse. When
        // options repeat or contradict each other the last one wins: --fullscreen --windowed ends
        // as 0.
        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--headless")
            options.headless = true;
        else if (argument == "--gles1")
            options.gles1 = true;
        else if (argument == "--fixed-clock")
            options.fixedClock = true;
        else if (argument == "--fullscreen")
            options.fullScreen = 1;
        else if (argument == "--windowed")
            options.fullScreen = 0;
        else if (argument == "--data" || argument == "--screenshot" || argument == "--input")
        {
            // An empty path is refused because an empty field means that the option was not given.
            // The value is only looked at here; value() takes it further down.
            if (!hasValue || arguments[i + 1].empty())
            {
                error = argument + " needs a path";
                return false;
            }
            std::string& target = argument == "--data"         ? options.dataFolder
                                  : argument == "--screenshot" ? options.screenshotPath
                                                               : options.inputPath;
            target = value();
        }
        else if (argument == "--frames" || argument == "--width" || argument == "--height")
        {
            const bool frames = argument == "--frames";
            int32_t* target = frames ? &options.frames : (argument == "--width" ? &options.width : &options.height);
            // ParseCount is given the field itself and writes it only on success. The minimum of 1
            // keeps 0 free to mean that the option was not given.
            if (!hasValue || !ParseCount(value(), 1, frames ? INT32_MAX : kMaxWindowSide, *target))
            {
                error = frames ? "--frames needs a whole number of frames above 0"
                               : argument + " needs a whole number of pixels from 1 to 16384";
                return false;
            }
        }
        else if (argument == "--seed")
        {
            if (!hasValue || !ParseCount(value(), INT32_MIN, INT32_MAX, options.seed))
            {
                error = "--seed needs a whole number from -2147483648 to 2147483647";
                return false;
            }
            // Each int32_t, 0 included, is a valid seed, so a separate flag has to tell a given
            // seed from none.
            options.seeded = true;
        }
        else if (argument == "--scene")
        {
            // Only emptiness is checked, since an empty name selects build index 0; whether the
            // build holds the scene is not known here.
            if (!hasValue || arguments[i + 1].empty())
            {
                error = "--scene needs the name of a scene of the build";
                return false;
            }
            options.firstScene = value();
        }
        else if (argument == "--lose-focus")
        {
            if (!hasValue || !ParseFocusLoss(value(), options.loseFocusAfter, options.focusReturnFrames))
            {
                error = "--lose-focus needs N:M, two whole numbers of frames above 0";
                return false;
            }
        }
        else
        {
            // A bare word such as Data ends here too, because there are no positional arguments.
            error = "Unknown option: " + argument;
            return false;
        }
    }
    return true;
}

std::string GetPlayerUsage(const std::string& programName)
{
    // Kept by hand beside the parser: a new option needs a branch there and a line here.
    return "Usage: " + programName +
           " [options]\n"
           "Plays the game in the data folder (\"Data\" beside the player unless --data names one).\n"
           "\n"
           "  --data DIR         the data folder (holds \"mainData\" and \"Managed\")\n"
           "  --headless         no window, no sound: an offscreen context and the null audio output\n"
           "  --gles1            render through OpenGL ES 1.1 (fixed function) instead of OpenGL ES 2.0\n"
           "  --frames N         quit after N frames, as a script's quit request would\n"
           "  --fixed-clock      every frame advances exactly one frame period (repeatable runs, no waiting)\n"
           "  --screenshot FILE  write the last frame to FILE as a PNG before quitting\n"
           "  --width W          window width in pixels\n"
           "  --height H         window height in pixels\n"
           "  --fullscreen       full screen\n"
           "  --windowed         in a window\n"
           "  --lose-focus N:M   after N frames the window loses its focus, and gets it back M frames later\n"
           "  --input FILE       play the input recorded in FILE, a line an event, the frame first:\n"
           "                       F PHASE X Y          a touch at a view point (top left origin); PHASE is\n"
           "                                            began, moved, ended or canceled\n"
           "                       F world PHASE X Y Z  a touch at a world point, through the main camera\n"
           "                       F tap NAME           press in F, release in F+1, on that object\n"
           "                       F key CODE           that key down in F, up in F+1\n"
           "                       F close              after frame F the window is asked to close\n"
           "  --seed N           seed the scripts' random generator with N (else the calendar time)\n"
           "  --scene NAME       start in the scene NAME of the build settings (else the first one)\n"
           "  --help             this text\n";
}

std::string ResolveDataFolder(const PlayerOptions& options, const std::string& executablePath)
{
    // The default replaces the executable's own name: /opt/fenra/fenra_player gives
    // /opt/fenra/Data.
    const std::string folder = !options.dataFolder.empty()
                                   ? options.dataFolder
                                   : AppendPathComponent(DeleteLastPathNameComponent(executablePath), "Data");
    // The default goes through here as well, because the executable path may be relative when main
    // falls back to argv[0].
    return AbsolutePath(folder);
}

std::string ResolveInputPath(const PlayerOptions& options)
{
    return options.inputPath.empty() ? std::string() : AbsolutePath(options.inputPath);
}

std::string ResolveScreenshotPath(const PlayerOptions& options)
{
    // main stores the result back into the options, so an empty path has to stay empty to keep
    // meaning no screenshot.
    return options.screenshotPath.empty() ? std::string() : AbsolutePath(options.screenshotPath);
}
