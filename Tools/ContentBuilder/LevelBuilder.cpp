/*
 * Turns a parsed level and a piece table into the text of a scene that places prefab instances.
 * LevelSceneWriter first collects the grid, the piece list and the child lists into one list of
 * placed pieces, then checks them, numbers them, works out the override lines of each and prints
 * everything. Later steps use the IDs, floor cells and id lookup left by earlier ones, so the
 * order in Write matters. Faults go to the diagnostics and stop the text from being written. The
 * free functions frame the camera, expand level patterns and build straight from level and table
 * text.
 */
#include "Tools/ContentBuilder/LevelBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace
{
    constexpr double kPi = 3.14159265358979323846;
    /// The board keeps this share of the viewport free at each side.
    constexpr double kViewMargin = 0.04;
    // The fixed local IDs of the generated scene. The ranges must stay apart, because instances,
    // intros and markers share one file and refer to each other by these numbers.
    constexpr int32_t kFrameID = 1;
    constexpr int32_t kIntroObjectID = 2;
    constexpr int32_t kIntroTransformID = 3;
    constexpr int32_t kIntroScriptID = 4;
    // Group i starts at 10 + 3 * i, so the last one allowed, index 29, takes 97, 98 and 99 and
    // stops just below the pieces.
    constexpr int32_t kFirstGroupID = 10;
    /// A group's intro object, transform and script take three IDs each, below the pieces'.
    constexpr size_t kMaxGroups = 30;
    // Pieces are numbered from here in list order, and markers continue after the last piece with
    // two IDs each.
    constexpr int32_t kFirstPieceID = 100;

    // Gives 3 as "3", 0.5 as "0.5" and negative zero as "0". The bound of 1e9 keeps the cast to an
    // integer well inside its range.
    std::string Number(double value)
    {
        // Whole numbers print as such; the rest with enough digits to come back as the same float.
        if (value == std::floor(value) && std::fabs(value) < 1e9)
            return std::to_string(static_cast<int64_t>(value));
        char text[32];
        // The sine of 45 degrees comes out as 0.707106781, nine significant digits, which is what
        // a 32-bit float needs to be read back unchanged.
        std::snprintf(text, sizeof(text), "%.9g", value);
        return text;
    }

    // A one-line map, so that it can stand behind a field name in an override or an object.
    std::string Vector(double x, double y, double z)
    {
        return "{x: " + Number(x) + ", y: " + Number(y) + ", z: " + Number(z) + "}";
    }

    /// Writes a value as the level gave it: quoted scalars stay quoted (a quoted "12" is a text, not a number) and
    /// tags such as !bits stay.
    void EmitValue(YAML::Emitter& emitter, const YAML::Node& node)
    {
        // Calls itself for the items of lists and maps, so a nested value ends up on one line
        // whatever its depth.
        switch (node.Type())
        {
            case YAML::NodeType::Scalar:
            {
                // yaml-cpp reports a plain scalar's tag as "?", a quoted one's as "!", and an
                // explicit tag in full. "?" and the empty tag of a node made in code match none of
                // the branches below, so such scalars go out bare.
                const std::string& tag = node.Tag();
                const std::string core = "tag:yaml.org,2002:";
                // The long form is cut back to its shorthand: tag:yaml.org,2002:str goes out as
                // !!str.
                if (tag.starts_with(core))
                    emitter << YAML::SecondaryTag(tag.substr(core.size()));
                else if (tag.size() > 1 && tag[0] == '!')
                    emitter << YAML::LocalTag(tag.substr(1));
                // The lone "!" is the only trace the node keeps of the quotes, so it has to be
                // turned back into quotes here and not into a tag.
                if (tag == "!")
                    emitter << YAML::DoubleQuoted;
                emitter << node.Scalar();
                break;
            }
            case YAML::NodeType::Sequence:
                // Flow style keeps the list on the line of its field. A block list would break the
                // "field: value" lines that the scene text is put together from.
                emitter << YAML::Flow << YAML::BeginSeq;
                for (const YAML::Node& item : node)
                    EmitValue(emitter, item);
                emitter << YAML::EndSeq;
                break;
            case YAML::NodeType::Map:
                emitter << YAML::Flow << YAML::BeginMap;
                for (const auto& entry : node)
                {
                    emitter << YAML::Key;
                    EmitValue(emitter, entry.first);
                    emitter << YAML::Value;
                    EmitValue(emitter, entry.second);
                }
                emitter << YAML::EndMap;
                break;
            // A null or undefined node is written as an explicit null, so the field keeps a value.
            default:
                emitter << YAML::Null;
                break;
        }
    }

    std::string Flow(const YAML::Node& node)
    {
        YAML::Emitter emitter;
        EmitValue(emitter, node);
        // The characters belong to the local emitter, so they are copied into the returned string
        // before it goes away.
        return emitter.c_str();
    }

    /// A text as a double-quoted scalar: names (tags, references to other files) are read from quoted text only.
    std::string Quoted(const std::string& text)
    {
        YAML::Emitter emitter;
        emitter << YAML::DoubleQuoted << text;
        return emitter.c_str();
    }

    std::string CellText(const LevelCell& cell)
    {
        return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.z) + ")";
    }

    /// The local ID a reference field of `object` names in its own file; 0 for none or another file's.
    int32_t LocalReference(const SourceObject& object, const char* field)
    {
        // Without a layout the field names cannot be looked up, so the object counts as having no
        // reference.
        if (object.layout == nullptr)
            return 0;
        // A field's index in the layout is also its position among the value's items. The second
        // half of the check covers a value that holds fewer items than the layout has fields.
        const int index = object.layout->root.FindField(field);
        if (index < 0 || static_cast<size_t>(index) >= object.value.items.size())
            return 0;
        const FieldValue& value = object.value.items[static_cast<size_t>(index)];
        // Text in the reference means that it names something outside this file, so its pathID
        // would be no local ID here.
        return value.isNamedReference && value.text.empty() ? value.pathID : 0;
    }

    /// The parts of a prefab the builder sets: its root object and transform, and its components.
    struct PrefabParts
    {
        // Not owned. The component pointers below lead into this file's objects, so that list must
        // not change while the parts are in use.
        SourceFile* file = nullptr;
        int32_t rootObject = 0;
        int32_t rootTransform = 0;
        /// The components of the root object.
        std::vector<const SourceObject*> components;

        /// The local ID of the root's component of class `className` (an engine class, "GameObject" or a script
        /// class); 0 when it has none.
        int32_t Find(const std::string& className) const
        {
            if (className == "GameObject")
                return rootObject;
            // The first match in file order wins when the root has several components of the
            // class.
            for (const SourceObject* component : components)
            {
                if (component->className == className)
                    return component->localID;
                // A script also matches by any class in its chain, so a table may name a base
                // class and reach a derived script. The layout is read without a null check
                // because Prefab admits only components that have one.
                const std::vector<std::string>& chain = component->layout->scriptClassChain;
                if (std::find(chain.begin(), chain.end(), className) != chain.end())
                    return component->localID;
            }
            return 0;
        }

        /// The root's script component that has a field of that name; null when none has.
        const SourceObject* ScriptWithField(const std::string& name) const
        {
            for (const SourceObject* component : components)
            {
                // An empty class chain marks a component that is no script, so a level cannot
                // reach an engine component's field through a field name.
                if (!component->layout->scriptClassChain.empty() && component->layout->root.FindField(name) >= 0)
                    return component;
            }
            return nullptr;
        }
    };

    /// A script field of a piece, with the entry of the level that gave it.
    struct PlacedField
    {
        LevelField field;
        // Kept for each field and not taken from the piece: an entry without a type adds its
        // fields to a grid piece, and a fault in them should name pieces[n] and not the grid.
        std::string context;
    };

    /// One prefab instance of the scene.
    struct PlacedPiece
    {
        // Points into the piece table, so it stays valid when the list of pieces grows.
        const LevelPieceType* type = nullptr;
        // Relative to the transform the piece hangs under. For a member that is its piece, which
        // is why the place in the scene is kept separately below.
        double position[3] = {0, 0, 0};
        // Tells whether `cell` means anything: a piece placed by coordinates, or a member without
        // its own cell, leaves it at its default.
        bool onCell = false;
        LevelCell cell;
        int32_t yaw = 0;
        std::string id;
        std::string group;
        std::vector<PlacedField> fields;
        LevelMark mark;
        std::string context;
        /// Set from a glyph of the grid (so an entry without a type may add to it).
        bool fromGlyph = false;
        // Zero until Write has placed and checked the pieces, so nothing may build a reference to
        // the piece before then.
        int32_t instanceID = 0;
        // Finished lines of the form "localID.field: value", where the ID is the one inside the
        // prefab.
        std::vector<std::string> overrides;
        /// A member of a child list: the index of its piece in the scene's list, and its name there ("0", "1"...);
        /// it stands at its piece's place, unturned. -1 for a piece under an intro.
        int parent = -1;
        std::string name;
        /// The child list it is a member of.
        std::string list;
        /// Its `cells:`, each a marker child at the cell, and where the level gives each.
        std::vector<LevelCell> markers;
        std::vector<LevelMark> markerMarks;
        /// The transform it goes under when it is a member, and its own prefab's root transform; set once the
        /// instances have their IDs.
        int32_t parentTransform = 0;
        int32_t ownTransform = 0;
        /// Where the piece stands in the scene, and its yaw.
        double world[3] = {0, 0, 0};
        int32_t worldYaw = 0;
    };

    LevelMark MarkOfNode(const YAML::Node& node)
    {
        const YAML::Mark mark = node.Mark();
        return mark.is_null() ? LevelMark{} : LevelMark{mark.line + 1, mark.column + 1};
    }

    // Holds references to its arguments, so they must outlive it. Write adds to the members
    // without clearing them, so a writer serves one scene. In m_Pieces a parent stands before its
    // members.
    class LevelSceneWriter
    {
    public:
        LevelSceneWriter(const LevelSource& level, const LevelPieceTable& table, const SourceLookup& find,
                         BuildDiagnostics& diagnostics)
            : m_Level(level), m_Table(table), m_Find(find), m_Diagnostics(diagnostics)
        {
        }

        // Works in stages with a stop after each: first placing and checking, then filling in the
        // overrides, then printing. Each stage reports as many faults as it can before the stop,
        // so one run shows more than the first.
        bool Write(std::string& text)
        {
            // The collector may already hold errors from parsing, so success is judged by what is
            // added from here on.
            const size_t errorsBefore = m_Diagnostics.ErrorCount();
            PlaceGrid();
            PlaceList();
            // Has to follow both placing steps, since it walks the pieces placed so far and
            // appends their members at the end.
            PlaceChildren();
            CheckCells();
            CheckRoles();
            CheckSolution();
            // Numbered once the list is complete, so the IDs run without gaps and the marker IDs
            // can start right behind them.
            for (size_t i = 0; i < m_Pieces.size(); i++)
                m_Pieces[i].instanceID = kFirstPieceID + static_cast<int32_t>(i);
            // An empty mark makes Prefab report a fault against the piece table, which is where
            // the frame is named.
            const PrefabParts* frame = Prefab(m_Table.frame, {}, "frame");
            // The steps below rely on resolved types, unique ids and known groups, so they run
            // only when the checks above added no error.
            if (m_Diagnostics.ErrorCount() != errorsBefore)
                return false;
            for (PlacedPiece& piece : m_Pieces)
                SetFields(piece);
            // Runs when each member already has its instance ID, because the references written
            // here are made from those IDs.
            for (size_t i = 0; i < m_Pieces.size(); i++)
                SetChildReferences(i);
            SetParents();
            // The ids in these fields are looked up in the table that CheckCells filled, and the
            // result contains the instance IDs.
            m_BoardFields = IntroFields(m_Level.board, "board");
            for (const LevelGroup& group : m_Level.groups)
                m_GroupFields.push_back(IntroFields(group.fields, "groups, " + group.name));
            std::vector<std::string> frameOverrides;
            if (frame != nullptr)
                SetFrame(*frame, frameOverrides);
            if (m_Diagnostics.ErrorCount() != errorsBefore || frame == nullptr)
                return false;
            // The caller's string is assigned only here, so a level with faults leaves it as it
            // was.
            text = Emit(frameOverrides);
            return true;
        }

    private:
        // For faults in the level itself. Faults in the piece table are reported separately, with
        // the table's path.
        void Error(const LevelMark& mark, const std::string& context, const std::string& message)
        {
            m_Diagnostics.ErrorAt(m_Level.displayPath, mark.line, mark.column, context, message);
        }

        // [SECTION] Placing the pieces

        void PlaceGrid()
        {
            // One glyph or one fence of the grid; exactly one of the two pointers is set.
            struct Entry
            {
                LevelMark mark;
                const LevelGlyph* glyph = nullptr;
                const LevelFence* fence = nullptr;
            };
            std::vector<Entry> entries;
            for (const LevelGlyph& glyph : m_Level.grid.glyphs)
                entries.push_back({glyph.mark, &glyph, nullptr});
            for (const LevelFence& fence : m_Level.grid.fences)
                entries.push_back({fence.mark, nullptr, &fence});
            // Puts glyphs and fences back into the order they are read in the level, which then
            // decides the order of the pieces, their IDs and the messages. A stable sort keeps a
            // glyph ahead of a fence should both have the same mark.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const Entry& a, const Entry& b)
                             { return std::tie(a.mark.line, a.mark.column) < std::tie(b.mark.line, b.mark.column); });
            // May be null; that is reported only when the grid really has a fence.
            const LevelPieceType* wall = m_Table.Wall();
            for (const Entry& entry : entries)
            {
                if (entry.fence != nullptr)
                {
                    if (wall == nullptr)
                    {
                        Error(entry.mark, "grid", "the piece table has no wall piece for the grid's fences");
                        continue;
                    }
                    PlacedPiece& fence = AddOnCell(*wall, entry.fence->cell, entry.mark, "grid");
                    fence.yaw = entry.fence->yaw;
                    continue;
                }
                const LevelGlyph& glyph = *entry.glyph;
                const LevelPieceType* type = m_Table.FindGlyph(glyph.glyph);
                if (type == nullptr)
                {
                    Error(glyph.mark, "grid",
                          std::string("unknown glyph '") + glyph.glyph + "' at cell " + CellText(glyph.cell) +
                              ": the piece table has no piece for it");
                    continue;
                }
                // Each known glyph first makes its cell floor, and a type with the rule None takes
                // it out again below. A cell with an unknown glyph is left out of the floor, so
                // later floor checks treat it as a hole.
                m_Floor.insert(glyph.cell);
                if (type->floor == LevelFloorRule::NeedsTile)
                {
                    const LevelPieceType* tile = m_Table.Tile();
                    if (tile == nullptr)
                    {
                        Error(glyph.mark, "grid", "the piece table has no floor tile (glyph '.') to lay under it");
                        // The piece itself is not placed either, but the loop goes on to find
                        // further faults.
                        continue;
                    }
                    // The tile goes in before the piece that stands on it and is not marked as a
                    // glyph's piece, so an entry that adds to this cell reaches the piece and not
                    // the tile.
                    AddOnCell(*tile, glyph.cell, glyph.mark, "grid");
                }
                else if (type->floor == LevelFloorRule::None)
                    m_Floor.erase(glyph.cell);
                // The mark lets AddToGlyphPiece find this piece later.
                AddOnCell(*type, glyph.cell, glyph.mark, "grid").fromGlyph = true;
            }
        }

        // One cell is one unit: cell (3, 2) stands at x 3, y 0, z 2. The returned reference leads
        // into the vector and holds only until the next piece is added.
        PlacedPiece& AddOnCell(const LevelPieceType& type, const LevelCell& cell, const LevelMark& mark,
                               const std::string& context)
        {
            PlacedPiece& piece = m_Pieces.emplace_back();
            piece.type = &type;
            piece.onCell = true;
            piece.cell = cell;
            piece.position[0] = cell.x;
            piece.position[2] = cell.z;
            piece.mark = mark;
            piece.context = context;
            return piece;
        }

        void PlaceList()
        {
            for (size_t i = 0; i < m_Level.pieces.size(); i++)
            {
                const LevelPiece& entry = m_Level.pieces[i];
                const std::string context = "pieces[" + std::to_string(i) + "]";
                // Only entries given by cell are held to the grid; one placed by coordinates may
                // stand outside it.
                if (entry.onCell && !m_Level.grid.Contains(entry.cell))
                {
                    Error(entry.cellMark, context + ", cell",
                          "cell " + CellText(entry.cell) + " is outside the " + std::to_string(m_Level.grid.columns) +
                              " x " + std::to_string(m_Level.grid.rows) + " grid");
                    continue;
                }
                // An entry without a type places nothing new and needs no look-up in the table.
                if (entry.type.empty())
                {
                    AddToGlyphPiece(entry, context);
                    continue;
                }
                const LevelPieceType* type = m_Table.Find(entry.type);
                if (type == nullptr)
                {
                    Error(entry.typeMark, context + ", type",
                          "unknown piece type '" + entry.type + "': the piece table has no such type");
                    continue;
                }
                // The entry is still placed after this error, so its id and type are known to the
                // later checks and cause no misleading follow-up messages. Pieces placed by
                // coordinates have no cell to test.
                if (entry.onCell && type->floor == LevelFloorRule::NeedsTile && m_Floor.count(entry.cell) == 0)
                    Error(entry.cellMark, context + ", cell",
                          entry.type + " needs floor, and cell " + CellText(entry.cell) + " is a hole");
                // Points into the vector, which is safe only because nothing more is added before
                // this round of the loop ends.
                PlacedPiece* piece = nullptr;
                if (entry.onCell)
                    piece = &AddOnCell(*type, entry.cell, entry.mark, context);
                else
                {
                    piece = &m_Pieces.emplace_back();
                    piece->type = type;
                    std::copy(entry.at, entry.at + 3, piece->position);
                    piece->mark = entry.mark;
                    piece->context = context;
                }
                piece->yaw = entry.yaw;
                piece->id = entry.id;
                piece->group = entry.group;
                // Whether the type really has such a field is decided later, in PlaceChildren for
                // child lists and in SetFields for script fields.
                for (const LevelField& field : entry.fields)
                    piece->fields.push_back({field, context});
            }
        }

        // Changes the piece the grid put on the entry's cell and takes over only what the entry
        // gives: an empty id or group and a yaw of 0 count as not given and leave the piece's own.
        // Fields are added to those already there.
        void AddToGlyphPiece(const LevelPiece& entry, const std::string& context)
        {
            for (auto it = m_Pieces.rbegin(); it != m_Pieces.rend(); ++it)
            {
                // Fences and floor tiles can share the cell, so the cell alone would not pick out
                // the right piece.
                if (it->fromGlyph && it->cell == entry.cell)
                {
                    if (!entry.id.empty())
                        it->id = entry.id;
                    if (!entry.group.empty())
                        it->group = entry.group;
                    if (entry.yaw != 0)
                        it->yaw = entry.yaw;
                    for (const LevelField& field : entry.fields)
                        it->fields.push_back({field, context});
                    return;
                }
            }
            Error(entry.cellMark, context + ", cell",
                  "an entry without 'type' adds to the piece of its cell, and the grid puts none on " +
                      CellText(entry.cell));
        }

        /// Turns the child lists among the pieces' fields into members: pieces of the list's type under their piece,
        /// each with its own fields and markers. Members are placed after every piece of the level, so a member's
        /// own child lists come after its siblings.
        void PlaceChildren()
        {
            // The size is read anew in each round because PlaceMembers appends to the list.
            // Members therefore get their turn in the same loop, which is how child lists inside
            // child lists are unfolded. Pieces are reached by index, since appending can move
            // them.
            for (size_t index = 0; index < m_Pieces.size(); index++)
            {
                // A piece of the level stands where its position says. A member had its place in
                // the scene set by PlaceMembers or PlaceMemberOnCell and must keep it.
                if (m_Pieces[index].parent < 0)
                {
                    std::copy(m_Pieces[index].position, m_Pieces[index].position + 3, m_Pieces[index].world);
                    m_Pieces[index].worldYaw = m_Pieces[index].yaw;
                }
                // Sorted into new lists, never erased in place: assigning one YAML node over another rewrites the
                // node itself, so shifting the fields down would turn a child list into the field after it.
                std::vector<PlacedField> lists;
                std::vector<PlacedField> kept;
                // Refers to the table and not to the piece, so it stays valid while members are
                // appended.
                const LevelPieceType& type = *m_Pieces[index].type;
                for (const PlacedField& field : m_Pieces[index].fields)
                    (type.children.count(field.field.name) != 0 ? lists : kept).push_back(field);
                // From here on the piece's fields are script fields only, which SetFields and
                // CheckRequired count on.
                m_Pieces[index].fields.swap(kept);
                for (const PlacedField& list : lists)
                    PlaceMembers(index, list);
                CheckMemberCounts(index, lists);
            }
        }

        /// A child list with fewer members than the piece table asks for, or missing where it asks for any.
        void CheckMemberCounts(size_t index, const std::vector<PlacedField>& lists)
        {
            const PlacedPiece& piece = m_Pieces[index];
            // Goes by the table's minimums and not by the lists given, so a list that is missing
            // altogether is noticed too.
            for (const auto& [name, least] : piece.type->minChildren)
            {
                const PlacedField* given = nullptr;
                for (const PlacedField& list : lists)
                {
                    if (list.field.name == name)
                        given = &list;
                }
                // A missing list and a value that is no list both count as 0. With a minimum of 2,
                // a list of one member is refused as having 1.
                const size_t count =
                    given != nullptr && given->field.value.IsSequence() ? given->field.value.size() : 0;
                if (count >= static_cast<size_t>(least))
                    continue;
                // Points at the list when there is one, otherwise at the piece that should have
                // had it.
                Error(given != nullptr ? given->field.mark : piece.mark,
                      given != nullptr ? given->context + ", " + name : piece.context,
                      "a " + piece.type->name + " needs at least " + std::to_string(least) + " members in '" + name +
                          "', and " + (given != nullptr ? "this one has " + std::to_string(count) : "none are given"));
            }
        }

        void PlaceMembers(size_t parentIndex, const PlacedField& list)
        {
            const std::string listContext = list.context + ", " + list.field.name;
            // The name is sure to be in the map, because PlaceChildren passes on only fields it
            // found there.
            const LevelPieceType* member = m_Table.Find(m_Pieces[parentIndex].type->children.at(list.field.name));
            if (!list.field.value.IsSequence())
            {
                Error(list.field.mark, listContext, "a child list is a list of maps of the members' fields");
                return;
            }
            // Also counts entries that are refused, so the number in a message and the member's
            // name match the position in the level.
            size_t number = 0;
            for (const YAML::Node& entry : list.field.value)
            {
                const std::string context = listContext + "[" + std::to_string(number) + "]";
                const LevelMark mark = MarkOfNode(entry);
                // An empty entry is allowed and makes a member without fields of its own.
                if (!entry.IsMap() && !entry.IsNull())
                {
                    Error(mark, context, "a member of a child list is a map of its fields");
                    number++;
                    continue;
                }
                // Built outside the list and moved in at the end, so the reference to the parent
                // taken below stays valid while the member is filled in.
                PlacedPiece child;
                child.type = member;
                child.parent = static_cast<int>(parentIndex);
                child.name = std::to_string(number);
                child.list = list.field.name;
                child.mark = mark;
                child.context = context;
                const PlacedPiece& parent = m_Pieces[parentIndex];
                // Starts at its piece's place and yaw. A "cell" key further down replaces the
                // place and keeps the yaw.
                std::copy(parent.world, parent.world + 3, child.world);
                child.worldYaw = parent.worldYaw;
                if (entry.IsMap())
                {
                    for (const auto& item : entry)
                    {
                        const std::string key = item.first.IsScalar() ? item.first.Scalar() : std::string();
                        // The keys cells, cell and id are used up here and never reach the script;
                        // other keys are kept as fields for it.
                        if (key == "cells")
                            ReadMarkers(item.second, context + ", cells", child);
                        else if (key == "cell")
                            PlaceMemberOnCell(item.second, context + ", cell", child);
                        else if (key == "id")
                        {
                            if (item.second.IsScalar() && !item.second.Scalar().empty())
                                child.id = item.second.Scalar();
                            else
                                Error(MarkOfNode(item.second), context + ", id", "an id is a text");
                        }
                        else
                            child.fields.push_back({{key, item.second, MarkOfNode(item.first)}, context});
                    }
                }
                // The append may move the pieces, so no reference taken above may be used after
                // this line.
                m_Pieces.push_back(std::move(child));
                number++;
            }
        }

        /// A member given its own cell stands there, still unturned, instead of at its piece's place.
        void PlaceMemberOnCell(const YAML::Node& node, const std::string& context, PlacedPiece& child)
        {
            // Wraps the one cell in a list so that ReadMarkers does the parsing and the grid
            // check. When nothing comes back, the fault has been reported already and the member
            // stays at its piece's place.
            PlacedPiece scratch;
            ReadMarkers(YAML::Node(std::vector<YAML::Node>{node}), context, scratch);
            if (scratch.markers.empty())
                return;
            const LevelCell cell = scratch.markers.front();
            const PlacedPiece& parent = m_Pieces[static_cast<size_t>(child.parent)];
            const LocalOffset offset = OffsetFrom(parent, cell);
            child.position[0] = offset.x;
            // Cancels the height of the piece it hangs under, so the member ends on the ground:
            // under a piece at height 2 it gets -2, which adds up to 0.
            child.position[1] = -parent.world[1];
            child.position[2] = offset.z;
            child.world[0] = cell.x;
            child.world[1] = 0;
            child.world[2] = cell.z;
            // Marks the cell as the member's own, which CheckMemberFloor then prefers to that of
            // its piece and CheckCells includes in the registration check.
            child.onCell = true;
            child.cell = cell;
        }

        struct LocalOffset
        {
            double x = 0;
            double z = 0;
        };

        /// The cell's offset from the piece turned back by the piece's yaw (a multiple of 90, so whole numbers stay
        /// whole): where the cell lies in the piece's own space.
        static LocalOffset OffsetFrom(const PlacedPiece& owner, const LevelCell& cell)
        {
            // With the piece at x 2, z 3 and a yaw of 90, cell (4, 3) gives dx 2 and dz 0. The
            // turn makes this x 0, z 2: two units straight ahead in the piece's own space.
            const double dx = cell.x - owner.world[0];
            const double dz = cell.z - owner.world[2];
            // Cosine and sine of 0, 90, 180 and 270 degrees as exact integers, where the library
            // functions would leave tiny remainders instead of 0.
            static constexpr int kCos[4] = {1, 0, -1, 0};
            static constexpr int kSin[4] = {0, 1, 0, -1};
            // The yaw has to be 0 or more: the remainder wraps 360 back to 0, but a negative yaw
            // would give an index below the tables.
            const int quarter = (owner.worldYaw / 90) % 4;
            return {dx * kCos[quarter] - dz * kSin[quarter], dx * kSin[quarter] + dz * kCos[quarter]};
        }

        // Keeps the good cells in order and reports each bad one on its own, so one wrong cell
        // does not hide the next.
        void ReadMarkers(const YAML::Node& node, const std::string& context, PlacedPiece& child)
        {
            if (!node.IsSequence())
            {
                Error(MarkOfNode(node), context, "expected a list of cells [x, z]");
                return;
            }
            for (const YAML::Node& cellNode : node)
            {
                const LevelMark mark = MarkOfNode(cellNode);
                int32_t xz[2] = {0, 0};
                bool good = cellNode.IsSequence() && cellNode.size() == 2;
                for (size_t i = 0; good && i < 2; i++)
                {
                    const std::string text = cellNode[i].IsScalar() ? cellNode[i].Scalar() : std::string();
                    char* end = nullptr;
                    const long value = std::strtol(text.c_str(), &end, 10);
                    // The whole text must be a number, so "3.5" and "3x" are refused. The range
                    // test also catches input too large for strtol, which returns the limit of
                    // long, and keeps the cast below from losing digits.
                    good = !text.empty() && *end == 0 && value > -100000 && value < 100000;
                    xz[i] = static_cast<int32_t>(value);
                }
                if (!good)
                {
                    Error(mark, context, "expected a cell [x, z] of whole numbers");
                    continue;
                }
                const LevelCell cell{xz[0], xz[1]};
                if (!m_Level.grid.Contains(cell))
                {
                    Error(mark, context,
                          "cell " + CellText(cell) + " is outside the " + std::to_string(m_Level.grid.columns) + " x " +
                              std::to_string(m_Level.grid.rows) + " grid");
                    continue;
                }
                // The two lists grow together, so the same index gives a cell and its place in the
                // level.
                child.markers.push_back(cell);
                child.markerMarks.push_back(mark);
            }
        }

        /// Walkers wait in a spawner until it lets them out, and a spawner finds the board intro that opens it as
        /// its parent: anywhere else a walker would start at once and a spawner would never wait for its board.
        void CheckRoles()
        {
            for (const PlacedPiece& piece : m_Pieces)
            {
                const PlacedPiece* parent = piece.parent >= 0 ? &m_Pieces[static_cast<size_t>(piece.parent)] : nullptr;
                // Stands for both faults: a walker with no parent at all and one under a piece of
                // another role.
                if (piece.type->role == LevelPieceRole::Walker &&
                    (parent == nullptr || parent->type->role != LevelPieceRole::Spawner))
                    Error(piece.mark, piece.context,
                          "the walker " + piece.type->name + " is not under a spawner; list it in a spawner's " +
                              "child list");
                // A piece's parent here is another piece and never an intro, so a spawner with any
                // parent at all is in the wrong place.
                if (piece.type->role == LevelPieceRole::Spawner && parent != nullptr)
                    Error(piece.mark, piece.context,
                          "the spawner " + piece.type->name + " is not under a board intro but under " +
                              parent->type->name + "; place it in the pieces list");
            }
        }

        /// The transform each member goes under: its piece's root transform, copied into the piece's instance.
        void SetParents()
        {
            for (PlacedPiece& piece : m_Pieces)
            {
                if (piece.parent < 0)
                    continue;
                const PlacedPiece& parent = m_Pieces[static_cast<size_t>(piece.parent)];
                // The parts come from the cache filled while the fields were set, so this is
                // mostly a look-up.
                const PrefabParts* parts = Prefab(parent.type->prefab, parent.mark, parent.context);
                // The root transform's ID is one inside the prefab. CopyLocalID combines it with
                // the instance's ID, which is why the pieces must be numbered by now.
                if (parts != nullptr)
                    piece.parentTransform = CopyLocalID(parent.instanceID, parts->rootTransform);
                const PrefabParts* own = Prefab(piece.type->prefab, piece.mark, piece.context);
                // Kept as the ID inside the prefab; EmitMarker combines it with the instance's ID
                // when it writes a marker's father.
                if (own != nullptr)
                    piece.ownTransform = own->rootTransform;
            }
        }

        void CheckCells()
        {
            // Holds the first piece found on each cell, so the message can name both pieces that
            // claim it.
            std::map<LevelCell, const PlacedPiece*> registered;
            std::map<std::string, const PlacedPiece*> ids;
            for (const PlacedPiece& piece : m_Pieces)
            {
                // Only types that register are compared, so a floor tile with another rule can
                // share the cell with the piece standing on it.
                if (piece.onCell && piece.type->cell == LevelCellRule::Registers)
                {
                    const auto [at, added] = registered.emplace(piece.cell, &piece);
                    if (!added)
                        Error(piece.mark, piece.context,
                              "two pieces register on cell " + CellText(piece.cell) + " (" + at->second->type->name +
                                  " and " + piece.type->name + "); the first to start would win");
                }
                // Members can have ids too, so they share one set of names with the pieces of the
                // list.
                if (!piece.id.empty() && !ids.emplace(piece.id, &piece).second)
                    Error(piece.mark, piece.context, "duplicate id '" + piece.id + "'");
                if (!piece.group.empty() && GroupIndex(piece.group) < 0)
                    Error(piece.mark, piece.context + ", group",
                          "group '" + piece.group + "' names no group of this level");
            }
            // The checks below look at the finished list and do not depend on each other's
            // results, so each of them runs even after an earlier one found a fault.
            CheckGroups();
            CheckNeeds();
            CheckRequired();
            CheckMemberFloor();
            // Filled for the references resolved later. The stored pointers lead into m_Pieces, so
            // no piece may be added after this. Of two pieces with the same id the first is kept,
            // and the duplicate has been reported above.
            for (PlacedPiece& piece : m_Pieces)
            {
                if (!piece.id.empty())
                    m_ByID.emplace(piece.id, &piece);
            }
        }

        /// A member whose type needs floor (where a vortex or a teleporter puts its walkers out) stands on a floor
        /// cell: on its own `cell:`, or else at its piece's cell.
        void CheckMemberFloor()
        {
            for (const PlacedPiece& piece : m_Pieces)
            {
                if (piece.parent < 0 || piece.type->floor != LevelFloorRule::NeedsTile)
                    continue;
                const PlacedPiece& owner = m_Pieces[static_cast<size_t>(piece.parent)];
                // When neither the member nor its piece stands on a cell, there is no cell to look
                // up.
                if (!piece.onCell && !owner.onCell)
                    continue;
                const LevelCell cell = piece.onCell ? piece.cell : owner.cell;
                if (m_Floor.count(cell) == 0)
                    Error(piece.mark, piece.context,
                          "the " + piece.type->name + " of the " + owner.type->name + " needs floor, and cell " +
                              CellText(cell) + " is a hole");
            }
        }

        /// A piece whose type needs another (a goal, what registers it) is refused in a level without one; each such
        /// type is reported once, at its first piece.
        void CheckNeeds()
        {
            // Includes tiles, fences and members, since the child lists are unfolded by now; any
            // of them can meet a need.
            std::set<std::string> placed;
            for (const PlacedPiece& piece : m_Pieces)
                placed.insert(piece.type->name);
            std::set<std::string> reported;
            for (const PlacedPiece& piece : m_Pieces)
            {
                // One of the listed types is enough. An empty list means that the type needs
                // nothing.
                const std::vector<std::string>& needs = piece.type->needsOneOf;
                if (needs.empty() || reported.count(piece.type->name) != 0)
                    continue;
                if (std::any_of(needs.begin(), needs.end(),
                                [&](const std::string& name) { return placed.count(name); }))
                    continue;
                reported.insert(piece.type->name);
                std::string names;
                for (const std::string& name : needs)
                    names += (names.empty() ? "" : ", ") + name;
                Error(piece.mark, piece.context,
                      "nothing in the level would register the " + piece.type->name + ": it needs one of " + names);
            }
        }

        /// A piece that leaves out a field its type requires (what its script cannot do without) is refused; each
        /// missing field is reported on its own.
        void CheckRequired()
        {
            for (const PlacedPiece& piece : m_Pieces)
            {
                for (const std::string& name : piece.type->required)
                {
                    // Looks for the name and not the value, and counts fields added by an entry
                    // without a type. Child lists have been taken out of the fields by now, so
                    // they are covered by the table's minimum counts instead.
                    if (std::none_of(piece.fields.begin(), piece.fields.end(),
                                     [&](const PlacedField& placed) { return placed.field.name == name; }))
                        Error(piece.mark, piece.context,
                              "the " + piece.type->name + " sets no '" + name + "'; every " + piece.type->name +
                                  " needs one");
                }
            }
        }

        /// The index of the group of that name in the level's list; -1 for none.
        int GroupIndex(const std::string& name) const
        {
            for (size_t i = 0; i < m_Level.groups.size(); i++)
            {
                if (m_Level.groups[i].name == name)
                    return static_cast<int>(i);
            }
            return -1;
        }

        void CheckGroups()
        {
            std::set<std::string> names;
            for (const LevelGroup& group : m_Level.groups)
            {
                if (!names.insert(group.name).second)
                    Error(group.mark, "groups, " + group.name, "duplicate group '" + group.name + "'");
            }
            // Points at the first group over the limit. One more group than allowed would start at
            // ID 100 and collide with the first piece.
            if (m_Level.groups.size() > kMaxGroups)
                Error(m_Level.groups[kMaxGroups].mark, "groups",
                      "a level has at most " + std::to_string(kMaxGroups) + " groups");
            const bool fields =
                !m_Level.board.empty() || std::any_of(m_Level.groups.begin(), m_Level.groups.end(),
                                                      [](const LevelGroup& group) { return !group.fields.empty(); });
            // Without a script there is no component to hold the fields. Taking the first group is
            // sound when the board has no fields, because then a group must have brought some.
            if (fields && m_Table.introScript.empty())
                Error(m_Level.board.empty() ? m_Level.groups.front().mark : m_Level.board.front().mark, "board",
                      "the piece table names no intro script to take the board's fields");
        }

        /// The scene lines of an intro script's fields: the ids of its reference fields become references to the
        /// pieces' components of the table's class, and true and false become the 1 and 0 a script's bool is stored
        /// as. The build checks the rest against the script.
        std::vector<std::string> IntroFields(const std::vector<LevelField>& fields, const std::string& context)
        {
            // Fields that fail are reported and left out, so the result can be shorter than the
            // input.
            std::vector<std::string> lines;
            for (const LevelField& field : fields)
            {
                const std::string fieldContext = context + ", " + field.name;
                // Copying a YAML node shares its data, so the value is replaced with reset, which
                // points this copy elsewhere. An assignment would write through to the level's own
                // node.
                YAML::Node value = field.value;
                const auto reference = m_Table.introReferences.find(field.name);
                if (reference != m_Table.introReferences.end())
                {
                    if (!Reference(field, reference->second, fieldContext, value))
                        continue;
                }
                else if (value.IsScalar() && (value.Scalar() == "true" || value.Scalar() == "false"))
                    value.reset(YAML::Node(value.Scalar() == "true" ? 1 : 0));
                // Without indentation, which EmitIntro adds.
                lines.push_back(field.name + ": " + Flow(value));
            }
            return lines;
        }

        void CheckSolution()
        {
            for (size_t i = 0; i < m_Level.solution.size(); i++)
            {
                // Holes, cells with an unknown glyph and cells outside the grid all fail this one
                // test. The number in the message is the stored entry number and not i, since i
                // counts cells.
                if (m_Floor.count(m_Level.solution[i]) == 0)
                    Error(m_Level.solutionMarks[i], "solution[" + std::to_string(m_Level.solutionEntries[i]) + "]",
                          "cell " + CellText(m_Level.solution[i]) + " of the solution is not floor");
            }
        }

        // [SECTION] Prefabs and fields

        /// The parts of the prefab source `name`, reported (once per name) when it is missing or has no root.
        const PrefabParts* Prefab(const std::string& name, const LevelMark& mark, const std::string& context)
        {
            // A failed prefab is kept as null, so later pieces of the same type get null back
            // without a second message.
            const auto known = m_Prefabs.find(name);
            if (known != m_Prefabs.end())
                return known->second.get();
            std::unique_ptr<PrefabParts> parts = std::make_unique<PrefabParts>();
            parts->file = m_Find(name);
            std::string problem;
            if (parts->file == nullptr)
                problem = "the prefab '" + name + "' names no source file below the root";
            else
            {
                for (const SourceObject& object : parts->file->objects)
                {
                    // The first transform without a father is taken as the root; any further ones
                    // are ignored.
                    if (object.className == "Transform" && object.layout != nullptr &&
                        LocalReference(object, "m_Father") == 0 && parts->rootTransform == 0)
                    {
                        parts->rootTransform = object.localID;
                        parts->rootObject = LocalReference(object, "m_GameObject");
                    }
                }
                if (parts->rootTransform == 0 || parts->rootObject == 0)
                    problem = "the prefab '" + name + "' has no root object with a transform";
                // Needs a second pass, because the root object is known only after the first one
                // and its components may stand before its transform in the file. The root
                // transform itself is among the components.
                for (const SourceObject& object : parts->file->objects)
                {
                    if (object.layout != nullptr && object.className != "GameObject" &&
                        LocalReference(object, "m_GameObject") == parts->rootObject && parts->rootObject != 0)
                        parts->components.push_back(&object);
                }
            }
            if (!problem.empty())
            {
                // A mark without a line stands for a prefab named by the piece table, so the fault
                // is shown there and not in the level.
                m_Diagnostics.ErrorAt(mark.line != 0 ? m_Level.displayPath : m_Table.displayPath, mark.line,
                                      mark.column, context, problem);
                // Dropping the parts makes the null that is cached below and that callers test
                // for.
                parts.reset();
            }
            // The parts are owned by the map, so the returned pointer is good for as long as the
            // writer lives.
            return m_Prefabs.emplace(name, std::move(parts)).first->second.get();
        }

        // Collects the override lines of one piece: place, turn and name first, then its script
        // fields, each converted and checked before it is accepted. A field that fails any check
        // is reported and skipped, and the next one is still looked at.
        void SetFields(PlacedPiece& piece)
        {
            const PrefabParts* parts = Prefab(piece.type->prefab, piece.mark, piece.context);
            if (parts == nullptr)
                return;
            const std::string transform = std::to_string(parts->rootTransform);
            // Written for each piece, even at the origin, so the position stored in the prefab
            // does not show through. A piece without a yaw gets no rotation line and keeps the
            // prefab's.
            piece.overrides.push_back(
                transform + ".m_LocalPosition: " + Vector(piece.position[0], piece.position[1], piece.position[2]));
            if (piece.parent >= 0)
            {
                // A member stands at its piece's place, unturned whatever its prefab says, so that its markers land
                // on their cells.
                piece.overrides.push_back(transform + ".m_LocalRotation: {x: 0, y: 0, z: 0, w: 1}");
                piece.overrides.push_back(std::to_string(parts->rootObject) + ".m_Name: " + Quoted(piece.name));
            }
            else if (piece.yaw != 0)
            {
                // A quaternion takes half the angle, and dividing by 360 instead of 180 does the
                // halving. A yaw of 90 gives y and w of 0.707106781.
                const double half = piece.yaw * kPi / 360.0;
                piece.overrides.push_back(transform + ".m_LocalRotation: {x: 0, y: " + Number(std::sin(half)) +
                                          ", z: 0, w: " + Number(std::cos(half)) + "}");
            }
            for (const PlacedField& placed : piece.fields)
            {
                const LevelField& field = placed.field;
                const std::string context = placed.context + ", " + field.name;
                // The field name alone decides which script on the root gets the value; when two
                // have it, the first is set.
                const SourceObject* script = parts->ScriptWithField(field.name);
                if (script == nullptr)
                {
                    Error(field.mark, context, "unknown field '" + field.name + "' of " + piece.type->name);
                    continue;
                }
                // Shares the level's node at first. The steps below replace it with reset, so the
                // level keeps what was written.
                YAML::Node value = field.value;
                const auto reference = piece.type->references.find(field.name);
                // Ids have to become numbers before CheckValue, since the script's field is tested
                // with the value that goes into the scene.
                if (reference != piece.type->references.end() && !Reference(field, reference->second, context, value))
                    continue;
                const std::vector<std::string>& groupFields = piece.type->groupFields;
                if (std::find(groupFields.begin(), groupFields.end(), field.name) != groupFields.end() &&
                    !GroupReference(field, context, value))
                    continue;
                // May change the value from true or false to 1 or 0, so the line written below
                // uses the changed one.
                if (!CheckValue(*parts, *script, field, value, context))
                    continue;
                const std::vector<std::string>& nonZero = piece.type->nonZero;
                // The script would take zeros as a valid value, so this rule has to come from the
                // table.
                if (std::find(nonZero.begin(), nonZero.end(), field.name) != nonZero.end() && AllZero(value))
                {
                    Error(field.mark, context,
                          piece.type->name + "'s " + field.name + " of all zeros means none; leave it out or give " +
                              "another value");
                    continue;
                }
                // Text that is no number counts as 0 in atof and is refused along with zero and
                // negative values.
                const std::vector<std::string>& positive = piece.type->positive;
                if (std::find(positive.begin(), positive.end(), field.name) != positive.end() &&
                    !(value.IsScalar() && std::atof(value.Scalar().c_str()) > 0))
                {
                    Error(field.mark, context, piece.type->name + "'s " + field.name + " must be above 0");
                    continue;
                }
                const std::vector<std::string>& quarterTurns = piece.type->quarterTurns;
                if (std::find(quarterTurns.begin(), quarterTurns.end(), field.name) != quarterTurns.end() &&
                    !IsQuarterTurn(value))
                {
                    Error(field.mark, context,
                          piece.type->name + "'s " + field.name + " must be 0, 90, 180 or 270 degrees");
                    continue;
                }
                // The ID is the script's inside the prefab. It needs no CopyLocalID, because an
                // override is written as part of its own instance.
                piece.overrides.push_back(std::to_string(script->localID) + "." + field.name + ": " + Flow(value));
            }
        }

        /// A number that is one of 0, 90, 180 and 270.
        static bool IsQuarterTurn(const YAML::Node& value)
        {
            if (!value.IsScalar() || value.Scalar().empty())
                return false;
            char* end = nullptr;
            const double number = std::strtod(value.Scalar().c_str(), &end);
            // Compares numbers and not text, so 90.0 passes, while "90deg", -90 and 360 do not.
            return *end == 0 && (number == 0 || number == 90 || number == 180 || number == 270);
        }

        /// A number 0, or a map or list of numbers that are all 0.
        static bool AllZero(const YAML::Node& value)
        {
            if (value.IsScalar())
            {
                char* end = nullptr;
                const double number = std::strtod(value.Scalar().c_str(), &end);
                // The whole text must be a number, so an empty text or "0a" does not count as
                // zero.
                return !value.Scalar().empty() && *end == 0 && number == 0;
            }
            if (!value.IsMap() && !value.IsSequence())
                return false;
            for (const auto& item : value)
            {
                // Iterating a map gives pairs and iterating a list gives items; in a map only the
                // values are tested. {x: 0, y: 0, z: 0} is all zero, and a single 0.5 in it is
                // enough to make it not so.
                if (!AllZero(value.IsMap() ? item.second : item))
                    return false;
            }
            // An empty map or list holds no zeros, so it does not count as all zero.
            return value.size() > 0;
        }

        /// The piece's fields that reference the members of its child lists, as the piece table's childReferences
        /// ask, in the members' order. A field that holds one reference takes the list's only member.
        void SetChildReferences(size_t index)
        {
            PlacedPiece& piece = m_Pieces[index];
            const PrefabParts* parts = Prefab(piece.type->prefab, piece.mark, piece.context);
            if (parts == nullptr)
                return;
            for (const auto& [list, className] : piece.type->childReferences)
            {
                // The script field usually has the list's name; the table may give another one for
                // it.
                const auto named = piece.type->childFields.find(list);
                const std::string field = named != piece.type->childFields.end() ? named->second : list;
                const SourceObject* script = parts->ScriptWithField(field);
                if (script == nullptr)
                {
                    Error(piece.mark, piece.context,
                          "the prefab of " + piece.type->name + " has no script field '" + field + "' for its members");
                    continue;
                }
                const int fieldIndex = script->layout->root.FindField(field);
                // The shape of the script's field decides between a bare reference and a list of
                // them.
                const bool single =
                    fieldIndex >= 0 &&
                    script->layout->root.fields[static_cast<size_t>(fieldIndex)].shape == FieldShape::Reference;
                size_t count = 0;
                std::string references;
                // Members were appended in the order of their list, so one pass over the pieces
                // keeps that order.
                for (const PlacedPiece& member : m_Pieces)
                {
                    // Both tests are needed, because a piece can have several child lists and
                    // other pieces can have lists of the same name.
                    if (member.parent != static_cast<int>(index) || member.list != list)
                        continue;
                    const PrefabParts* own = Prefab(member.type->prefab, member.mark, member.context);
                    const int32_t localID = own != nullptr ? own->Find(className) : 0;
                    if (localID == 0)
                    {
                        Error(member.mark, member.context,
                              "the member (" + member.type->name + ") has no " + className + " to reference");
                        continue;
                    }
                    // With two members the text grows to "ID, ID"; the brackets are added below
                    // only for a field that holds a list.
                    references +=
                        (references.empty() ? "" : ", ") + std::to_string(CopyLocalID(member.instanceID, localID));
                    count++;
                }
                // A list without members is written as [], which replaces whatever the prefab
                // holds in that field. A single reference has no such empty form here: none or two
                // members are refused.
                if (!single)
                    piece.overrides.push_back(std::to_string(script->localID) + "." + field + ": [" + references + "]");
                else if (count == 1)
                    piece.overrides.push_back(std::to_string(script->localID) + "." + field + ": " + references);
                else
                    Error(piece.mark, piece.context,
                          "a " + piece.type->name + " takes one member in '" + list + "', and this one has " +
                              std::to_string(count));
            }
        }

        /// Turns the ids of a reference field into the local IDs of the components they name.
        bool Reference(const LevelField& field, const std::string& className, const std::string& context,
                       YAML::Node& value)
        {
            // Resolves one id and leaves `out` alone when it fails. The piece must already have
            // its instance ID, since the reference is made from it.
            auto resolve = [&](const YAML::Node& id, YAML::Node& out) -> bool
            {
                // An id that is no scalar becomes an empty name, which is never found, because
                // only pieces with a non-empty id are entered.
                const std::string name = id.IsScalar() ? id.Scalar() : std::string();
                const auto found = m_ByID.find(name);
                if (found == m_ByID.end())
                {
                    Error(field.mark, context, "unknown id '" + name + "'");
                    return false;
                }
                const PlacedPiece& target = *found->second;
                const PrefabParts* parts = Prefab(target.type->prefab, target.mark, target.context);
                const int32_t localID = parts != nullptr ? parts->Find(className) : 0;
                if (localID == 0)
                {
                    Error(field.mark, context,
                          "the piece '" + name + "' (" + target.type->name + ") has no " + className + " to reference");
                    return false;
                }
                // Points the result at a new node, so the id text in the level is not overwritten.
                out.reset(YAML::Node(CopyLocalID(target.instanceID, localID)));
                return true;
            };
            if (field.value.IsSequence())
            {
                YAML::Node list(YAML::NodeType::Sequence);
                bool good = true;
                for (const YAML::Node& id : field.value)
                {
                    YAML::Node item;
                    // resolve stands first so that it still runs after a failure and each unknown
                    // id in the list is reported.
                    good = resolve(id, item) && good;
                    list.push_back(item);
                }
                // A list with a failed id is stored as well, but the callers drop the field when
                // this returns false.
                value.reset(list);
                return good;
            }
            return resolve(field.value, value);
        }

        /// Turns the name of a group of the level into the local ID of that group's intro script.
        bool GroupReference(const LevelField& field, const std::string& context, YAML::Node& value)
        {
            const std::string name = field.value.IsScalar() ? field.value.Scalar() : std::string();
            const int group = GroupIndex(name);
            if (group < 0)
            {
                Error(field.mark, context, "group '" + name + "' names no group of this level");
                return false;
            }
            if (m_Table.introScript.empty())
            {
                Error(field.mark, context, "the piece table names no intro script for a group to be named by");
                return false;
            }
            // The script is the third object of an intro: for group 1 this is 10 + 3 + 2 = 15.
            // Intros are written straight into the scene, so the ID is used as it is, without
            // CopyLocalID.
            value.reset(YAML::Node(GroupObjectID(static_cast<size_t>(group)) + 2));
            return true;
        }

        /// Whether the prefab's script would take the value, by setting it on a copy of the script.
        bool CheckValue(const PrefabParts& parts, const SourceObject& script, const LevelField& field,
                        YAML::Node& value, const std::string& context)
        {
            // The trial runs on a copy, because the prefab's own script is shared by all pieces of
            // the type.
            SourceObject scratch = script;
            // Messages are gathered apart from the level's, so a first attempt that a retry makes
            // good leaves no trace.
            BuildDiagnostics found;
            if (ParseFieldOverride(value, field.mark.line, field.name, *parts.file, scratch, found))
                return true;
            // A script's bool is stored as a byte, written 0 or 1; a level may say true or false.
            if (value.IsScalar() && (value.Scalar() == "true" || value.Scalar() == "false"))
            {
                // Changes the caller's value too, so that the number and not the word is what gets
                // written.
                value.reset(YAML::Node(value.Scalar() == "true" ? 1 : 0));
                BuildDiagnostics again;
                if (ParseFieldOverride(value, field.mark.line, field.name, *parts.file, scratch, again))
                    return true;
            }
            // Reports the first attempt's errors, which speak of the value as the level has it,
            // and places them at the field in the level.
            for (const BuildDiagnostic& entry : found.Entries())
            {
                if (entry.isError)
                    Error(field.mark, context, entry.message);
            }
            return false;
        }

        void SetFrame(const PrefabParts& frame, std::vector<std::string>& overrides)
        {
            // The frame's camera and board plane are the objects holding a camera and a box collider.
            const SourceFile& file = *frame.file;
            int32_t cameraTransform = 0;
            int32_t planeTransform = 0;
            int32_t planeCollider = 0;
            // The first transform that belongs to the object, or 0 when it has none, which the
            // check below takes as missing.
            auto transformOf = [&](int32_t gameObject)
            {
                for (const SourceObject& object : file.objects)
                {
                    if (object.className == "Transform" && LocalReference(object, "m_GameObject") == gameObject)
                        return object.localID;
                }
                return 0;
            };
            // Looks at all objects of the prefab and not just the root's, so camera and plane may
            // sit on children. The first of each kind is used.
            for (const SourceObject& object : file.objects)
            {
                if (object.className == "Camera" && cameraTransform == 0)
                    cameraTransform = transformOf(LocalReference(object, "m_GameObject"));
                else if (object.className == "BoxCollider" && planeCollider == 0)
                {
                    planeCollider = object.localID;
                    planeTransform = transformOf(LocalReference(object, "m_GameObject"));
                }
            }
            if (cameraTransform == 0 || planeTransform == 0)
            {
                m_Diagnostics.ErrorAt(m_Table.displayPath, 0, 0, "frame",
                                      "the frame prefab '" + m_Table.frame +
                                          "' needs a camera and a box-collider plane, each with a transform");
                return;
            }
            // The camera depends on the grid's size alone, so two levels of equal size are framed
            // alike.
            const LevelGrid& grid = m_Level.grid;
            const LevelCamera camera = LevelCameraFor(grid.columns, grid.rows);
            const std::string cameraID = std::to_string(cameraTransform);
            overrides.push_back(
                cameraID + ".m_LocalPosition: " + Vector(camera.position[0], camera.position[1], camera.position[2]));
            overrides.push_back(cameraID + ".m_LocalRotation: {x: " + Number(camera.rotation[0]) +
                                ", y: " + Number(camera.rotation[1]) + ", z: " + Number(camera.rotation[2]) +
                                ", w: " + Number(camera.rotation[3]) + "}");
            // Cell centres run from 0 to columns - 1, so the middle of nine columns is x 4.
            overrides.push_back(std::to_string(planeTransform) +
                                ".m_LocalPosition: " + Vector((grid.columns - 1) / 2.0, 0, (grid.rows - 1) / 2.0));
            // Nine columns cover -0.5 to 8.5. A size of 10 around the centre 4 reaches from -1 to
            // 9 on an unscaled plane, half a cell more on each side. The height of the collider is
            // left to the prefab.
            overrides.push_back(std::to_string(planeCollider) + ".m_Size.x: " + Number(grid.columns + 1));
            overrides.push_back(std::to_string(planeCollider) + ".m_Size.z: " + Number(grid.rows + 1));
            // The script may sit on any object of the frame, so the whole file is searched instead
            // of the root's components; the first script with the field takes it.
            for (const LevelField& field : m_Level.clock)
            {
                const std::string context = "clock, " + field.name;
                const SourceObject* script = nullptr;
                for (const SourceObject& object : file.objects)
                {
                    if (object.layout != nullptr && !object.layout->scriptClassChain.empty() &&
                        object.layout->root.FindField(field.name) >= 0)
                    {
                        script = &object;
                        break;
                    }
                }
                if (script == nullptr)
                {
                    Error(field.mark, context, "unknown field '" + field.name + "' of the level clock");
                    continue;
                }
                YAML::Node value = field.value;
                if (CheckValue(frame, *script, field, value, context))
                    overrides.push_back(std::to_string(script->localID) + "." + field.name + ": " + Flow(value));
            }
        }

        // [SECTION] The scene text

        /// True when the intro script is a script asset's reference ("Scripts.yaml:20", a number after the last
        /// ':'), false when it is a script class ("BoardIntro", "Game.dll:BoardIntro").
        static bool NamesAScriptAsset(const std::string& script)
        {
            const size_t colon = script.rfind(':');
            // The test for something behind the colon is needed because all_of is true for an
            // empty range, which would make "Game.dll:" an asset. The cast is there because
            // isdigit is undefined for negative characters.
            return colon != std::string::npos && colon + 1 < script.size() &&
                   std::all_of(script.begin() + static_cast<std::ptrdiff_t>(colon) + 1, script.end(),
                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        }

        /// A board intro object with the board tag, with the table's intro script and its fields if it names one.
        std::string EmitIntro(int32_t objectID, const std::string& name, const std::vector<std::string>& fields) const
        {
            // Without an intro script the object has a transform alone, and the third ID stays
            // unused.
            const bool script = !m_Table.introScript.empty();
            // The transform takes the next ID and the script the one after. GroupReference and
            // Emit work out the same numbers, so the three have to change together.
            std::string text =
                "  - class: GameObject\n    id: " + std::to_string(objectID) + "\n    m_Name: " + Quoted(name) +
                "\n    m_Tag: " + Quoted(m_Table.boardTag) + "\n    m_Component: [" + std::to_string(objectID + 1) +
                (script ? ", " + std::to_string(objectID + 2) : std::string()) + "]\n    m_IsActive: 1\n";
            text += "  - class: Transform\n    id: " + std::to_string(objectID + 1) +
                    "\n    m_GameObject: " + std::to_string(objectID) + "\n";
            if (script)
            {
                // An asset is named through m_Script and a class through script, so the key
                // depends on the form of the table's entry.
                text += "  - class: MonoBehaviour\n    id: " + std::to_string(objectID + 2) +
                        "\n    m_GameObject: " + std::to_string(objectID) +
                        (NamesAScriptAsset(m_Table.introScript) ? "\n    m_Script: " : "\n    script: ") +
                        Quoted(m_Table.introScript) + "\n";
                for (const std::string& line : fields)
                    text += "    " + line + "\n";
            }
            return text;
        }

        /// A marker: an object with a transform alone, under the member `owner`, at the cell.
        static std::string EmitMarker(int32_t objectID, const std::string& name, const PlacedPiece& owner,
                                      const LevelCell& cell)
        {
            // Uses the member's place in the scene, so a member with its own cell and one standing
            // on its piece are handled alike.
            const LocalOffset offset = OffsetFrom(owner, cell);
            const double x = offset.x;
            const double z = offset.z;
            std::string text = "  - class: GameObject\n    id: " + std::to_string(objectID) +
                               "\n    m_Name: " + Quoted(name) + "\n    m_Component: [" + std::to_string(objectID + 1) +
                               "]\n    m_IsActive: 1\n";
            // The father is the member's root transform as copied into its instance. The negative
            // height brings the marker down to the ground when the member stands above it.
            text += "  - class: Transform\n    id: " + std::to_string(objectID + 1) +
                    "\n    m_GameObject: " + std::to_string(objectID) +
                    "\n    m_Father: " + std::to_string(CopyLocalID(owner.instanceID, owner.ownTransform)) +
                    "\n    m_LocalPosition: " + Vector(x, -owner.world[1], z) + "\n";
            return text;
        }

        // The first group starts at 10, the second at 13 and the third at 16.
        static int32_t GroupObjectID(size_t index) { return kFirstGroupID + 3 * static_cast<int32_t>(index); }

        std::string Emit(const std::vector<std::string>& frameOverrides) const
        {
            // Prints what the earlier steps prepared and reports nothing. The order is frame,
            // board intro, group intros, then each piece followed by its markers.
            std::string text = "objects:\n";
            text += "  - instance: \"" + m_Table.frame + "\"\n    id: " + std::to_string(kFrameID) + "\n";
            text += "    overrides:\n";
            for (const std::string& entry : frameOverrides)
                text += "      " + entry + "\n";
            // EmitIntro derives its IDs by adding 1 and 2, while the transform's constant is used
            // below as a parent, so the constants have to agree with that.
            static_assert(kIntroTransformID == kIntroObjectID + 1 && kIntroScriptID == kIntroObjectID + 2);
            text += EmitIntro(kIntroObjectID, "Board", m_BoardFields);
            for (size_t i = 0; i < m_Level.groups.size(); i++)
                text += EmitIntro(GroupObjectID(i), m_Level.groups[i].name, m_GroupFields[i]);
            // With five pieces, numbered 100 to 104, the first marker takes 105 and 106 and the
            // next one 107 and 108.
            int32_t nextMarkerID = kFirstPieceID + static_cast<int32_t>(m_Pieces.size());
            for (const PlacedPiece& piece : m_Pieces)
            {
                const int group = piece.group.empty() ? -1 : GroupIndex(piece.group);
                // Pieces without a group go under the board's transform, the others under their
                // group's, which follows the group's object by one.
                int32_t parent = group < 0 ? kIntroTransformID : GroupObjectID(static_cast<size_t>(group)) + 1;
                // A member hangs under its piece, whatever its group would say.
                if (piece.parent >= 0)
                    parent = piece.parentTransform;
                text += "  - instance: " + Quoted(piece.type->prefab) +
                        "\n    id: " + std::to_string(piece.instanceID) + "\n    parent: " + std::to_string(parent) +
                        "\n    overrides:\n";
                for (const std::string& entry : piece.overrides)
                    text += "      " + entry + "\n";
                for (size_t i = 0; i < piece.markers.size(); i++)
                {
                    // Markers are named "0", "1" and so on in the order of the cells, starting
                    // anew for each member, while their IDs go on counting through the whole
                    // scene.
                    text += EmitMarker(nextMarkerID, std::to_string(i), piece, piece.markers[i]);
                    nextMarkerID += 2;
                }
            }
            return text;
        }

        const LevelSource& m_Level;
        const LevelPieceTable& m_Table;
        const SourceLookup& m_Find;
        BuildDiagnostics& m_Diagnostics;
        // Grows only until PlaceChildren is done. After that other members hold pointers into it.
        std::vector<PlacedPiece> m_Pieces;
        // The cells that can be stood on, filled from the grid alone and read by the piece, member
        // and solution checks.
        std::set<LevelCell> m_Floor;
        std::map<std::string, PlacedPiece*> m_ByID;
        std::map<std::string, std::unique_ptr<PrefabParts>> m_Prefabs;
        std::vector<std::string> m_BoardFields;
        // One entry for each group of the level, in the same order, so that Emit can use one index
        // for both.
        std::vector<std::vector<std::string>> m_GroupFields;
    };
} // namespace

LevelCamera LevelCameraFor(int32_t columns, int32_t rows)
{
    LevelCamera camera;
    // The camera is only tilted about X, by a fixed pitch, and the quaternion takes half of that
    // angle. The other two parts of the rotation keep their defaults.
    const double pitch = kLevelCameraPitch * kPi / 180.0;
    camera.rotation[0] = std::sin(pitch / 2);
    camera.rotation[3] = std::cos(pitch / 2);
    const double centre[3] = {(columns - 1) / 2.0, 0, (rows - 1) / 2.0};
    // The grid's outer edges, half a cell beyond the outer cells' centres.
    const double corners[4][3] = {
        {-0.5, 0, -0.5}, {columns - 0.5, 0, -0.5}, {-0.5, 0, rows - 0.5}, {columns - 0.5, 0, rows - 0.5}};
    // Puts the camera at the given distance back along its line of sight to the board's centre, so
    // changing the distance never moves the centre out of the middle. It fits when the four
    // corners stay inside the margin in each of the views.
    auto fits = [&](double distance)
    {
        LevelCamera trial = camera;
        trial.position[0] = centre[0];
        trial.position[1] = distance * std::sin(pitch);
        trial.position[2] = centre[2] - distance * std::cos(pitch);
        for (const LevelView& view : kLevelViews)
        {
            for (const auto& corner : corners)
            {
                double x = 0;
                double y = 0;
                if (!ProjectToLevelView(trial, view, corner, x, y) || x < kViewMargin || x > 1 - kViewMargin ||
                    y < kViewMargin || y > 1 - kViewMargin)
                    return false;
            }
        }
        return true;
    };
    // Far enough is found by halving; the answer is rounded up to a hundredth so that it prints exactly.
    double near = 0.1;
    // The upper end is taken to fit without being tested. Halving works because moving back makes
    // the board smaller, so beyond a distance that fits the farther ones fit too.
    double far = 10000;
    // Sixty halvings shrink the starting gap of about 10000 to less than a millionth of a
    // millionth, so the two ends practically meet.
    for (int i = 0; i < 60; i++)
    {
        const double middle = (near + far) / 2;
        (fits(middle) ? far : near) = middle;
    }
    // Takes the end that fitted, and rounding up can only move the camera back: 12.341 becomes
    // 12.35.
    const double distance = std::ceil(far * 100) / 100;
    camera.position[0] = centre[0];
    // Rounded to thousandths to keep the printed numbers short, which moves the camera by at most
    // half a thousandth on each axis.
    camera.position[1] = std::round(distance * std::sin(pitch) * 1000) / 1000;
    camera.position[2] = std::round((centre[2] - distance * std::cos(pitch)) * 1000) / 1000;
    return camera;
}

// Gives the point's place in the view as shares of its width and height, with 0.5, 0.5 in the
// middle and y growing upwards. Returns false for a point that is not in front of the camera and
// then leaves x and y alone.
bool ProjectToLevelView(const LevelCamera& camera, const LevelView& view, const double point[3], double& x, double& y)
{
    // The camera's axes from its rotation (x, y, z, w): right, up and forward, the way it looks along +Z.
    const double qx = camera.rotation[0], qy = camera.rotation[1], qz = camera.rotation[2], qw = camera.rotation[3];
    // These are the columns of the rotation matrix, which holds only for a quaternion of unit
    // length.
    const double right[3] = {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy)};
    const double up[3] = {2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx)};
    const double forward[3] = {2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy)};
    const double v[3] = {point[0] - camera.position[0], point[1] - camera.position[1], point[2] - camera.position[2]};
    auto dot = [&](const double a[3]) { return a[0] * v[0] + a[1] * v[1] + a[2] * v[2]; };
    // The distance along the line of sight, not the straight distance to the point; perspective
    // divides by this one.
    const double depth = dot(forward);
    // At 0 the division below would fail, and behind the camera it would mirror the point into the
    // view.
    if (depth <= 0)
        return false;
    // Dividing by 360 turns degrees into half the angle in radians: a field of view of 60 gives
    // the tangent of 30 degrees, about 0.577.
    const double tanHalf = std::tan(view.verticalFieldOfView * kPi / 360.0);
    // The cast comes before the division, so integer sizes do not lose the fraction.
    const double aspect = static_cast<double>(view.width) / view.height;
    // At the right edge the sideways distance equals depth * tanHalf * aspect, so x becomes 0.5 +
    // 0.5 = 1.
    x = 0.5 + 0.5 * dot(right) / (depth * tanHalf * aspect);
    y = 0.5 + 0.5 * dot(up) / (depth * tanHalf);
    return true;
}

bool BuildLevelScene(const LevelSource& level, const LevelPieceTable& table, const SourceLookup& find,
                     std::string& sceneText, BuildDiagnostics& diagnostics)
{
    // A new writer for each call, since it gathers its state in members.
    LevelSceneWriter writer(level, table, find, diagnostics);
    return writer.Write(sceneText);
}

bool IsLevelSourceName(const std::string& name)
{
    // Looks at the ending alone and distinguishes upper and lower case.
    return name.ends_with(".level");
}

bool ExpandLevelPattern(const std::string& pattern, const std::vector<std::string>& names,
                        std::vector<std::string>& levels)
{
    const std::string suffix = "/*.level";
    // False says that the pattern is none of this kind, and `levels` is left untouched. A pattern
    // that matches no name still returns true, with an empty list.
    if (pattern != "*.level" && !pattern.ends_with(suffix))
        return false;
    const std::string folder = pattern.substr(0, pattern.size() - std::string("*.level").size());
    // Just one star, standing for the file name, is supported.
    if (folder.find('*') != std::string::npos)
        return false;
    std::vector<std::pair<int64_t, std::string>> found;
    for (const std::string& name : names)
    {
        if (name.starts_with(folder) && IsLevelSourceName(name) && name.find('/', folder.size()) == std::string::npos)
            found.emplace_back(LevelNumberOfName(name), name);
    }
    // Pairs compare by number first and by name on a tie, so level 2 comes before level 10, which
    // sorting by name would turn round.
    std::sort(found.begin(), found.end());
    levels.clear();
    for (const auto& entry : found)
        levels.push_back(entry.second);
    return true;
}

bool BuildLevelSceneFromText(const std::string& levelText, const std::string& name, const std::string& displayPath,
                             const std::string& tableText, const std::string& tableDisplayPath,
                             const SourceLookup& find, std::string& sceneText, BuildDiagnostics& diagnostics)
{
    LevelPieceTable table;
    table.displayPath = tableDisplayPath;
    // Without a usable table no piece of the level can be looked up, so this failure ends the
    // build at once.
    if (!ParseLevelPieceTable(tableText, table, diagnostics))
        return false;
    LevelSource level;
    level.displayPath = displayPath;
    // A fault here is remembered and does not end the build yet; the checks further down can still
    // find others.
    bool good = ParseLevelSource(levelText, level, diagnostics);
    const size_t slash = name.find_last_of('/');
    // Cuts off the folder and the six characters of ".level": "Levels/Level12.level" leaves
    // "Level12". The name must have that ending, since a shorter one would make the unsigned
    // length wrap round.
    const std::string stem = name.substr(slash == std::string::npos ? 0 : slash + 1,
                                         name.size() - (slash == std::string::npos ? 0 : slash + 1) - 6);
    const int64_t number = LevelNumberOfName(name);
    // Building the name again from its number and comparing catches leading zeros: with the prefix
    // "Level", "Level07" gives 7 and so "Level7", which differs.
    if (number < 1 || stem != table.levelPrefix + std::to_string(number))
    {
        diagnostics.Error(displayPath, 0, std::string(),
                          "a level file is named '" + table.levelPrefix + "' and its number, without leading zeros");
        good = false;
    }
    // A grid read whole is enough for the builder's checks, so one run reports the level's other faults too.
    if (level.grid.columns == 0)
        return false;
    // Can succeed although parsing or the name failed, in which case the scene text is filled in
    // and the result is still false. Callers should go by the return value and not by the text.
    const bool built = BuildLevelScene(level, table, find, sceneText, diagnostics);
    return good && built;
}
