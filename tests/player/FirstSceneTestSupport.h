#pragma once
// Test support for the game's first scene: the player executable run headless on the fixed clock over the data
// folder of the first board (tests/player/FirstBoardTestAssets over Assets/), and the log entries of its output.
// Included by tests only.

#include "tests/TemporaryFolder.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace FirstScene
{
    /// The input-file lines of a touch on the centre of a floor cell, placed through the scene's camera by the
    /// player: down in that frame, up in the next.
    inline std::string Tap(int frame, int x, int z)
    {
        const std::string at = " " + std::to_string(x) + " 0 " + std::to_string(z) + "\n";
        return std::to_string(frame) + " world began" + at + std::to_string(frame + 1) + " world ended" + at;
    }

    /// One entry of the engine's log as the console printed it: the message's first line and the whole text.
    struct LogEntry
    {
        std::string message;
        std::string text;
    };

    /// Every log entry of the output, in order. An entry ends with its "(Filename: ... Line: ...)" line; the lines
    /// before it back to the previous entry (or to a life-cycle line of the shell, "-> ...") are its text.
    inline std::vector<LogEntry> LogEntries(const std::string& output)
    {
        std::vector<LogEntry> entries;
        std::vector<std::string> pending;
        size_t at = 0;
        while (at < output.size())
        {
            size_t end = output.find('\n', at);
            if (end == std::string::npos)
                end = output.size();
            const std::string line = output.substr(at, end - at);
            at = end + 1;
            if (line.rfind("(Filename: ", 0) == 0)
            {
                LogEntry entry;
                for (const std::string& part : pending)
                {
                    if (entry.message.empty() && !part.empty() && part != " ")
                        entry.message = part;
                    entry.text += part + "\n";
                }
                entry.text += line;
                entries.push_back(entry);
                pending.clear();
            }
            else if (line.rfind("-> ", 0) == 0)
                pending.clear();
            else
                pending.push_back(line);
        }
        return entries;
    }

    /// True for an entry a script made with Debug.Log: no error, warning, assertion or exception.
    inline bool IsPlainScriptLog(const LogEntry& entry)
    {
        return entry.text.find("\nFenraEngine.Debug:Log(Object)\n") != std::string::npos;
    }

    /// The messages of the game's plain log entries that start with the prefix, in order.
    inline std::vector<std::string> Messages(const std::vector<LogEntry>& entries, const std::string& prefix)
    {
        std::vector<std::string> messages;
        for (const LogEntry& entry : entries)
        {
            if (IsPlainScriptLog(entry) && entry.message.rfind(prefix, 0) == 0)
                messages.push_back(entry.message);
        }
        return messages;
    }

    /// Each run keeps its preferences in the test's own scratch folder and plays the game's data folder.
    class FirstSceneTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Home.Path().c_str(), 1);
        }

        /// The player headless on the fixed clock for that many frames (30 a second) in a small window, on the
        /// first board's data folder.
        PlayerTest::PlayerRun Play(int32_t frames, std::vector<std::string> extra = {})
        {
            std::vector<std::string> arguments = {"--data",     FENRA_FIRST_BOARD_DATA,
                                                  "--headless", "--fixed-clock",
                                                  "--frames",   std::to_string(frames),
                                                  "--width",    "320",
                                                  "--height",   "240"};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            return PlayerTest::RunPlayer(arguments, m_Home.Path());
        }

        std::string WriteFile(const std::string& name, const std::string& text)
        {
            return m_Home.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
        }

        TemporaryFolder m_Home;
    };
} // namespace FirstScene
