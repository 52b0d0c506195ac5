/*
 * Reads the YAML text of one level into a LevelSource and reports faults with their line and
 * column, counted from 1. ParseLevelSource runs a LevelReader, whose Read loads the text, hands
 * each top-level key to its own reader and then checks the rules that span several keys. Most
 * readers report a fault and let the rest go on, so one run shows many faults. Success is
 * therefore judged by whether the error count grew, and a refused level may be left partly filled.
 * LevelNumberOfName stands apart: it takes the number from the end of a level's name.
 */
#include "Tools/ContentBuilder/LevelSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    /// Far more flying creatures than a board holds; the replay expects one probe line per dive.
    constexpr int32_t kMostDives = 64;

    LevelMark MarkOf(const YAML::Node& node)
    {
        const YAML::Mark mark = node.Mark();
        if (mark.is_null())
            return {};
        return {mark.line + 1, mark.column + 1};
    }

    // Serves a single Read call and holds references only, so the text, level and diagnostics must
    // outlive it. The raw text is kept beside the parsed tree because ReadGrid needs the
    // indentation that parsing drops.
    class LevelReader
    {
    public:
        LevelReader(const std::string& text, LevelSource& level, BuildDiagnostics& diagnostics)
            : m_Text(text), m_Level(level), m_Diagnostics(diagnostics)
        {
        }

        void Read()
        {
            YAML::Node root;
            try
            {
                // yaml-cpp reports bad syntax by throwing. Nothing has been read into the level at
                // that point, so the one error ends the work.
                root = YAML::Load(m_Text);
            }
            catch (const YAML::Exception& exception)
            {
                Error({exception.mark.line + 1, exception.mark.column + 1}, std::string(),
                      "unreadable YAML: " + exception.msg);
                return;
            }
            // Empty text lands here too: it loads as a null node, which is not a map.
            if (!root.IsMap())
            {
                Error(MarkOf(root), std::string(), "a level is a map with 'grid:' and 'pieces:'");
                return;
            }
            bool hasGrid = false;
            for (const auto& entry : root)
            {
                // A key that is a list or a map becomes an empty name, which matches none of the
                // branches and is reported as unknown.
                const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
                const YAML::Node& value = entry.second;
                if (key == "grid")
                {
                    // Set before the grid is read, so a faulty grid gets its own error without a
                    // second one claiming that the grid is absent.
                    hasGrid = true;
                    ReadGrid(value);
                }
                else if (key == "pieces")
                    ReadPieces(value);
                else if (key == "clock")
                    ReadFields(value, "clock", m_Level.clock);
                else if (key == "board")
                    ReadFields(value, "board", m_Level.board);
                else if (key == "groups")
                    ReadGroups(value);
                else if (key == "seed")
                    m_Level.hasSeed = ReadWhole(value, "seed", m_Level.seed);
                else if (key == "solution")
                    ReadSolution(value);
                else if (key == "stars")
                    ReadStars(value);
                else if (key == "score")
                    ReadWhole(value, "score", m_Level.score);
                else if (key == "dives")
                    ReadDives(value);
                else if (key == "exit")
                    ReadExit(value);
                else if (key == "model")
                    ReadModel(value);
                else
                    Error(MarkOf(entry.first), key, "unknown key of a level");
            }
            if (!hasGrid)
                Error({1, 1}, "grid", "a level needs a grid");
            // These checks wait until the loop is done because the keys may come in any order;
            // inside the loop, 'exit' written above 'stars' would slip through.
            if (!m_Level.exitScene.empty() && m_Level.stars != 0)
                Error(m_Level.exitMark, "exit", "a level that leads out to another scene ends without stars");
            // Only the replay of a level with stars looks for dives.
            if (m_Level.dives > 0 && m_Level.stars == 0)
                Error(m_Level.divesMark, "dives", "dives are checked only in a level that ends with its stars");
        }

    private:
        void Error(const LevelMark& mark, const std::string& context, const std::string& message)
        {
            m_Diagnostics.ErrorAt(m_Level.displayPath, mark.line, mark.column, context, message);
        }

        // [SECTION] The grid

        void ReadGrid(const YAML::Node& node)
        {
            // For a literal block the node's position is that of the '|' itself, which the test on
            // the raw text below relies on.
            const LevelMark mark = MarkOf(node);
            // Lines and columns of the grid map onto the file's only through a literal block, which keeps every
            // character where it was written.
            const size_t offset = node.Mark().is_null() ? std::string::npos : static_cast<size_t>(node.Mark().pos);
            // Quoted, plain and folded text is refused here. A node without a position has the
            // offset npos, which the size test catches before the text is indexed.
            if (!node.IsScalar() || offset >= m_Text.size() || m_Text[offset] != '|')
            {
                Error(mark, "grid", "write the grid as a literal block ('grid: |' with the lines below it)");
                return;
            }
            // The block is split at its line ends and spaces are kept, since a space means an open
            // edge or an empty cell. A final newline adds no empty line: "+-+\n| |\n+-+\n" gives
            // three lines.
            std::vector<std::string> lines;
            const std::string& text = node.Scalar();
            size_t start = 0;
            while (start < text.size())
            {
                size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                lines.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            // The block's first line follows the indicator's; its indentation is what the block dropped.
            const int32_t firstLine = mark.line + 1;
            int32_t indentation = 0;
            // The indentation is the raw length of the block's first line minus its parsed length:
            // '  +-+-+' has 7 characters in the file and 5 after parsing, so 2 were dropped. It
            // only shifts the columns of marks, never the grid itself.
            size_t lineStart = m_Text.find('\n', offset);
            if (lineStart != std::string::npos && !lines.empty())
            {
                lineStart++;
                // When the text ends without a newline, find gives npos and the minimum falls back
                // to the end of the text.
                const size_t lineEnd = std::min(m_Text.find('\n', lineStart), m_Text.size());
                indentation = static_cast<int32_t>(lineEnd - lineStart) - static_cast<int32_t>(lines[0].size());
                if (indentation < 0)
                    indentation = 0;
            }
            auto at = [&](size_t line, size_t column) -> LevelMark {
                return {firstLine + static_cast<int32_t>(line), indentation + static_cast<int32_t>(column) + 1};
            };

            // Wall lines and cell lines alternate and a wall line stands at both ends, so n rows
            // take 2n + 1 lines. This check also guarantees that lines[0] exists for the width
            // below.
            if (lines.size() < 3 || lines.size() % 2 == 0)
            {
                Error(mark, "grid",
                      "a grid has an odd number of lines, 3 or more: a wall line above and below every cell line");
                return;
            }
            const size_t width = lines[0].size();
            if (width < 3 || width % 2 == 0)
            {
                Error(at(0, 0), "grid",
                      "a grid line has an odd number of characters, 3 or more: a wall column left and right of every "
                      "cell column");
                return;
            }
            // Each ragged line is reported before giving up. The mark points at the first surplus
            // character of a long line, or just past the end of a short one.
            bool ragged = false;
            for (size_t i = 1; i < lines.size(); i++)
            {
                if (lines[i].size() != width)
                {
                    Error(at(i, std::min(lines[i].size(), width)), "grid",
                          "ragged line: " + std::to_string(lines[i].size()) + " characters where the first line has " +
                              std::to_string(width));
                    ragged = true;
                }
            }
            // The loop below indexes every line up to the width of the first, so a shorter line
            // would be read past its end.
            if (ragged)
                return;

            // Halving the odd counts drops the extra wall line and column: 7 lines of 9 characters
            // make 3 rows of 4 columns. The rows must be set before the characters are read,
            // because ReadGridCharacter works out z from them.
            LevelGrid& grid = m_Level.grid;
            grid.rows = static_cast<int32_t>(lines.size() / 2);
            grid.columns = static_cast<int32_t>(width / 2);
            for (size_t i = 0; i < lines.size(); i++)
            {
                for (size_t j = 0; j < width; j++)
                    ReadGridCharacter(lines[i][j], i, j, at(i, j));
            }
        }

        void ReadGridCharacter(char c, size_t line, size_t column, const LevelMark& mark)
        {
            LevelGrid& grid = m_Level.grid;
            const bool cellLine = line % 2 == 1;
            const bool cellColumn = column % 2 == 1;
            // For a cell column this is the cell itself, for a wall column the cell to its right:
            // columns 2 and 3 both give x = 1. The last wall column gives x equal to the number of
            // columns, one past the last cell.
            const int32_t x = static_cast<int32_t>(column / 2);
            // Every character of the grid comes here: the quoted character is made only for an error.
            const char* const where = "grid";
            auto shown = [c] { return std::string("'") + c + "'"; };
            if (cellLine && cellColumn)
            {
                // A space is an empty cell and adds nothing. Characters are compared as unsigned
                // because a plain char may be negative for bytes from 0x80 up. Whether a glyph
                // belongs to a piece type is not checked here.
                if (c == '|' || c == '-' || c == '+')
                    Error(mark, where, "wall character " + shown() + " at a cell position");
                else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                    Error(mark, where, "a cell glyph is a printable character");
                else if (c != ' ')
                    grid.glyphs.push_back({{x, grid.rows - 1 - static_cast<int32_t>(line / 2)}, c, mark});
                return;
            }
            if (cellLine)
            {
                // Between two cells side by side: a wall on the -X edge of the right-hand cell.
                if (c == '|')
                    grid.fences.push_back({{x, grid.rows - 1 - static_cast<int32_t>(line / 2)}, 90, mark});
                else if (c != ' ')
                    Error(mark, where, shown() + " between cells: only '|' or ' ' stands between cells side by side");
                return;
            }
            if (cellColumn)
            {
                // Between a cell and the one below it: a wall on the -Z edge of the upper cell.
                if (c == '-')
                    grid.fences.push_back({{x, grid.rows - static_cast<int32_t>(line / 2)}, 0, mark});
                else if (c != ' ')
                    Error(mark, where, shown() + " between cells: only '-' or ' ' stands between a cell and the next");
                return;
            }
            // Corners are only checked and leave nothing in the grid; the fences come from the
            // edges alone.
            if (c != '+' && c != ' ')
                Error(mark, where, shown() + " at a corner: only '+' or ' ' stands where walls meet");
        }

        // [SECTION] Pieces and the rest

        bool ReadWhole(const YAML::Node& node, const std::string& context, int64_t& value)
        {
            // The value is written only on success, so a refused number leaves the caller's
            // default in place.
            if (node.IsScalar())
            {
                const std::string& text = node.Scalar();
                char* end = nullptr;
                // strtoll reports overflow only through errno, and only a cleared errno tells this
                // call's overflow from an older one.
                errno = 0;
                const long long parsed = std::strtoll(text.c_str(), &end, 10);
                // The whole text must be used up, which refuses '12x' and '1.5'. Empty text is
                // tested apart, because there the end pointer equals the start and the comparison
                // alone would accept it.
                if (!text.empty() && end == text.c_str() + text.size() && errno == 0)
                {
                    value = parsed;
                    return true;
                }
            }
            Error(MarkOf(node), context, "expected a whole number");
            return false;
        }

        // Goes through 64 bits so that a number too large for 32 is refused rather than cut down:
        // 3000000000 is read whole and then reported as out of range.
        bool ReadInt(const YAML::Node& node, const std::string& context, int32_t& value)
        {
            int64_t whole = 0;
            if (!ReadWhole(node, context, whole))
                return false;
            if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
            {
                Error(MarkOf(node), context, "the number is out of range");
                return false;
            }
            value = static_cast<int32_t>(whole);
            return true;
        }

        // Checks the form only: a cell outside the grid passes, as does a negative one. On failure
        // one of the two coordinates may already have been written.
        bool ReadCell(const YAML::Node& node, const std::string& context, LevelCell& cell)
        {
            if (!node.IsSequence() || node.size() != 2)
            {
                Error(MarkOf(node), context, "a cell is [x, z]");
                return false;
            }
            // Both coordinates are read before the results are joined; a direct && would skip the
            // second and hide its error.
            const bool x = ReadInt(node[0], context, cell.x);
            const bool z = ReadInt(node[1], context, cell.z);
            return x && z;
        }

        // A key with nothing after it is a null node, not a scalar, so it is refused in the same
        // way as an empty string.
        bool ReadText(const YAML::Node& node, const std::string& context, std::string& text)
        {
            if (!node.IsScalar() || node.Scalar().empty())
            {
                Error(MarkOf(node), context, "expected a name");
                return false;
            }
            text = node.Scalar();
            return true;
        }

        // Values are stored as nodes without looking inside them; each field carries the mark of
        // its key, so later checks can still point into the file. A key left without a value, such
        // as a bare 'clock:', is refused because null is not a map.
        void ReadFields(const YAML::Node& node, const std::string& context, std::vector<LevelField>& fields)
        {
            if (!node.IsMap())
            {
                Error(MarkOf(node), context, "expected a map of fields by name");
                return;
            }
            for (const auto& entry : node)
            {
                if (!entry.first.IsScalar())
                {
                    Error(MarkOf(entry.first), context, "a field is named by text");
                    continue;
                }
                fields.push_back({entry.first.Scalar(), entry.second, MarkOf(entry.first)});
            }
        }

        void ReadGroups(const YAML::Node& node)
        {
            if (!node.IsMap())
            {
                Error(MarkOf(node), "groups", "expected a map of groups by name");
                return;
            }
            for (const auto& entry : node)
            {
                const std::string name = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
                if (name.empty())
                {
                    Error(MarkOf(entry.first), "groups", "a group is named by text");
                    continue;
                }
                // The reference stays valid while the fields are read, since ReadFields adds to
                // this group's own list and not to the list of groups.
                LevelGroup& group = m_Level.groups.emplace_back();
                group.name = name;
                group.mark = MarkOf(entry.first);
                // A group may be a bare name: null means no fields here, whereas ReadFields would
                // refuse it.
                if (!entry.second.IsNull())
                    ReadFields(entry.second, "groups, " + name, group.fields);
            }
        }

        void ReadPieces(const YAML::Node& node)
        {
            if (!node.IsSequence())
            {
                Error(MarkOf(node), "pieces", "expected a list of pieces");
                return;
            }
            // A refused piece is left out and the next ones are still read. The index in the
            // context counts from 0 and is the place in the YAML list, not in the level's pieces.
            for (size_t i = 0; i < node.size(); i++)
                ReadPiece(node[i], "pieces[" + std::to_string(i) + "]");
        }

        // The piece is built in a local and joins the level only if nothing in it was wrong.
        // 'type' may be missing beside a 'cell'; the entry then adds its fields to the piece of
        // that cell. Keys not known here are kept as fields for the piece type to judge.
        void ReadPiece(const YAML::Node& node, const std::string& context)
        {
            if (!node.IsMap())
            {
                Error(MarkOf(node), context, "a piece is a map");
                return;
            }
            LevelPiece piece;
            piece.mark = MarkOf(node);
            bool good = true;
            for (const auto& entry : node)
            {
                if (!entry.first.IsScalar())
                {
                    Error(MarkOf(entry.first), context, "a key is text");
                    good = false;
                    continue;
                }
                const std::string key = entry.first.Scalar();
                const YAML::Node& value = entry.second;
                const std::string keyContext = context + ", " + key;
                if (key == "type")
                {
                    // The reader stands before '&& good' on purpose: the other way round, one
                    // fault would stop the later keys from being read and their errors from
                    // showing.
                    good = ReadText(value, keyContext, piece.type) && good;
                    piece.typeMark = MarkOf(value);
                }
                else if (key == "cell")
                {
                    // A malformed cell leaves onCell false but also clears 'good', which keeps the
                    // check for a missing place below from adding a misleading second error.
                    piece.onCell = ReadCell(value, keyContext, piece.cell);
                    piece.cellMark = MarkOf(value);
                    good = piece.onCell && good;
                }
                else if (key == "at")
                    good = ReadPosition(value, keyContext, piece) && good;
                else if (key == "yaw")
                    good = ReadYaw(value, keyContext, piece.yaw) && good;
                else if (key == "id")
                    good = ReadText(value, keyContext, piece.id) && good;
                else if (key == "group")
                    good = ReadText(value, keyContext, piece.group) && good;
                else
                    piece.fields.push_back({key, value, MarkOf(entry.first)});
            }
            if (piece.onCell && piece.offGrid)
            {
                Error(piece.mark, context, "a piece stands on a 'cell' or 'at' a position, not both");
                good = false;
            }
            // Asked only while nothing else is wrong, since a 'cell' or 'at' that was written
            // badly looks the same here as one that was left out.
            if (!piece.onCell && !piece.offGrid && good)
            {
                Error(piece.mark, context, "a piece needs its 'cell' (or 'at' for an off-grid actor)");
                good = false;
            }
            // Fields can be added only to a piece found through its cell, and a free position has
            // none to look up.
            if (piece.type.empty() && piece.offGrid)
            {
                Error(piece.mark, context, "an entry without 'type' adds fields to the piece of a cell");
                good = false;
            }
            if (good)
                m_Level.pieces.push_back(std::move(piece));
        }

        // Marks the piece as off the grid only after all three numbers are read, so a bad position
        // does not count as a place. It shares cellMark with 'cell', so later errors about the
        // place point at whichever was written.
        bool ReadPosition(const YAML::Node& node, const std::string& context, LevelPiece& piece)
        {
            piece.cellMark = MarkOf(node);
            if (!node.IsSequence() || node.size() != 3)
            {
                Error(MarkOf(node), context, "a position is [x, y, z]");
                return false;
            }
            for (size_t i = 0; i < 3; i++)
            {
                const YAML::Node& item = node[i];
                char* end = nullptr;
                const std::string text = item.IsScalar() ? item.Scalar() : std::string();
                const double value = std::strtod(text.c_str(), &end);
                // strtod also accepts 'inf' and 'nan', hence the test for a finite value. The
                // limit of a million applies in both directions.
                if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
                    std::fabs(value) > 1e6)
                {
                    Error(MarkOf(item), context, "expected a number");
                    return false;
                }
                piece.at[i] = value;
            }
            piece.offGrid = true;
            return true;
        }

        bool ReadYaw(const YAML::Node& node, const std::string& context, int32_t& yaw)
        {
            int32_t value = 0;
            if (!ReadInt(node, context, value))
                return false;
            if (value % 90 != 0)
            {
                Error(MarkOf(node), context, "a yaw is a multiple of 90");
                return false;
            }
            // The remainder of a negative number is negative in C++, so 360 is added before the
            // second remainder: -90 becomes 270, 450 becomes 90 and -360 becomes 0.
            yaw = ((value % 360) + 360) % 360;
            return true;
        }

        // Accepts two kinds of entry, even mixed: bare cells [x, z] and timed moves. The solution,
        // solutionMarks and solutionEntries lists grow together and share one index; code that
        // adds to one must add to all three. Timed moves go to solutionSteps as well, including
        // those without a cell.
        void ReadSolution(const YAML::Node& node)
        {
            if (!node.IsSequence())
            {
                Error(MarkOf(node), "solution", "expected a list of moves or cells");
                return;
            }
            double lastTime = 0;
            for (size_t i = 0; i < node.size(); i++)
            {
                const std::string context = "solution[" + std::to_string(i) + "]";
                if (!node[i].IsMap())
                {
                    LevelCell cell;
                    if (ReadCell(node[i], context, cell))
                    {
                        m_Level.solution.push_back(cell);
                        m_Level.solutionMarks.push_back(MarkOf(node[i]));
                        // Keeps the entry's place in the YAML list, which differs from its place
                        // in the solution once a move has no cell: for lay, key, tap the entries
                        // are 0 and 2.
                        m_Level.solutionEntries.push_back(i);
                        m_Level.solutionHasBareCells = true;
                    }
                    continue;
                }
                LevelSolutionStep step;
                if (!ReadStep(node[i], context, step))
                    continue;
                // Equal times are allowed. A refused move does not advance lastTime, so the next
                // is compared with the last accepted one: after 2, both 1 and 1.5 are refused. The
                // first move always passes, as ReadTime admits nothing below 0.
                if (step.time < lastTime)
                {
                    Error(step.mark, context, "the moves of a solution go in time order");
                    continue;
                }
                lastTime = step.time;
                // Only lays and taps have a cell; a key or close would put a meaningless one into
                // the solution.
                if (step.kind == LevelSolutionStep::Kind::Lay || step.kind == LevelSolutionStep::Kind::Tap)
                {
                    m_Level.solution.push_back(step.cell);
                    m_Level.solutionMarks.push_back(step.mark);
                    m_Level.solutionEntries.push_back(i);
                }
                m_Level.solutionSteps.push_back(step);
            }
        }

        /// One move: its time `t` and exactly one of `lay` (with `dir`), `tap`, `key` and `close`.
        bool ReadStep(const YAML::Node& node, const std::string& context, LevelSolutionStep& step)
        {
            // The mark is set first because the errors about the move as a whole use it. On
            // failure the step may be half filled, and ReadSolution drops it.
            step.mark = MarkOf(node);
            bool good = true;
            bool hasTime = false;
            // Counts the kinds seen, as each one overwrites step.kind: with both 'lay' and 'tap'
            // the last would win silently if the count were not checked.
            int kinds = 0;
            // A copy: the map's entries are made as it is walked and do not outlive the loop.
            YAML::Node direction;
            bool hasDirection = false;
            for (const auto& entry : node)
            {
                const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
                const YAML::Node& value = entry.second;
                const std::string field = context + "." + key;
                if (key == "t")
                {
                    hasTime = true;
                    good = ReadTime(value, field, step.time) && good;
                }
                else if (key == "lay" || key == "tap")
                {
                    ++kinds;
                    step.kind = key == "lay" ? LevelSolutionStep::Kind::Lay : LevelSolutionStep::Kind::Tap;
                    good = ReadCell(value, field, step.cell) && good;
                }
                else if (key == "key")
                {
                    ++kinds;
                    step.kind = LevelSolutionStep::Kind::Key;
                    // The range is tested only for a number that was read, so bad text gives one
                    // error and not two.
                    if (!ReadInt(value, field, step.keyCode))
                        good = false;
                    else if (step.keyCode < 1 || step.keyCode > 529)
                    {
                        Error(MarkOf(value), field, "a key code runs from 1 to 529");
                        good = false;
                    }
                }
                else if (key == "close")
                {
                    ++kinds;
                    step.kind = LevelSolutionStep::Kind::Close;
                    // The text itself is compared, so 'True', 'yes' and 'false' are all refused; a
                    // move that does not close is written by leaving the key out.
                    if (!value.IsScalar() || value.Scalar() != "true")
                    {
                        Error(MarkOf(value), field, "write 'close: true'");
                        good = false;
                    }
                }
                else if (key == "dir")
                {
                    // Only remembered here, because 'dir' may be written before 'lay' and the kind
                    // of the move is known only after the loop.
                    direction = entry.second;
                    hasDirection = true;
                }
                else
                {
                    Error(MarkOf(entry.first), context,
                          "unknown field '" + key + "' of a move: expected t, lay, dir, tap, key or close");
                    good = false;
                }
            }
            if (!hasTime)
            {
                Error(step.mark, context, "a move needs its time 't' in seconds");
                good = false;
            }
            // Returns at once, unlike the missing time above: the checks on the direction make
            // sense only when the kind is certain.
            if (kinds != 1)
            {
                Error(step.mark, context, "a move is one of lay, tap, key and close");
                return false;
            }
            if (step.kind == LevelSolutionStep::Kind::Lay)
            {
                if (!hasDirection)
                {
                    Error(step.mark, context, "a lay needs its 'dir': +x, -x, +z or -z");
                    return false;
                }
                // The direction is read before 'good' is consulted, so its error shows even when
                // the time or cell was wrong.
                return ReadDirection(direction, context + ".dir", step.direction) && good;
            }
            if (hasDirection)
            {
                Error(MarkOf(direction), context + ".dir", "only a lay has a direction");
                return false;
            }
            return good;
        }

        // Takes fractions of a second, such as 1.25, and writes the time only on success. Text
        // with anything after the number, as in '3s', is refused.
        bool ReadTime(const YAML::Node& node, const std::string& context, double& time)
        {
            char* end = nullptr;
            const std::string text = node.IsScalar() ? node.Scalar() : std::string();
            const double value = std::strtod(text.c_str(), &end);
            // A day of play is far more than any level lasts, and keeps every frame number in range.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0 ||
                value > 86400)
            {
                Error(MarkOf(node), context, "a time is a number of seconds from 0 to 86400");
                return false;
            }
            time = value;
            return true;
        }

        // Gives a step of one cell along one axis. As the grid is drawn with the highest z on top,
        // +z points to its upper lines and -z to its lower ones.
        bool ReadDirection(const YAML::Node& node, const std::string& context, LevelCell& direction)
        {
            const std::string text = node.IsScalar() ? node.Scalar() : std::string();
            if (text == "+x")
                direction = {1, 0};
            else if (text == "-x")
                direction = {-1, 0};
            else if (text == "+z")
                direction = {0, 1};
            else if (text == "-z")
                direction = {0, -1};
            else
            {
                Error(MarkOf(node), context, "a direction is +x, -x, +z or -z");
                return false;
            }
            return true;
        }

        void ReadExit(const YAML::Node& node)
        {
            // Stored before the name is checked, because Read uses it later when the exit clashes
            // with the stars.
            m_Level.exitMark = MarkOf(node);
            const std::string name = node.IsScalar() ? node.Scalar() : std::string();
            // Up to 64 letters, digits, '-' and '_', so neither a path nor a file extension gets
            // through. The cast matters: isalnum is undefined for negative values, which a plain
            // char can hold.
            const bool plain =
                !name.empty() && name.size() <= 64 &&
                std::all_of(name.begin(), name.end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
            if (!plain)
            {
                Error(MarkOf(node), "exit", "the exit is the name of the scene the level leads out to");
                return;
            }
            m_Level.exitScene = name;
        }

        void ReadModel(const YAML::Node& node)
        {
            m_Level.modelMark = MarkOf(node);
            const std::string name = node.IsScalar() ? node.Scalar() : std::string();
            // Stricter than the exit: at most 32 characters, letters and digits only. The name is
            // not compared with any list of models here.
            const bool plain = !name.empty() && name.size() <= 32 &&
                               std::all_of(name.begin(), name.end(),
                                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
            if (!plain)
            {
                Error(MarkOf(node), "model", "the model is a plain name, as in 'model: none'");
                return;
            }
            m_Level.model = name;
        }

        void ReadStars(const YAML::Node& node)
        {
            m_Level.starsMark = MarkOf(node);
            int32_t stars = 0;
            if (!ReadInt(node, "stars", stars))
                return;
            // Writing 0 is refused, although Read takes 0 to mean a level without stars; such a
            // level leaves the key out.
            if (stars < 1 || stars > 3)
            {
                Error(MarkOf(node), "stars", "stars run from 1 to 3, not " + std::to_string(stars));
                return;
            }
            m_Level.stars = stars;
        }

        void ReadDives(const YAML::Node& node)
        {
            m_Level.divesMark = MarkOf(node);
            int32_t dives = 0;
            if (!ReadInt(node, "dives", dives))
                return;
            // Unlike the stars, 0 may be written, and Read then asks for no stars beside it.
            if (dives < 0 || dives > kMostDives)
            {
                Error(MarkOf(node), "dives",
                      "dives run from 0 to " + std::to_string(kMostDives) + ", not " + std::to_string(dives));
                return;
            }
            m_Level.dives = dives;
        }

        // Must be the very text that was loaded, since ReadGrid uses node positions as offsets
        // into it.
        const std::string& m_Text;
        LevelSource& m_Level;
        BuildDiagnostics& m_Diagnostics;
    };
} // namespace

bool ParseLevelSource(const std::string& text, LevelSource& level, BuildDiagnostics& diagnostics)
{
    // Compares counts instead of asking whether there are errors at all, so diagnostics already
    // holding errors of other sources do not make a good level fail.
    const size_t errorsBefore = diagnostics.ErrorCount();
    LevelReader(text, level, diagnostics).Read();
    return diagnostics.ErrorCount() == errorsBefore;
}

// Takes the digits at the end of the name, after dropping folders and the last extension:
// 'Levels/Board-12.yaml' gives 12 and 'Board-007' gives 7. The text before the digits is not
// checked.
int64_t LevelNumberOfName(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos)
        stem.resize(dot);
    // Walks back from the end to the first of the trailing digits, so digits earlier in the name,
    // as in 'Set2-Board-5', play no part.
    size_t first = stem.size();
    while (first > 0 && stem[first - 1] >= '0' && stem[first - 1] <= '9')
        first--;
    // No trailing digits, or more than nine, gives -1. The limit keeps stoll from throwing on a
    // number too large for it; the highest result is 999999999.
    if (first == stem.size() || stem.size() - first > 9)
        return -1;
    return std::stoll(stem.substr(first));
}
