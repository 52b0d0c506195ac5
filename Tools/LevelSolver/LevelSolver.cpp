/*
 * Finds arrow placements that win a level, and checks a level's stored solution against the grid
 * model. Level text and the piece table are read and parsed first, then a built model plays each
 * placement and its outcome steers the search. The search widens the number of stars it will
 * accept only through its caller, which starts at three and shares one budget of runs between the
 * passes. Checking a level replays its solution, then tries no arrows, then searches for a cheaper
 * three-star win. Other code here compares a model run with a replay's printed output and writes a
 * solution back into level text.
 */
#include "Tools/LevelSolver/LevelSolver.h"

#include "Tools/ContentBuilder/OutputCommit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
    // Indexed by direction number, so the order must stay that of the board's numbering: 0 is -z,
    // 1 is -x, 2 is +z, 3 is +x. The same words are written into level text as an arrow's dir.
    const char* const kDirectionNames[4] = {"-z", "-x", "+z", "+x"};

    /// Better by stars, then fewer arrows, then an earlier end.
    bool Better(const LevelModelOutcome& a, size_t arrowsA, const LevelModelOutcome& b, size_t arrowsB)
    {
        // Within one arrow count only the stars and the end step can differ, so there the earlier
        // end breaks ties.
        if (a.stars != b.stars)
            return a.stars > b.stars;
        if (arrowsA != arrowsB)
            return arrowsA < arrowsB;
        return a.endStep < b.endStep;
    }

    std::string FormatTime(double seconds)
    {
        char text[32];
        // %g drops trailing zeros, so 2.0 is written as 2 and 0.5 as 0.5.
        std::snprintf(text, sizeof(text), "%g", seconds);
        return text;
    }

    bool IsTopLevelKey(const std::string& line)
    {
        // Indented lines, comments and list items are ruled out by their first character; a colon
        // anywhere in what remains makes it a key.
        return !line.empty() && line[0] != ' ' && line[0] != '#' && line[0] != '-' &&
               line.find(':') != std::string::npos;
    }

    /// The text with the top-level key's entry (its line and the indented or list lines under it) replaced by
    /// `entry`, or `entry` added at the end.
    std::string ReplaceEntry(const std::string& text, const std::string& key, const std::string& entry)
    {
        // Splitting drops the newlines and the loop below adds one to each line, so a last line
        // without a newline gains one and an appended entry starts on its own line.
        std::vector<std::string> lines;
        size_t begin = 0;
        while (begin < text.size())
        {
            const size_t end = text.find('\n', begin);
            lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
            begin = end == std::string::npos ? text.size() : end + 1;
        }
        std::string out;
        bool replaced = false;
        for (size_t i = 0; i < lines.size(); i++)
        {
            // The match is at column 0 and includes the colon, so "score" does not match a key
            // such as "scores:". Only the first match is replaced.
            if (!replaced && lines[i].rfind(key + ":", 0) == 0)
            {
                out += entry;
                replaced = true;
                // Skips the old value: indented lines, list items and blank lines, including blank
                // lines between this entry and the next key. A comment at column 0 ends the entry
                // and is kept.
                while (i + 1 < lines.size() && !IsTopLevelKey(lines[i + 1]) &&
                       (lines[i + 1].empty() || lines[i + 1][0] == ' ' || lines[i + 1][0] == '-'))
                    i++;
                continue;
            }
            out += lines[i] + "\n";
        }
        if (!replaced)
            out += entry;
        return out;
    }

    std::string ReadText(const std::string& path, bool& read)
    {
        std::vector<uint8_t> bytes;
        // The flag is what tells a failed read from an empty file, as the text may be empty in
        // both cases.
        read = ReadWholeFile(path, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
} // namespace

std::string DescribeArrow(const LevelArrow& arrow)
{
    // The mask keeps the index inside the four names whatever the number holds.
    return "(" + std::to_string(arrow.cell.x) + ", " + std::to_string(arrow.cell.z) + ") " +
           kDirectionNames[arrow.direction & 3];
}

bool IsFreeAtStart(const LevelModel& model, const LevelCell& cell)
{
    return model.FreeAtStart(cell);
}

// Returns Found with the best placement, None when every candidate up to the arrow limit was
// tried, or BudgetExceeded. None is therefore a proof within the pruning rules below, while
// BudgetExceeded proves nothing either way.
LevelSearchResult SearchPlacements(const LevelModel& model, const LevelSearchOptions& options)
{
    LevelSearchResult result;
    // Breadth first, one arrow count at a time: every placement of k arrows is played before any of k + 1, so
    // the first count with a win of the stars asked for is the fewest. Placements are sets: each is played once.
    // A placement whose newest arrow turned nobody played the run of the one before it, and is not grown: any win
    // it leads to is won with that arrow left out. Without hostile walkers, an arrow into a fence turns nobody, and
    // one toward a hole throws every rescue walker it turns off the board, which costs three stars.
    struct Node
    {
        std::vector<LevelArrow> arrows;
        LevelCell newest;
    };
    // This pruning holds only when three stars are required; a search for one or two stars must
    // keep such arrows, since losing a walker may still leave enough.
    const bool intoHolesLose = options.leastStars == 3 && !model.HasHostileWalkers();
    // The root is the empty placement. Its newest cell is a filler that is never compared, because
    // the test on the newest arrow is skipped when there are no arrows.
    std::vector<Node> level = {{{}, {-1, -1}}};
    std::set<std::vector<LevelArrow>> seen = {{}};
    bool found = false;
    for (int32_t count = 0; count <= options.maximumArrows && !level.empty(); count++)
    {
        std::vector<Node> next;
        for (const Node& node : level)
        {
            const std::vector<LevelArrow>& arrows = node.arrows;
            // Tested before each run, so a budget of 0 plays nothing. A win found earlier stays in
            // the result, but the status is still BudgetExceeded and its outcome has not been
            // replayed in full.
            if (result.nodes >= options.nodeBudget)
            {
                result.status = LevelSearchStatus::BudgetExceeded;
                return result;
            }
            result.nodes++;
            LevelModelLimits limits;
            limits.leastStars = options.leastStars;
            const LevelModelOutcome outcome = model.Run(LevelModel::LayMoves(arrows), limits);
            if (outcome.end == LevelModelEnd::Won && outcome.stars >= options.leastStars &&
                (!found || Better(outcome, arrows.size(), result.outcome, result.arrows.size())))
            {
                found = true;
                result.arrows = arrows;
                result.outcome = outcome;
            }
            // After a three-star win the other placements of this count are still played, as one
            // may end earlier, but none is grown.
            if (found && result.outcome.stars == 3)
                continue;
            if (count == options.maximumArrows)
                continue;
            if (!arrows.empty() && std::find(outcome.arrowsUsed.begin(), outcome.arrowsUsed.end(), node.newest) ==
                                       outcome.arrowsUsed.end())
                continue;
            // Only cells where a walker came to decide in this run are tried, since an arrow
            // elsewhere would not be met. Growing from the run with the present arrows brings in
            // cells that those arrows lead to.
            for (const LevelCell& cell : outcome.reached)
            {
                if (!model.FreeAtStart(cell))
                    continue;
                bool taken = false;
                for (const LevelArrow& arrow : arrows)
                    taken = taken || arrow.cell == cell;
                if (taken)
                    continue;
                for (int32_t direction = 0; direction < 4; direction++)
                {
                    if (model.Walled(cell, direction))
                        continue;
                    // The neighbour the arrow points at: from (2, 0), direction 3 gives (3, 0) and
                    // direction 0 gives (2, -1).
                    const LevelCell ahead{cell.x + (direction == 3   ? 1
                                                    : direction == 1 ? -1
                                                                     : 0),
                                          cell.z + (direction == 2   ? 1
                                                    : direction == 0 ? -1
                                                                     : 0)};
                    if (intoHolesLose && !model.FloorAtStart(ahead))
                        continue;
                    std::vector<LevelArrow> more = arrows;
                    more.push_back({cell, direction});
                    // Sorting gives a set of arrows one form: laying A then B and laying B then A
                    // end up as the same vector, so the second is refused by the seen set. It also
                    // fixes the order in which the arrows are handed to LayMoves.
                    std::sort(more.begin(), more.end());
                    if (seen.insert(more).second)
                        next.push_back({std::move(more), cell});
                }
            }
        }
        // Fewer arrows beat more stars only when the stars are already three; otherwise search on for more.
        if (found && result.outcome.stars == 3)
            break;
        level = std::move(next);
    }
    result.status = found ? LevelSearchStatus::Found : LevelSearchStatus::None;
    if (found)
    {
        // The earliest of the search's runs may have been cut short by its limits: the winner's full run.
        result.outcome = model.Run(LevelModel::LayMoves(result.arrows), LevelModelLimits());
    }
    return result;
}

// Tries for three stars, then two, then one, and stops at the first pass that does not end in
// None. An exceeded budget also stops it, so a lower star count is never reported while a higher
// one is undecided.
LevelSearchResult SolveLevel(const LevelModel& model, const LevelSearchOptions& options)
{
    LevelSearchOptions search = options;
    LevelSearchResult best;
    for (int32_t stars = 3; stars >= 1; stars--)
    {
        search.leastStars = stars;
        const int64_t spent = best.nodes;
        // With a budget of 1000 and 400 runs spent on three stars, the two-star pass gets 600. The
        // spent runs are added back below, so the returned count covers all passes.
        search.nodeBudget = options.nodeBudget - spent;
        best = SearchPlacements(model, search);
        best.nodes += spent;
        if (best.status != LevelSearchStatus::None)
            break;
    }
    return best;
}

// Returns an empty string when model and replay agree, otherwise the differences joined by "; ".
std::string CompareWithReplay(const LevelModelOutcome& model, const std::string& probeOutput)
{
    std::string result;
    // The value -1 marks what has not been read yet; it makes the first matching line count and
    // later ones be ignored.
    int32_t frame = -1;
    int32_t saved = -1;
    int32_t total = -1;
    int32_t bonus = -1;
    int32_t bonusTotal = -1;
    size_t begin = 0;
    while (begin < probeOutput.size())
    {
        size_t end = probeOutput.find('\n', begin);
        if (end == std::string::npos)
            end = probeOutput.size();
        const std::string line = probeOutput.substr(begin, end - begin);
        begin = end + 1;
        char word[32] = {};
        int32_t f = 0;
        // The width of 31 leaves room for the terminator in the 32-character buffer. Both fields
        // must match for the line to count.
        if (std::sscanf(line.c_str(), "probe: result %31s frame %d", word, &f) == 2 && frame < 0)
        {
            result = word;
            frame = f;
        }
        int32_t s = 0, t = 0, b = 0, n = 0;
        if (std::sscanf(line.c_str(), "probe: saved %d/%d bonus %d/%d", &s, &t, &b, &n) == 4 && saved < 0)
        {
            saved = s;
            total = t;
            bonus = b;
            bonusTotal = n;
        }
    }
    if (frame < 0 || saved < 0)
        return "the replay printed no result";
    // These words must equal the ones the replay prints, as they are compared as text.
    const char* modelEnd = model.end == LevelModelEnd::Won      ? "complete"
                           : model.end == LevelModelEnd::Lost   ? "failed"
                           : model.end == LevelModelEnd::TimeUp ? "timeup"
                                                                : "none";
    std::string differences;
    const auto differ = [&](const std::string& what) { differences += (differences.empty() ? "" : "; ") + what; };
    if (result != modelEnd)
        differ("the replay's result is " + result + ", the model's " + modelEnd);
    if (saved != model.saved || total != model.walkerTotal)
        differ("the replay saved " + std::to_string(saved) + "/" + std::to_string(total) + ", the model " +
               std::to_string(model.saved) + "/" + std::to_string(model.walkerTotal));
    if (bonus != model.bonusCollected || bonusTotal != model.bonusTotal)
        differ("the replay collected bonus " + std::to_string(bonus) + "/" + std::to_string(bonusTotal) +
               ", the model " + std::to_string(model.bonusCollected) + "/" + std::to_string(model.bonusTotal));
    // One frame of difference is accepted: a replay at 150 agrees with a model at 151, but not at
    // 152.
    if (std::abs(frame - model.resultFrame) > 1)
        differ("the replay's result comes in frame " + std::to_string(frame) + ", the model's in frame " +
               std::to_string(model.resultFrame));
    return differences;
}

bool LoadLevel(const std::string& path, LevelSource& level, std::string& messages)
{
    bool read = false;
    const std::string text = ReadText(path, read);
    if (!read)
    {
        messages = path + ": error: cannot read the file";
        return false;
    }
    // Clears what the caller's object held before; the path is set after that, or the reset would
    // wipe it. If the file cannot be read, the object is left untouched.
    level = LevelSource();
    level.displayPath = path;
    BuildDiagnostics diagnostics;
    if (!ParseLevelSource(text, level, diagnostics))
    {
        messages = diagnostics.FormatAll();
        return false;
    }
    return true;
}

bool LoadPieceTable(const std::string& path, LevelPieceTable& table, std::string& messages)
{
    bool read = false;
    const std::string text = ReadText(path, read);
    if (!read)
    {
        messages = path + ": error: cannot read the piece table";
        return false;
    }
    table = LevelPieceTable();
    table.displayPath = path;
    BuildDiagnostics diagnostics;
    if (!ParseLevelPieceTable(text, table, diagnostics))
    {
        messages = diagnostics.FormatAll();
        return false;
    }
    return true;
}

// The result is passed, skipped, or neither, which means the check failed; the message is filled
// in each case. The cheap tests come first and the search last.
LevelCheckResult CheckLevel(const std::string& path, const LevelPieceTable& table, int64_t nodeBudget,
                            bool solutionOnly)
{
    LevelCheckResult check;
    LevelSource level;
    std::string messages;
    if (!LoadLevel(path, level, messages))
    {
        check.message = messages;
        return check;
    }
    if (level.stars == 0)
    {
        check.skipped = true;
        check.message = path + ": skipped: no stars to check";
        return check;
    }
    LevelModel model;
    std::string why;
    if (!model.Build(level, table, why))
    {
        check.skipped = true;
        check.message = path + ": not modelled: " + why;
        return check;
    }
    std::vector<LevelModelMove> moves;
    if (!LevelModel::SolutionMoves(level, moves, why))
    {
        check.skipped = true;
        check.message = path + ": not modelled: " + why;
        return check;
    }
    check.solution = model.Run(moves, LevelModelLimits());
    const LevelModelOutcome& outcome = check.solution;
    // Stars and score must match exactly, so a solution that does better than the stored numbers
    // fails too.
    if (outcome.end != LevelModelEnd::Won || outcome.stars != level.stars || outcome.score != level.score)
    {
        check.message = path + ": the stored solution gives " + DescribeOutcome(outcome) + ", not " +
                        std::to_string(level.stars) + " stars and score " + std::to_string(level.score);
        return check;
    }
    if (solutionOnly)
    {
        check.passed = true;
        check.message = path + ": " + DescribeOutcome(outcome);
        return check;
    }
    // No arrow at all must not win.
    const LevelModelOutcome bare = model.Run({}, LevelModelLimits());
    check.nodes++;
    // A win of any star count fails here, even if the level's solution earns more.
    if (bare.end == LevelModelEnd::Won)
    {
        check.message = path + ": won with no arrow at all (" + DescribeOutcome(bare) + ")";
        return check;
    }
    // Counts distinct cells, so laying twice on the same cell is one arrow, and moves that do not
    // lay are left out.
    std::set<LevelCell> laid;
    for (const LevelModelMove& move : moves)
    {
        if (move.lay)
            laid.insert(move.cell);
    }
    if (!laid.empty())
    {
        LevelSearchOptions options;
        // A solution of three cells is searched with at most two arrows, and one of a single cell
        // with the empty placement only. The guard above keeps the limit from becoming -1.
        options.maximumArrows = static_cast<int32_t>(laid.size()) - 1;
        options.nodeBudget = nodeBudget;
        options.leastStars = 3;
        const LevelSearchResult fewer = SearchPlacements(model, options);
        check.nodes += fewer.nodes;
        // Running out of budget fails the check, because a cheaper win has not been ruled out.
        if (fewer.status == LevelSearchStatus::BudgetExceeded)
        {
            check.message = path + ": the search for a three-star win with fewer than " + std::to_string(laid.size()) +
                            " arrows exceeded its node budget of " + std::to_string(nodeBudget) + " placements";
            return check;
        }
        if (fewer.status == LevelSearchStatus::Found)
        {
            std::string placement;
            for (const LevelArrow& arrow : fewer.arrows)
                placement += (placement.empty() ? "" : ", ") + DescribeArrow(arrow);
            check.message = path + ": three stars with " + std::to_string(fewer.arrows.size()) + " arrows (" +
                            placement + "), fewer than the solution's " + std::to_string(laid.size());
            return check;
        }
    }
    check.passed = true;
    check.message = path + ": " + DescribeOutcome(outcome);
    return check;
}

// Returns the text with the three entries replaced, or added at the end in the order solution,
// stars, score. Each entry carries its own final newline, as ReplaceEntry adds none to it.
std::string WithSolution(const std::string& text, const std::vector<LevelArrow>& arrows, int32_t stars, int64_t score)
{
    std::string solution = arrows.empty() ? "solution: []\n" : "solution:\n";
    for (size_t i = 0; i < arrows.size(); i++)
    {
        const LevelArrow& arrow = arrows[i];
        // The time comes from the arrow's place in the list, so the order of the arrows matters.
        // An arrow on (1, 0) with direction 3 is written with lay: [1, 0] and dir: +x.
        solution += "  - {t: " + FormatTime(LevelModel::LayTime(i)) + ", lay: [" + std::to_string(arrow.cell.x) + ", " +
                    std::to_string(arrow.cell.z) + "], dir: " + kDirectionNames[arrow.direction & 3] + "}\n";
    }
    std::string out = ReplaceEntry(text, "solution", solution);
    out = ReplaceEntry(out, "stars", "stars: " + std::to_string(stars) + "\n");
    out = ReplaceEntry(out, "score", "score: " + std::to_string(score) + "\n");
    return out;
}
