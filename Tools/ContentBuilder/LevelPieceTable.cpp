/*
 * Turns YAML text into a table of level piece types and answers lookups on that table. A reader
 * walks the root map and adds each piece type as it is completed, using the table's own lookups to
 * catch repeated names, repeated glyphs and a second wall. Checks that need the whole table, such
 * as child lists naming other types, run after the walk. Problems go to the shared diagnostics and
 * reading carries on, so one run can report many; success means that the error count did not rise.
 */
#include "Tools/ContentBuilder/LevelPieceTable.h"

#include <cstdlib>

namespace
{
    LevelMark MarkOf(const YAML::Node& node)
    {
        const YAML::Mark mark = node.Mark();
        return mark.is_null() ? LevelMark{} : LevelMark{mark.line + 1, mark.column + 1};
    }

    // Fills one table during a single Read call. It holds the table and the diagnostics by
    // reference, so both must outlive it, and it writes straight into the table, which keeps
    // whatever was read before an error.
    class TableReader
    {
    public:
        TableReader(LevelPieceTable& table, BuildDiagnostics& diagnostics) : m_Table(table), m_Diagnostics(diagnostics)
        {
        }

        // Reads every key first and cross-checks the types afterwards, so a piece type may name
        // another that is listed further down.
        void Read(const YAML::Node& root)
        {
            // Empty text loads as a null node, which is not a map, so it ends here with this
            // error.
            if (!root.IsMap())
                return Error(MarkOf(root), std::string(), "the piece table is a map with 'pieces:'");
            for (const auto& entry : root)
            {
                // A key that is not a scalar becomes an empty string, matches none of the names
                // below and is reported as unknown.
                const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
                if (key == "boardTag")
                    Text(entry.second, key, m_Table.boardTag);
                else if (key == "levelPrefix")
                    Text(entry.second, key, m_Table.levelPrefix);
                else if (key == "frame")
                    Text(entry.second, key, m_Table.frame);
                else if (key == "introScript")
                    Text(entry.second, key, m_Table.introScript);
                else if (key == "introReferences" && entry.second.IsMap())
                    References(entry.second, key, m_Table.introReferences);
                else if (key == "pieces" && entry.second.IsMap())
                {
                    // Order matters here: when two entries clash over a name, a glyph or the wall,
                    // the earlier one counts as the holder and the later one is reported.
                    for (const auto& piece : entry.second)
                        ReadType(piece.first, piece.second);
                }
                else if (key == "pieces")
                    Error(MarkOf(entry.second), key, "expected a map of piece types by name");
                else
                    Error(MarkOf(entry.first), key, "unknown key of the piece table");
            }
            // A missing key has no node to point at, so the error is placed at the start of the
            // text.
            if (m_Table.frame.empty())
                Error({1, 1}, "frame", "the piece table names the level frame prefab");
            for (const LevelPieceType& type : m_Table.types)
            {
                // Maps a list name to the piece type of its members. With "rungs: Step" under the
                // children of Ladder, list is "rungs" and member is "Step", and Step must be a
                // type in the table.
                for (const auto& [list, member] : type.children)
                {
                    // The mark was stored under "Ladder.rungs" while Ladder was read, because the
                    // YAML nodes are no longer at hand in this loop.
                    if (m_Table.Find(member) == nullptr)
                        Error(m_ChildMarks[type.name + "." + list], "pieces, " + type.name + ", children, " + list,
                              "child list '" + list + "' names piece type '" + member + "', which the table lacks");
                }
                // Gathers the list names used by the three maps that describe child lists; each
                // must also be a key of children. A name that is wrong in two of the maps is
                // reported twice.
                std::vector<std::string> named;
                for (const auto& entry : type.childReferences)
                    named.push_back(entry.first);
                for (const auto& entry : type.minChildren)
                    named.push_back(entry.first);
                for (const auto& entry : type.childFields)
                    named.push_back(entry.first);
                for (const std::string& list : named)
                {
                    if (type.children.count(list) == 0)
                        Error({}, "pieces, " + type.name, "'" + list + "' is no child list of " + type.name);
                }
            }
        }

    private:
        // Adds the table's display path to each message. It returns void, which lets callers
        // report and leave with one "return Error(...)".
        void Error(const LevelMark& mark, const std::string& context, const std::string& message)
        {
            m_Diagnostics.ErrorAt(m_Table.displayPath, mark.line, mark.column, context, message);
        }

        // Accepts only a non-empty scalar. On failure it reports the error itself and leaves the
        // target unchanged, so callers need no message of their own.
        bool Text(const YAML::Node& node, const std::string& context, std::string& text)
        {
            if (!node.IsScalar() || node.Scalar().empty())
            {
                Error(MarkOf(node), context, "expected text");
                return false;
            }
            text = node.Scalar();
            return true;
        }

        // Copies a map of text to text. A pair with a bad name or value is reported and skipped
        // while the rest are kept; since the name is tested first, a bad name hides a bad value in
        // the same pair.
        void References(const YAML::Node& node, const std::string& where, std::map<std::string, std::string>& into)
        {
            for (const auto& reference : node)
            {
                std::string name;
                std::string className;
                if (Text(reference.first, where, name) && Text(reference.second, where, className))
                    into[name] = className;
            }
        }

        // Builds one piece type in a local and appends it at the end. A bad name, a node that is
        // not a map or a repeated name drops the entry; an error in a single field does not.
        void ReadType(const YAML::Node& key, const YAML::Node& node)
        {
            LevelPieceType type;
            if (!Text(key, "pieces", type.name))
                return;
            const std::string context = "pieces, " + type.name;
            if (!node.IsMap())
                return Error(MarkOf(node), context, "a piece type is a map");
            // Tested before any field is read, so the first entry stays as it was and nothing of
            // the second is merged in.
            if (m_Table.Find(type.name) != nullptr)
                return Error(MarkOf(key), context, "the piece type is listed twice");
            for (const auto& entry : node)
            {
                const std::string field = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
                const YAML::Node& value = entry.second;
                const std::string where = context + ", " + field;
                // Scratch text for the scalar fields. When Text fails in one of the conditions
                // below, the chain runs on to the branch that merely continues for glyph, floor,
                // cell and role, which keeps one bad value from being reported again as an unknown
                // key.
                std::string text;
                if (field == "prefab")
                    Text(value, where, type.prefab);
                else if (field == "glyph" && Text(value, where, text))
                {
                    // The size is counted in bytes, so a character that takes two bytes in UTF-8
                    // is refused. The current type is not yet in the table, so FindGlyph can only
                    // hit an earlier one.
                    if (text.size() != 1 || text == " " || text == "|" || text == "-" || text == "+")
                        Error(MarkOf(value), where, "a glyph is one character other than ' ', '|', '-' and '+'");
                    else if (m_Table.FindGlyph(text[0]) != nullptr)
                        Error(MarkOf(value), where, "glyph '" + text + "' belongs to another piece type");
                    else
                        type.glyph = text[0];
                }
                else if (field == "floor" && Text(value, where, text))
                {
                    // Only a known word sets the rule; any other is reported and leaves the field
                    // at its initial value. The cell rule and the role work the same way.
                    if (text == "tile")
                        type.floor = LevelFloorRule::NeedsTile;
                    else if (text == "own")
                        type.floor = LevelFloorRule::OwnFloor;
                    else if (text == "none")
                        type.floor = LevelFloorRule::None;
                    else
                        Error(MarkOf(value), where, "the floor rule is 'tile', 'own' or 'none'");
                }
                else if (field == "cell" && Text(value, where, text))
                {
                    if (text == "register")
                        type.cell = LevelCellRule::Registers;
                    else if (text == "close")
                        type.cell = LevelCellRule::Closes;
                    else if (text == "none")
                        type.cell = LevelCellRule::None;
                    else
                        Error(MarkOf(value), where, "the cell rule is 'register', 'close' or 'none'");
                }
                else if (field == "wall")
                    type.wall = value.IsScalar() && value.Scalar() == "true";
                else if (field == "references" && value.IsMap())
                    References(value, where, type.references);
                else if (field == "children" && value.IsMap())
                {
                    References(value, where, type.children);
                    // Remembers where each list names its member type for the check at the end of
                    // Read. A list name that is not a scalar is filed under "Type." alone, which
                    // that check never asks for, since References stores no empty names.
                    for (const auto& list : value)
                        m_ChildMarks[type.name + "." + (list.first.IsScalar() ? list.first.Scalar() : "")] =
                            MarkOf(list.second);
                }
                else if (field == "childReferences" && value.IsMap())
                    References(value, where, type.childReferences);
                else if (field == "childFields" && value.IsMap())
                    References(value, where, type.childFields);
                else if (field == "minChildren" && value.IsMap())
                {
                    for (const auto& list : value)
                    {
                        std::string name;
                        const std::string count = list.second.IsScalar() ? list.second.Scalar() : std::string();
                        char* end = nullptr;
                        // Leaves end at the first character that is not part of the number: for
                        // "12" that is the terminating zero, for "12x" it is the "x".
                        const long least = std::strtol(count.c_str(), &end, 10);
                        // Accepts 0 to 9999. The empty test is needed because strtol gives 0 for
                        // "" with end at the terminator, which would otherwise pass. A number too
                        // large for long comes back as the largest long and fails the upper bound,
                        // so the cast to int32_t cannot lose digits.
                        if (Text(list.first, where, name) && !count.empty() && *end == 0 && least >= 0 && least < 10000)
                            type.minChildren[name] = static_cast<int32_t>(least);
                        else
                            Error(MarkOf(list.second), where, "the fewest members of a child list is a whole number");
                    }
                }
                else if (field == "nonZero" && value.IsSequence())
                {
                    // A bad entry is reported and left out while the others are kept in order; the
                    // other lists of field names follow the same pattern.
                    for (const YAML::Node& name : value)
                    {
                        if (Text(name, where, text))
                            type.nonZero.push_back(text);
                    }
                }
                else if (field == "role" && Text(value, where, text))
                {
                    if (text == "walker")
                        type.role = LevelPieceRole::Walker;
                    else if (text == "spawner")
                        type.role = LevelPieceRole::Spawner;
                    else if (text == "none")
                        type.role = LevelPieceRole::None;
                    else
                        Error(MarkOf(value), where, "the role is 'walker', 'spawner' or 'none'");
                }
                else if (field == "positive" && value.IsSequence())
                {
                    for (const YAML::Node& name : value)
                    {
                        if (Text(name, where, text))
                            type.positive.push_back(text);
                    }
                }
                else if (field == "quarterTurns" && value.IsSequence())
                {
                    for (const YAML::Node& name : value)
                    {
                        if (Text(name, where, text))
                            type.quarterTurns.push_back(text);
                    }
                }
                else if (field == "required" && value.IsSequence())
                {
                    for (const YAML::Node& name : value)
                    {
                        if (Text(name, where, text))
                            type.required.push_back(text);
                    }
                }
                else if (field == "needsOneOf" && value.IsSequence())
                {
                    for (const YAML::Node& name : value)
                    {
                        if (Text(name, where, text))
                            type.needsOneOf.push_back(text);
                    }
                }
                else if (field == "groupFields" && value.IsSequence())
                {
                    for (const YAML::Node& name : value)
                    {
                        if (Text(name, where, text))
                            type.groupFields.push_back(text);
                    }
                }
                else if (field == "children")
                    Error(MarkOf(value), where, "expected a map of child lists to the piece types of their members");
                else if (field == "childReferences" || field == "childFields" || field == "minChildren" ||
                         field == "nonZero" || field == "required")
                    Error(MarkOf(value), where, "expected a map of child lists or a list of field names");
                else if (field == "glyph" || field == "floor" || field == "cell" || field == "role")
                    continue;
                else
                    Error(MarkOf(entry.first), where, "unknown key of a piece type");
            }
            if (type.prefab.empty())
                Error(MarkOf(key), context, "a piece type names its prefab");
            // Must come before the push below, or a wall type would find itself and be reported.
            if (type.wall && m_Table.Wall() != nullptr)
                Error(MarkOf(key), context, "only one piece type is the wall");
            // Appended even after field errors, so child lists that name this type do not cause
            // further errors.
            m_Table.types.push_back(std::move(type));
        }

        LevelPieceTable& m_Table;
        BuildDiagnostics& m_Diagnostics;
        /// "Type.list" -> where a child list names its member type.
        std::map<std::string, LevelMark> m_ChildMarks;
    };
} // namespace

// Linear search by exact name. The pointer refers to an element of types, so don't hold it while
// types is still being changed.
const LevelPieceType* LevelPieceTable::Find(const std::string& name) const
{
    for (const LevelPieceType& type : types)
    {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

// A glyph of zero stands for none: asking for it returns null even when some types have no glyph
// set.
const LevelPieceType* LevelPieceTable::FindGlyph(char glyph) const
{
    for (const LevelPieceType& type : types)
    {
        if (type.glyph == glyph && glyph != 0)
            return &type;
    }
    return nullptr;
}

// Returns the first type marked as wall, or null if there is none.
const LevelPieceType* LevelPieceTable::Wall() const
{
    for (const LevelPieceType& type : types)
    {
        if (type.wall)
            return &type;
    }
    return nullptr;
}

// The table's displayPath must be set beforehand, as every message uses it. The table is not
// cleared first, and on failure it may be partly filled, so use it only when the result is true.
bool ParseLevelPieceTable(const std::string& text, LevelPieceTable& table, BuildDiagnostics& diagnostics)
{
    // The diagnostics may already hold errors from elsewhere; comparing with this count makes the
    // result depend on this table alone.
    const size_t errorsBefore = diagnostics.ErrorCount();
    try
    {
        // Load parses the text before Read starts, so a syntax error leaves the table untouched.
        TableReader(table, diagnostics).Read(YAML::Load(text));
    }
    catch (const YAML::Exception& exception)
    {
        diagnostics.ErrorAt(table.displayPath, exception.mark.line + 1, exception.mark.column + 1, std::string(),
                            "unreadable YAML: " + exception.msg);
    }
    return diagnostics.ErrorCount() == errorsBefore;
}
