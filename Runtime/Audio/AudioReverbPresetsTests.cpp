/*
 * Checks the preset table against a second copy of its numbers kept as text, comparing raw 32-bit
 * words rather than values with a tolerance. The first test reads the text token by token, turns
 * each token into the word the record should hold at that position, and then checks the words that
 * the rooms share. The second covers the user row and the numbers outside the table. Both copy
 * records into word arrays, so they depend on the order and the 4-byte size of the record's
 * fields.
 */
#include "Runtime/Audio/AudioReverbPresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace
{
    // The table as published: per room, words 2 3 4 5 7 8 10 11 15 16 20 21 22 23 28 29 and 30 (hex).
    const char* const kPublished = R"(
7.5 1 -10000 -10000 1.0 1.0 -2602 0.007 200 0.011 0.25 0 0.25 0 0 0 33f
7.5 1 -1000 -100 1.49 0.83 -2602 0.007 200 0.011 0.25 0 0.25 0 100 100 3f
1.4 1 -1000 -6000 0.17 0.1 -1204 0.001 207 0.002 0.25 0 0.25 0 100 100 3f
1.9 1 -1000 -454 0.4 0.83 -1646 0.002 53 0.003 0.25 0 0.25 0 100 100 3f
1.4 1 -1000 -1200 1.49 0.54 -370 0.007 1030 0.011 0.25 0 0.25 0 100 60 3f
2.5 1 -1000 -6000 0.5 0.1 -1376 0.003 -1104 0.004 0.25 0 0.25 0 100 100 3f
11.6 1 -1000 -300 2.31 0.64 -711 0.012 83 0.017 0.25 0 0.25 0 100 100 3f
21.6 1 -1000 -476 4.32 0.59 -789 0.02 -289 0.03 0.25 0 0.25 0 100 100 3f
19.6 1 -1000 -500 3.92 0.7 -1230 0.02 -2 0.029 0.25 0 0.25 0 100 100 3f
14.6 1 -1000 0 2.91 1.3 -602 0.015 -302 0.022 0.25 0 0.25 0 100 100 1f
36.2 1 -1000 -698 7.24 0.33 -1166 0.02 16 0.03 0.25 0 0.25 0 100 100 3f
50.3 1 -1000 -1000 10.05 0.23 -602 0.02 198 0.03 0.25 0 0.25 0 100 100 3f
1.9 1 -1000 -4000 0.3 0.1 -1831 0.002 -1630 0.03 0.25 0 0.25 0 100 100 3f
1.8 1 -1000 -300 1.49 0.59 -1219 0.007 441 0.011 0.25 0 0.25 0 100 100 3f
13.5 1 -1000 -237 2.7 0.79 -1214 0.013 395 0.02 0.25 0 0.25 0 100 100 3f
7.5 0.3 -1000 -270 1.49 0.86 -1204 0.007 -4 0.011 0.125 0.95 0.25 0 100 100 3f
38 0.3 -1000 -3300 1.49 0.54 -2560 0.162 -229 0.088 0.125 1 0.25 0 79 100 3f
7.5 0.5 -1000 -800 1.49 0.67 -2273 0.007 -1691 0.011 0.25 0 0.25 0 50 100 3f
100 0.27 -1000 -2500 1.49 0.21 -2780 0.3 -1434 0.1 0.25 1 0.25 0 27 100 1f
17.5 1 -1000 -1000 1.49 0.83 -10000 0.061 500 0.025 0.125 0.7 0.25 0 100 100 3f
42.5 0.21 -1000 -2000 1.49 0.5 -2466 0.179 -1926 0.1 0.25 1 0.25 0 21 100 3f
8.3 1 -1000 0 1.65 1.5 -1363 0.008 -1153 0.012 0.25 0 0.25 0 100 100 1f
1.7 0.8 -1000 -1000 2.81 0.14 429 0.014 1023 0.021 0.25 0 0.25 0 80 60 3f
1.8 1 -1000 -4000 1.49 0.1 -449 0.007 1700 0.011 0.25 0 1.18 0.348 100 100 3f
1.9 0.5 -1000 0 8.39 1.39 -115 0.002 985 0.03 0.25 0 0.25 1 100 100 1f
1.8 0.6 -1000 -400 17.23 0.56 -1713 0.02 -613 0.03 0.25 1 0.81 0.31 100 100 1f
1 0.5 -1000 -151 7.56 0.91 -626 0.02 774 0.03 0.25 0 4 1 100 100 1f
)";

    // 31 words of 4 bytes are 124 bytes, the part of the record that these tests look at.
    constexpr int kWords = 31;

    /// The record as the 31 words it is sent as.
    void WordsOf(const AudioKit::ReverbProperties& record, uint32_t (&words)[kWords])
    {
        // The parameter is a reference to an array, so sizeof gives the full 124 bytes; with a
        // plain pointer parameter it would give the size of a pointer and copy just the first
        // words.
        std::memcpy(words, &record, sizeof(words));
    }

    uint32_t FloatWord(float value)
    {
        // Copying the bytes is the defined way to see a float's bits. Comparing bits is stricter
        // than comparing values: 0.0f and -0.0f are equal as floats but differ as words.
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }

    uint32_t IntWord(int32_t value)
    {
        // The conversion wraps modulo 2^32, so -1 becomes 0xFFFFFFFF, the same bits the signed
        // field holds in memory.
        return static_cast<uint32_t>(value);
    }
} // namespace

TEST(AudioReverbPresets, EveryRowMatchesThePublishedTableWordForWord)
{
    // One stream serves all rows. Extraction skips spaces and line ends alike, so the reading
    // position is kept just by taking 17 tokens per row.
    std::istringstream table(kPublished);
    // Word positions in the order of the text's columns; the third column, for example, is word 4,
    // the room level.
    const int printedWords[] = {2, 3, 4, 5, 7, 8, 10, 11, 15, 16, 20, 21, 22, 23, 28, 29, 30};
    // Marks the words held as integers. The list stops at word 15, so the rest are false by
    // initialisation, including word 30, which is parsed as hexadecimal before this array is
    // consulted.
    const bool integerWord[kWords] = {true,  true,  false, false, true,  true,  true,  false,
                                      false, false, true,  false, false, false, false, true};
    for (int row = 0; row < 27; ++row)
    {
        uint32_t words[kWords];
        WordsOf(AudioReverbPresets::Row(row), words);
        for (const int word : printedWords)
        {
            std::string text;
            // Ends the test at once when the text runs out, since there would be nothing left to
            // parse for this row or the following ones.
            ASSERT_TRUE(table >> text) << "row " << row;
            uint32_t expected;
            if (word == 30)
                expected = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
            else if (integerWord[word])
                expected = IntWord(std::stoi(text));
            else
                expected = FloatWord(std::stof(text));
            // Exact equality is possible because the decimal text and the literal in the table
            // round to the same float, 0.007 and 0.007f for instance.
            EXPECT_EQ(words[word], expected) << "row " << row << " word " << word << " (" << text << ")";
        }
        // The words every row shares.
        EXPECT_EQ(words[0], 0u) << "row " << row;
        // Row 0 expects -1 and row 26 expects 25, which is the environment number set by Record.
        EXPECT_EQ(words[1], IntWord(row == 0 ? -1 : row - 1)) << "row " << row;
        EXPECT_EQ(words[6], 0u) << "row " << row;
        EXPECT_EQ(words[9], FloatWord(1.0f)) << "row " << row;
        for (const int zero : {12, 13, 14, 17, 18, 19})
            EXPECT_EQ(words[zero], FloatWord(0.0f)) << "row " << row << " word " << zero;
        EXPECT_EQ(words[24], FloatWord(-5.0f)) << "row " << row;
        EXPECT_EQ(words[25], FloatWord(5000.0f)) << "row " << row;
        EXPECT_EQ(words[26], FloatWord(250.0f)) << "row " << row;
        EXPECT_EQ(words[27], FloatWord(0.0f)) << "row " << row;
    }
}

TEST(AudioReverbPresets, TheUserRowIsTheFirstRowAndStrayNumbersReachIt)
{
    uint32_t user[kWords];
    uint32_t off[kWords];
    WordsOf(AudioReverbPresets::Row(AudioReverbPresets::kUserPreset), user);
    WordsOf(AudioReverbPresets::Row(0), off);
    EXPECT_EQ(std::memcmp(user, off, sizeof(user)), 0);
    // Compares addresses, not contents: rows 0 and 27 hold equal words, so only the address shows
    // that a stray number lands on the user row.
    EXPECT_EQ(&AudioReverbPresets::Row(-1), &AudioReverbPresets::Row(27));
    EXPECT_EQ(&AudioReverbPresets::Row(28), &AudioReverbPresets::Row(27));
    EXPECT_TRUE(AudioReverbPresets::IsRoom(0));
    EXPECT_TRUE(AudioReverbPresets::IsRoom(26));
    EXPECT_FALSE(AudioReverbPresets::IsRoom(27));
    EXPECT_FALSE(AudioReverbPresets::IsRoom(-1)) << "a negative preset is user values, never before the table";
}
