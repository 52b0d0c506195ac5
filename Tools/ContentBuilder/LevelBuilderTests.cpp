// The level builder over the fixture project (LevelFixtures/Tree): grids into tiles, fences and closed cells under
// the board intro, pieces with their script fields and references, one frame per level with a camera that shows
// the whole board, and the levels in number order after the front-end scenes. The built files are read back
// through the object dump.

#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/LevelTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using LevelTest::BuiltScene;
    using LevelTest::LevelProject;

    /// The board pieces of a built scene, in file order, as "Name(x,z)@yaw".
    std::vector<std::string> BoardPieces(const BuiltScene& scene)
    {
        // Only direct children of the board intro are listed, so neither the members below a piece
        // nor the pieces of a group show up. A scene without a "Board" gives an empty list, which
        // a comparison then reports as missing pieces.
        std::vector<std::string> pieces;
        const YAML::Node board = scene.TransformNamed("Board");
        if (!board)
            return pieces;
        for (const YAML::Node& child : scene.Children(board["id"].as<int64_t>()))
            pieces.push_back(scene.Describe(child));
        return pieces;
    }

    // `level` is the whole text of the level source. `pieces` is compared as a list, so it fixes
    // the order of the pieces as well as their places.
    struct GridCase
    {
        const char* name;
        const char* level;
        std::vector<std::string> pieces;
    };

    // The test framework finds this by its argument type and shows the short name where it would
    // otherwise print the parameter's contents.
    void PrintTo(const GridCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class LevelGridBuildTest : public ::testing::TestWithParam<GridCase>
    {
    };

    TEST_P(LevelGridBuildTest, GivesTheBoardItsTilesFencesAndPieces)
    {
        LevelProject project;
        project.Write("Levels/Board-1.level", GetParam().level);
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        // The project's menu scene comes first in its build settings and the levels follow it, so
        // Board-1 is the second scene and is stored as "level0".
        const BuiltScene scene(project.Dump("level0"));
        EXPECT_EQ(BoardPieces(scene), GetParam().pieces);
    }

    // The expected lists follow the grid text from its top line down, while rows count up from the
    // bottom. In OuterWalls the top line gives the fence at z = 1, the cell line gives the left
    // wall, the tile and the right wall, both walls turned 90, and the bottom line gives the fence
    // at z = 0. In InnerFenceAndHole the blank in place of the last glyph leaves (1,0) without a
    // tile. Descriptions carry the object's name and not the piece type, so the Flyer reads
    // "Arrow".
    INSTANTIATE_TEST_SUITE_P(
        Grids, LevelGridBuildTest,
        ::testing::Values(GridCase{"OneTile", "grid: |\n  + +\n   . \n  + +\n", {"Tile(0,0)"}},
                          // The top edge's fences stand on row `rows`, the right edge's on column `columns`.
                          GridCase{"OuterWalls",
                                   "grid: |\n  +-+\n  |.|\n  +-+\n",
                                   {"Fence(0,1)", "Fence(0,0)@90", "Tile(0,0)", "Fence(1,0)@90", "Fence(0,0)"}},
                          GridCase{"InnerFenceAndHole",
                                   "grid: |\n  + + +\n   .|. \n  + +-+\n   .   \n  + + +\n",
                                   {"Tile(0,1)", "Fence(1,1)@90", "Tile(1,1)", "Fence(1,1)", "Tile(0,0)"}},
                          // A glyph that needs a tile gets one laid first; a closed cell is no floor.
                          GridCase{"PadOnItsTileAndABlock",
                                   "grid: |\n  + + +\n   P # \n  + + +\n",
                                   {"Tile(0,0)", "Arrow(0,0)", "Block(1,0)"}},
                          GridCase{
                              "ListPiecesFollowTheGrid",
                              "grid: |\n  + + +\n   . . \n  + + +\npieces:\n  - {type: Arrow, cell: [1, 0], yaw: 270}\n"
                              "  - {type: Flyer, at: [3, 0, -2]}\n",
                              {"Tile(0,0)", "Tile(1,0)", "Arrow(1,0)@270", "Arrow(3,-2)"}}));

    /// The script component of the piece whose transform is the `index`th child of the board.
    YAML::Node PieceScript(const BuiltScene& scene, size_t index)
    {
        // `index` counts tiles and fences too, in the order BoardPieces gives. An index past the
        // end, or a piece without a script, gives an empty node that the caller can test; the
        // "Board" itself must exist, since its id is read without a check.
        const std::vector<YAML::Node> children = scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>());
        if (index >= children.size())
            return YAML::Node();
        const std::vector<YAML::Node> scripts =
            scene.Components(BuiltScene::Reference(children[index]["m_GameObject"]), "MonoBehaviour");
        return scripts.empty() ? YAML::Node() : scripts[0];
    }

    TEST(LevelBuilderTest, FieldsOverrideThePrefabsByNameAndReferencesNameTheRightComponents)
    {
        // The first list entry has no type: it finds the piece the glyph P has already placed on
        // (1, 0) and adds an id and fields to it, so it makes no piece of its own. That is why
        // three tiles, the pad and one arrow make five pieces.
        LevelProject project;
        project.Write("Levels/Board-1.level", R"(grid: |
  + + + +
   . P . 
  + + + +
pieces:
  - {cell: [1, 0], id: pad, yaw: 90, whole: 9, first: true, text: "007"}
  - type: Arrow
    cell: [0, 0]
    id: left
    real: 2.5
    v3: {x: 1, y: 2, z: 3}
    intKind: 2
    ints: [4, 5, 6]
    target: pad
    sibling: pad
    targets: [pad, left]
)");
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        const BuiltScene scene(project.Dump("level0"));
        const std::vector<std::string> pieces = BoardPieces(scene);
        ASSERT_EQ(pieces.size(), 5u) << ::testing::PrintToString(pieces);
        // Tiles (0,0), (1,0), the pad, tile (2,0), then the listed arrow.
        const YAML::Node pad = PieceScript(scene, 2);
        // The listed arrow comes after everything the grid gives, whatever cell it names: it
        // stands on (0, 0) and is still the last of the five.
        const YAML::Node left = PieceScript(scene, 4);
        ASSERT_TRUE(pad && left) << ::testing::PrintToString(pieces);
        EXPECT_EQ(pad["whole"].as<int>(), 9) << "set by an entry without a type, on the glyph's piece";
        EXPECT_EQ(pad["first"].as<int>(), 1) << "a bool written true";
        EXPECT_EQ(pad["text"].as<std::string>(), "007") << "a quoted text stays a text";
        EXPECT_EQ(pieces[2], "Arrow(1,0)@90") << "the entry's yaw turns the glyph's piece";
        EXPECT_EQ(pad["real"].as<double>(), 0.25) << "what the level leaves out keeps the prefab's value";
        EXPECT_EQ(left["whole"].as<int>(), 5);
        EXPECT_EQ(left["real"].as<double>(), 2.5);
        EXPECT_EQ(left["v3"]["z"].as<double>(), 3);
        EXPECT_EQ(left["intKind"].as<int>(), 2);
        EXPECT_EQ(left["ints"].size(), 3u);
        EXPECT_EQ(left["ints"][2].as<int>(), 6);

        // `target` and `sibling` both say "pad" but must come out as different ids. The class each
        // field expects decides whether the piece's transform or its script component is taken.
        const std::vector<YAML::Node> children = scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>());
        EXPECT_EQ(BuiltScene::Reference(left["target"]), children[2]["id"].as<int64_t>())
            << "a Transform reference names the pad's transform";
        EXPECT_EQ(BuiltScene::Reference(left["sibling"]), pad["id"].as<int64_t>())
            << "a script reference names the pad's script component";
        ASSERT_EQ(left["targets"].size(), 2u);
        // The second entry names the arrow that holds the list, so a piece's own id has to resolve
        // as well.
        EXPECT_EQ(BuiltScene::Reference(left["targets"][1]), children[4]["id"].as<int64_t>());
    }

    TEST(LevelBuilderTest, ChildListsGiveNumberedMembersWithTheirFieldsAndTheirCellsGiveMarkers)
    {
        // The chain covers members with and without `cells`, the spawner covers a walker in its
        // child list, and the last arrow refers to "second", an id given to a member and not to a
        // piece of the board.
        LevelProject project;
        project.Write("Levels/Board-1.level", R"(grid: |
  + + + +
   . . . 
  + + + +
   . . . 
  + + + +
pieces:
  - type: Chain
    cell: [1, 0]
    yaw: 90
    items:
      - {whole: 3, cells: [[2, 1], [0, 0]]}
      - {id: second, real: 1.5}
  - type: Spawner
    cell: [2, 1]
    walkers:
      - {whole: 2}
  - {type: Arrow, cell: [0, 1], target: second}
)");
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        const BuiltScene scene(project.Dump("level0"));
        const std::vector<YAML::Node> board = scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>());
        // Two rows of three cells give six tiles at indices 0 to 5; the three listed pieces follow
        // at 6, 7 and 8 in the order of the list.
        ASSERT_EQ(board.size(), 9u) << ::testing::PrintToString(BoardPieces(scene));
        EXPECT_EQ(scene.Describe(board[6]), "Arrow(1,0)@90") << "the chain";
        EXPECT_EQ(scene.Describe(board[7]), "Arrow(2,1)") << "the spawner, directly under the intro";

        // Describes the direct children in file order, with places relative to the given
        // transform.
        auto members = [&](const YAML::Node& transform)
        {
            std::vector<std::string> names;
            for (const YAML::Node& child : scene.Children(transform["id"].as<int64_t>()))
                names.push_back(scene.Describe(child));
            return names;
        };
        EXPECT_EQ(members(board[6]), (std::vector<std::string>{"0(0,0)", "1(0,0)"}))
            << "members stand at their piece's place, unturned, named by their place in the list";
        // A parent turned by 90 has its local z along the world's x and its local x against the
        // world's z, so a world offset (dx, dz) reads as (-dz, dx) below it. Cell (2, 1) is (1, 1)
        // away from the chain and becomes (-1, 1); cell (0, 0) is (-1, 0) away and becomes (0,
        // -1).
        const std::vector<YAML::Node> items = scene.Children(board[6]["id"].as<int64_t>());
        ASSERT_EQ(items.size(), 2u);
        // The chain stands on (1, 0) turned 90: the marker of cell (2, 1) is one cell to its local left (-x) and
        // one ahead (+z), that of (0, 0) one behind.
        EXPECT_EQ(members(items[0]), (std::vector<std::string>{"0(-1,1)", "1(0,-1)"}));
        EXPECT_TRUE(members(items[1]).empty());
        EXPECT_EQ(members(board[7]), std::vector<std::string>{"0(0,0)"}) << "the spawner's walker";

        // Goes from the transform to its object and takes the first script on it; an object
        // without a script gives an empty node.
        auto script = [&](const YAML::Node& transform)
        {
            const std::vector<YAML::Node> found =
                scene.Components(BuiltScene::Reference(transform["m_GameObject"]), "MonoBehaviour");
            return found.empty() ? YAML::Node() : found[0];
        };
        ASSERT_TRUE(script(items[0]) && script(items[1]));
        EXPECT_EQ(script(items[0])["whole"].as<int>(), 3);
        EXPECT_EQ(script(items[1])["whole"].as<int>(), 5) << "what a member leaves out keeps the prefab's value";
        EXPECT_EQ(script(items[1])["real"].as<double>(), 1.5);
        // The walker hangs below the spawner and not below the board, so it is reached through the
        // spawner's children.
        EXPECT_EQ(script(scene.Children(board[7]["id"].as<int64_t>())[0])["whole"].as<int>(), 2);
        EXPECT_EQ(BuiltScene::Reference(script(board[8])["target"]), items[1]["id"].as<int64_t>())
            << "a member's id names it for references";
        EXPECT_FALSE(script(board[6])["items"]) << "a child list is no field of its piece";
    }

    TEST(LevelBuilderTest, AMemberWithACellStandsThereAndItsPieceReferencesItsMembersInOrder)
    {
        // `targets` does two jobs here: its entries become members below the gateway, and the
        // script field of that name is filled with references to them. The empty entry in the
        // middle must keep its place in both, or the references after it would shift.
        LevelProject project;
        project.Write("Levels/Board-1.level", R"(grid: |
  + + + +
   . . . 
  + + + +
   . . . 
  + + + +
pieces:
  - type: Gateway
    cell: [1, 0]
    yaw: 90
    targets: [{cell: [2, 1]}, {}, {cell: [0, 0], whole: 7}]
    v3: {x: 0, y: 0, z: 1}
)");
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        const BuiltScene scene(project.Dump("level0"));
        const std::vector<YAML::Node> board = scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>());
        // Six tiles and the gateway, which is therefore the last child.
        ASSERT_EQ(board.size(), 7u) << ::testing::PrintToString(BoardPieces(scene));
        const YAML::Node gateway = board[6];
        // The order of these children is the order of the list, so the same index serves for the
        // expected names and for the references compared below.
        const std::vector<YAML::Node> members = scene.Children(gateway["id"].as<int64_t>());
        std::vector<std::string> names;
        for (const YAML::Node& member : members)
            names.push_back(scene.Describe(member));
        // The gateway on (1, 0) turned 90: (2, 1) is one cell to its local left (-x) and one ahead (+z), (0, 0) one
        // behind; a member without a cell stands at its piece's place.
        EXPECT_EQ(names, (std::vector<std::string>{"0(-1,1)", "1(0,0)", "2(0,-1)"}));
        const std::vector<YAML::Node> scripts =
            scene.Components(BuiltScene::Reference(gateway["m_GameObject"]), "MonoBehaviour");
        ASSERT_EQ(scripts.size(), 1u);
        // The references hold the ids of the members' transforms, not those of their objects or
        // scripts.
        const YAML::Node targets = scripts[0]["targets"];
        ASSERT_EQ(targets.size(), 3u);
        for (size_t i = 0; i < 3; i++)
            EXPECT_EQ(BuiltScene::Reference(targets[i]), members[i]["id"].as<int64_t>()) << "member " << i;
        EXPECT_EQ(scripts[0]["v3"]["z"].as<double>(), 1) << "a vector that is not all zeros is taken";
    }

    TEST(LevelBuilderTest, APieceWhoseFieldTakesOneReferenceTakesItsOnlyMemberThroughTheFieldTheTableNames)
    {
        // The level writes `exit`, while the script receives the member through `target`. The two
        // names differ, so the test can tell a redirected field from one set under the list's own
        // name.
        LevelProject project;
        project.Write("Levels/Board-1.level", R"(grid: |
  + + + +
   . . . 
  + + + +
   . . . 
  + + + +
pieces:
  - {type: Portal, cell: [0, 0], exit: [{cell: [2, 1]}]}
)");
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        const BuiltScene scene(project.Dump("level0"));
        // `portal` holds the transform of the board intro. The portal piece is `piece` below: the
        // last child of the board, since listed pieces come after the grid's tiles.
        const YAML::Node portal = scene.TransformNamed("Board");
        const std::vector<YAML::Node> board = scene.Children(portal["id"].as<int64_t>());
        const YAML::Node& piece = board.back();
        const std::vector<YAML::Node> members = scene.Children(piece["id"].as<int64_t>());
        ASSERT_EQ(members.size(), 1u);
        // The portal stands unturned on (0, 0), so the member's place relative to it is the same
        // as its cell.
        EXPECT_EQ(scene.Describe(members[0]), "0(2,1)") << "on its own cell";
        const std::vector<YAML::Node> scripts =
            scene.Components(BuiltScene::Reference(piece["m_GameObject"]), "MonoBehaviour");
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(BuiltScene::Reference(scripts[0]["target"]), members[0]["id"].as<int64_t>())
            << "the field the table names holds the member itself, not a list";
        EXPECT_FALSE(scripts[0]["exit"]) << "the list's own name is no field";
    }

    TEST(LevelBuilderTest, EachLevelHasOneFrameWhoseCameraShowsTheWholeBoardInEveryView)
    {
        LevelProject project;
        // A long board: the fitting is set by its length, a wide one's by its width.
        project.Write("Levels/Board-1.level", "grid: |\n  + + + + + + + +\n   . . . . . . . \n  + + + + + + + +\n"
                                              "   . . . . . . . \n  + + + + + + + +\nclock: {whole: 60}\n");
        // One column by five rows, the opposite shape to Board-1 with seven columns by two, so the
        // camera has to fit the board's width in one level and its depth in the other.
        project.Write("Levels/Board-2.level", "grid: |\n  + +\n   . \n  + +\n   . \n  + +\n   . \n  + +\n"
                                              "   . \n  + +\n   . \n  + +\n");
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        // `columns` and `rows` repeat the size of the grids written above and must be changed
        // along with them, as every expected place and size below is worked out from them.
        struct Board
        {
            const char* file;
            int columns;
            int rows;
        };
        for (const Board& board : {Board{"level0", 7, 2}, Board{"level1", 1, 5}})
        {
            SCOPED_TRACE(board.file);
            const BuiltScene scene(project.Dump(board.file));
            EXPECT_EQ(scene.OfClass("Camera").size(), 1u) << "one frame";
            EXPECT_EQ(scene.OfClass("Light").size(), 1u);
            const YAML::Node transform = scene.TransformNamed("Main Camera");
            ASSERT_TRUE(transform);
            // The camera is put together again from the built file, so the projection below tests
            // the stored numbers and not the builder's own result in memory. The key of each
            // component is one letter cut from "xyz" or "xyzw", whose order is that of the arrays.
            LevelCamera camera;
            for (int i = 0; i < 3; i++)
                camera.position[i] = transform["m_LocalPosition"][std::string(1, "xyz"[i])].as<double>();
            for (int i = 0; i < 4; i++)
                camera.rotation[i] = transform["m_LocalRotation"][std::string(1, "xyzw"[i])].as<double>();
            // A turn about the x axis alone stores the sine of half its angle in x. At 60 degrees
            // that is sin 30 = 0.5, and twice its arc sine gives the 60 back.
            EXPECT_NEAR(std::asin(camera.rotation[0]) * 2 * 180 / M_PI, 60, 1e-4) << "looking down at 60 degrees";
            // Cells have their centres on whole numbers from 0, so seven columns run from 0 to 6
            // with the middle at 3, and a single column has its middle at 0.
            EXPECT_DOUBLE_EQ(camera.position[0], (board.columns - 1) / 2.0) << "over the board's centre";
            // The smallest gap between a board corner and the edge of the screen, over all views,
            // as a share of the screen. The start value of 1 is more than any corner inside the
            // screen can give.
            double nearest = 1;
            for (const LevelView& view : kLevelViews)
            {
                // The outer edges lie half a cell beyond the outer centres: -0.5 and 6.5 for seven
                // columns. The board is flat and in front of the camera, so when its four corners
                // are on the screen everything between them is too.
                for (const double x : {-0.5, board.columns - 0.5})
                {
                    for (const double z : {-0.5, board.rows - 0.5})
                    {
                        const double corner[3] = {x, 0, z};
                        double u = 0;
                        double v = 0;
                        // Must hold before `u` and `v` are looked at, as a corner behind the
                        // camera has no place in the view.
                        ASSERT_TRUE(ProjectToLevelView(camera, view, corner, u, v));
                        EXPECT_GT(u, 0);
                        EXPECT_LT(u, 1);
                        EXPECT_GT(v, 0);
                        EXPECT_LT(v, 1);
                        // Takes the distances to the left, right, bottom and top edge. The checks
                        // above keep the corners inside, this one keeps the camera close: a camera
                        // standing far too high would pass them and fail the limit after the
                        // loops.
                        nearest = std::min({nearest, u, 1 - u, v, 1 - v});
                    }
                }
            }
            EXPECT_LT(nearest, 0.1) << "the tightest view is filled: the camera is not much farther than needed";
            const YAML::Node plane = scene.TransformNamed("Board Plane");
            ASSERT_TRUE(plane);
            // The same middle as for the columns: 0.5 for two rows, 2 for five.
            EXPECT_EQ(plane["m_LocalPosition"]["z"].as<double>(), (board.rows - 1) / 2.0);
            const std::vector<YAML::Node> colliders = scene.OfClass("BoxCollider");
            ASSERT_EQ(colliders.size(), 1u);
            // Seven columns by two rows ask for a collider of 8 by 3, one by five for 2 by 6.
            EXPECT_EQ(colliders[0]["m_Size"]["x"].as<int>(), board.columns + 1) << "the grid plus one cell";
            EXPECT_EQ(colliders[0]["m_Size"]["z"].as<int>(), board.rows + 1);
            const YAML::Node intro = scene.TransformNamed("Board");
            ASSERT_TRUE(intro);
            const YAML::Node* introObject = scene.Get(BuiltScene::Reference(intro["m_GameObject"]));
            ASSERT_NE(introObject, nullptr);
            EXPECT_NE((*introObject)["m_Tag"].as<int>(), 0) << "the intro carries the board tag, not Untagged";
        }
        // Board-1 is the one level here with a `clock:` entry, so the clock is looked up outside
        // the loop and in its scene alone.
        const BuiltScene first(project.Dump("level0"));
        const YAML::Node clock = first.TransformNamed("Level Clock");
        ASSERT_TRUE(clock);
        const std::vector<YAML::Node> clockScripts =
            first.Components(BuiltScene::Reference(clock["m_GameObject"]), "MonoBehaviour");
        ASSERT_EQ(clockScripts.size(), 1u);
        EXPECT_EQ(clockScripts[0]["whole"].as<int>(), 60) << "the level's clock fields set on the frame's clock";
    }

    TEST(LevelBuilderTest, LevelsFollowTheFrontEndScenesInNumberOrderAndRebuildTheSameBytes)
    {
        LevelProject project;
        const std::string grid = "grid: |\n  + +\n   . \n  + +\n";
        // Written neither in number order nor as text would sort them: by name Board-10 would come
        // before Board-2. The expected list can thus only come from comparing the numbers.
        for (const char* name : {"Levels/Board-10.level", "Levels/Board-2.level", "Levels/Board-1.level"})
            project.Write(name, grid);
        BuildDiagnostics diagnostics;
        CommitReport first;
        ASSERT_TRUE(project.Build(diagnostics, &first)) << diagnostics.FormatAll();
        const BuiltScene settings(project.Dump("mainData"));
        const std::vector<YAML::Node> buildSettings = settings.OfClass("BuildSettings");
        ASSERT_EQ(buildSettings.size(), 1u);
        std::vector<std::string> levels;
        for (const YAML::Node& level : buildSettings[0]["levels"])
            levels.push_back(level.as<std::string>());
        EXPECT_EQ(levels, (std::vector<std::string>{"Scenes/Menu.yaml", "Levels/Board-1.level", "Levels/Board-2.level",
                                                    "Levels/Board-10.level"}))
            << "whose file names give the scenes 'Board-1', 'Board-2' and 'Board-10'";

        // Keeps the bytes of every built file, so that the rebuild is checked in two ways: by what
        // its report says was written and by what is really in the folder afterwards.
        std::map<std::string, std::vector<uint8_t>> built;
        for (const std::string& file : project.DataFiles())
            built[file] = project.Bytes(file);
        CommitReport again;
        ASSERT_TRUE(project.Build(diagnostics, &again)) << diagnostics.FormatAll();
        EXPECT_TRUE(again.written.empty()) << "an unchanged rebuild writes nothing";
        for (const auto& [file, bytes] : built)
            EXPECT_EQ(project.Bytes(file), bytes) << file;

        // Level 2 is the third scene: level1 and sharedassets2.assets.
        project.Write("Levels/Board-2.level", "grid: |\n  + + +\n   . . \n  + + +\n");
        // "level1" has to be rewritten, because the level has gained a cell.
        // "sharedassets2.assets" may be rewritten but need not be, and a change in any other file
        // means that one level's edit has spread.
        CommitReport touched;
        ASSERT_TRUE(project.Build(diagnostics, &touched)) << diagnostics.FormatAll();
        const std::set<std::string> written(touched.written.begin(), touched.written.end());
        EXPECT_EQ(written.count("level1"), 1u);
        for (const std::string& file : written)
            EXPECT_TRUE(file == "level1" || file == "sharedassets2.assets") << file << " was rewritten";

        // A level added to the folder joins the build settings, whose text names only the pattern.
        project.Write("Levels/Board-3.level", grid);
        // The new level comes between 2 and 10, so Board-10 moves up by one scene. The settings'
        // source text is as before, yet the settings' built file holds the expanded list and has
        // to be written again.
        CommitReport added;
        ASSERT_TRUE(project.Build(diagnostics, &added)) << diagnostics.FormatAll();
        const std::set<std::string> rewritten(added.written.begin(), added.written.end());
        EXPECT_EQ(rewritten.count("mainData"), 1u) << "the settings' file";
        const BuiltScene longer(project.Dump("mainData"));
        std::vector<std::string> more;
        for (const YAML::Node& level : longer.OfClass("BuildSettings")[0]["levels"])
            more.push_back(level.as<std::string>());
        EXPECT_EQ(more, (std::vector<std::string>{"Scenes/Menu.yaml", "Levels/Board-1.level", "Levels/Board-2.level",
                                                  "Levels/Board-3.level", "Levels/Board-10.level"}));
    }
} // namespace

namespace
{
    /// Builds `levelText` as Levels/Board-1.level over the game's piece table, frame, prefabs and scripts, with the
    /// game's assembly, and reads its scene back into `dump`.
    ::testing::AssertionResult BuildGameLevel(const std::string& levelText, std::string& dump)
    {
        // Collects the sources in `tree`, writes them to a temporary folder, builds them and dumps
        // the result. A failure carries the missing source's name or the build's messages, so
        // callers put the call inside ASSERT_TRUE and use `dump` only after it.
        ObjectTest::StartClassRegistry();
        // The settings list nothing but the levels, so Board-1 is the first scene and ends up in
        // "mainData". In the fixture project a menu scene comes before it and the same level is
        // found in "level0".
        std::map<std::string, std::string> tree = {{"ProjectSettings.yaml", R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Levels/*.level"]
  - class: TagManager
    id: 2
    tags: ["Board", "Walker", "Tabletop", "Scout", "Prey", "PreyFirst", ""]
    User Layer 8: "Board"
    User Layer 9: "Walkers"
)"},
                                                   {"Levels/Board-1.level", levelText}};
        for (const char* name :
             {"Levels/Pieces.yaml", "Materials.yaml", "BoardAssets.yaml", "AudioClips.yaml", "GateClips.yaml",
              "CreatureAssets.yaml", "HazardAssets.yaml", "ThiefAssets.yaml", "TrapAssets.yaml"})
        {
            ContentTest::AddGameSource(tree, name);
            // A source that could not be read, or that is empty, stops here with its name, which
            // is easier to follow than the errors its absence would cause later in the build.
            if (tree[name].empty())
                return ::testing::AssertionFailure() << name << " ships with the game";
        }
        // The frame places the scene's banks, which name prefabs of their own: every prefab the game ships beside
        // it (the menus' prefabs in their own folder play no part in a level).
        for (const auto& entry : std::filesystem::directory_iterator(std::string(FENRA_SOURCE_DIR) + "/Assets/Prefabs"))
        {
            if (entry.is_regular_file())
                ContentTest::AddGameSource(tree, "Prefabs/" + entry.path().filename().string());
        }
        // Both folders last until the function returns, so the built scene has to be dumped before
        // that; `dump` is the one thing that leaves.
        TemporaryFolder sources;
        TemporaryFolder data;
        ContentTest::WriteTree(sources, tree);
        // The game's pieces are script components of the game's assembly.
        DataFolderOptions options;
        options.sourceRoot = sources.Path();
        options.dataFolder = data.Path();
        options.builtinFolder = ContentTest::BuiltinFolder();
        options.assemblies = LevelTest::GameAssemblies();
        // The catalog is given the same assemblies as the options. It is also used to read the
        // built file back, where the fields of the script components have to be known again.
        ClassCatalog catalog;
        catalog.SetScriptAssemblies(options.assemblies);
        BuildDiagnostics diagnostics;
        CommitReport report;
        if (!BuildDataFolder(options, catalog, diagnostics, report))
            return ::testing::AssertionFailure() << diagnostics.FormatAll();
        // By its path, so that the script assets of the files beside it are found.
        const std::string mainData = data / "mainData";
        if (!DumpObjectFile(ContentTest::ReadBytes(mainData), mainData, catalog, diagnostics, dump))
            return ::testing::AssertionFailure() << diagnostics.FormatAll();
        return ::testing::AssertionSuccess();
    }

    TEST(LevelBuilderTest, TheGamesPieceTableAndFrameBuildALevelOfTheGamesTilesAndFences)
    {
        // A row of two cells walled all round: the top line gives two fences at z = 1, the cell
        // line its left wall, two tiles and its right wall at x = 2, and the bottom line two
        // fences at z = 0. The blank between the dots is an open edge and gives nothing.
        std::string text;
        ASSERT_TRUE(BuildGameLevel("grid: |\n  +-+-+\n  |. .|\n  +-+-+\n", text));
        const BuiltScene scene(text);
        EXPECT_EQ(BoardPieces(scene),
                  (std::vector<std::string>{"Fence(0,1)", "Fence(1,1)", "Fence(0,0)@90", "Tile(0,0)", "Tile(1,0)",
                                            "Fence(2,0)@90", "Fence(0,0)", "Fence(1,0)"}));
        EXPECT_EQ(scene.OfClass("Camera").size(), 1u);
        EXPECT_EQ(scene.OfClass("BoxCollider").size(), 3u)
            << "the board plane and the heads-up pause and retry buttons: pieces lie on the layer rays skip";
    }

    TEST(LevelBuilderTest, TheGamesCreaturesStandAtTheirPointsWithTheirTargetsByIdAndAFlyerOpensAGoal)
    {
        // Creatures are placed by `at`, a point (x, y, z) that may lie outside the grid or above
        // it, while the block's id is attached through its cell. Both creatures with a target name
        // that one id.
        std::string text;
        ASSERT_TRUE(BuildGameLevel(R"(grid: |
  + + + +
   . # . 
  + + + +
pieces:
  - {cell: [1, 0], id: block}
  - {type: Goal, cell: [2, 0]}
  - {type: WanderingCreature, at: [5, 0, 1], yaw: 270, target: block}
  - {type: ChasingCreature, at: [-3, 0, 2], target: block}
  - {type: FlyingCreature, at: [0, 2, 6], yaw: 180}
)",
                                   text));
        const BuiltScene scene(text);
        const YAML::Node board = scene.TransformNamed("Board");
        ASSERT_TRUE(board);
        // Gives the script only when the object has exactly one. An object with none, or with
        // several, yields an empty node and fails the assertions that use it.
        auto script = [&](const YAML::Node& transform)
        {
            const std::vector<YAML::Node> found =
                scene.Components(BuiltScene::Reference(transform["m_GameObject"]), "MonoBehaviour");
            return found.size() == 1 ? found[0] : YAML::Node();
        };
        // Pieces are looked up by description, so their order does not matter here. Two pieces
        // with the same description would fall together under one key.
        std::map<std::string, YAML::Node> pieces;
        for (const YAML::Node& child : scene.Children(board["id"].as<int64_t>()))
            pieces[scene.Describe(child)] = child;
        // Checked before any lookup, since indexing a map with a missing key adds an empty node
        // that would fail later and less clearly. The raised flyer has "y2" in its description,
        // for the height of 2 in its `at`.
        ASSERT_TRUE(pieces.count("Block(1,0)") && pieces.count("Wandering Creature(5,1)@270") &&
                    pieces.count("Chasing Creature(-3,2)") && pieces.count("Flying Creature(0,6)y2@180"))
            << ::testing::PrintToString(BoardPieces(scene));
        const int64_t blockTransform = pieces["Block(1,0)"]["id"].as<int64_t>();
        const YAML::Node wandering = script(pieces["Wandering Creature(5,1)@270"]);
        const YAML::Node chasing = script(pieces["Chasing Creature(-3,2)"]);
        ASSERT_TRUE(wandering && chasing && script(pieces["Flying Creature(0,6)y2@180"]));
        EXPECT_EQ(BuiltScene::Reference(wandering["target"]), blockTransform) << "the target is the piece's transform";
        EXPECT_EQ(BuiltScene::Reference(chasing["target"]), blockTransform);
        ASSERT_EQ(wandering["indicators"].size(), 4u);
        for (const YAML::Node& indicator : wandering["indicators"])
        {
            const YAML::Node* light = scene.Get(BuiltScene::Reference(indicator));
            EXPECT_TRUE(light != nullptr && (*light)["m_Enabled"].as<int>() == 0) << "four lamps, all dark at first";
        }
        // The marker's place is local to the creature, so the distance ahead is read from z
        // whatever yaw the level gives the creature.
        const YAML::Node* home = scene.Get(BuiltScene::Reference(wandering["homeMarker"]));
        ASSERT_TRUE(home != nullptr);
        EXPECT_EQ((*home)["m_LocalPosition"]["z"].as<double>(), 4) << "the home marker, 4 ahead along the yaw";
        EXPECT_EQ(pieces["Flying Creature(0,6)y2@180"]["m_LocalPosition"]["y"].as<double>(), 2)
            << "a point, height and all";
        const YAML::Node* flyer =
            scene.Get(BuiltScene::Reference(pieces["Flying Creature(0,6)y2@180"]["m_GameObject"]));
        ASSERT_TRUE(flyer != nullptr);
        EXPECT_EQ((*flyer)["m_Tag"].as<std::string>(), "PreyFirst")
            << "the priority prey, so that every predator goes for it and five hits can start its dive";
    }

    TEST(LevelBuilderTest, TheGamesBonusChainGetsNumberedItemsWithTheirPiecesGatesAndGoals)
    {
        // The first cell line is row 1, so the two gates of glyph E stand on (0, 1) and (2, 1),
        // where the entries without a type give them their ids. The two items set different
        // fields, so each also shows what a field left out comes to.
        std::string text;
        ASSERT_TRUE(BuildGameLevel(R"(grid: |
  + + + + +
   E . E . 
  + + + + +
   . . . . 
  + + + + +
pieces:
  - {cell: [0, 1], id: opening}
  - {cell: [2, 1], id: closing}
  - {type: Goal, cell: [3, 0], id: goal}
  - type: BonusChain
    at: [0, 0, 3]
    goal: goal
    items:
      - {cells: [[1, 0], [2, 0]], gatesToOpen: [opening], zoom: 2.5, panX: 1, panY: -0.5}
      - {cells: [[3, 1]], gatesToClose: [closing], goals: [goal], opensChainGoal: true, group: reward}
groups:
  reward:
)",
                                   text));
        const BuiltScene scene(text);
        const YAML::Node board = scene.TransformNamed("Board");
        ASSERT_TRUE(board);
        // The one script component of a transform's object.
        auto script = [&](const YAML::Node& transform)
        {
            const std::vector<YAML::Node> found =
                scene.Components(BuiltScene::Reference(transform["m_GameObject"]), "MonoBehaviour");
            return found.size() == 1 ? found[0] : YAML::Node();
        };
        std::map<std::string, YAML::Node> pieces;
        for (const YAML::Node& child : scene.Children(board["id"].as<int64_t>()))
            pieces[scene.Describe(child)] = child;
        ASSERT_TRUE(pieces.count("Gate(0,1)") && pieces.count("Gate(2,1)") && pieces.count("Goal(3,0)") &&
                    pieces.count("Bonus Chain(0,3)"))
            << ::testing::PrintToString(BoardPieces(scene));
        const YAML::Node chain = pieces["Bonus Chain(0,3)"];
        // A goal reference holds the id of the goal's script component, unlike a creature's
        // target, which holds a transform. The chain's `goal` and the second item's `goals` are
        // both compared with this id.
        const int64_t goalScript = script(pieces["Goal(3,0)"])["id"].as<int64_t>();
        EXPECT_EQ(BuiltScene::Reference(script(chain)["goal"]), goalScript) << "the chain's goal";

        const std::vector<YAML::Node> items = scene.Children(chain["id"].as<int64_t>());
        std::vector<std::string> names;
        for (const YAML::Node& item : items)
            names.push_back(scene.Describe(item));
        ASSERT_EQ(names, (std::vector<std::string>{"0(0,0)", "1(0,0)"})) << "items at the chain's place, by number";
        // Describes the markers below an item and checks each in passing: its object must have one
        // component, the transform, and no children.
        auto piecesOf = [&](const YAML::Node& item)
        {
            std::vector<std::string> found;
            for (const YAML::Node& piece : scene.Children(item["id"].as<int64_t>()))
            {
                found.push_back(scene.Describe(piece));
                // A piece draws nothing and holds nothing below it, or the item would count those as pieces too.
                const YAML::Node* object = scene.Get(BuiltScene::Reference(piece["m_GameObject"]));
                EXPECT_TRUE(object != nullptr && (*object)["m_Component"].size() == 1) << found.back();
                EXPECT_TRUE(scene.Children(piece["id"].as<int64_t>()).empty()) << found.back();
            }
            return found;
        };
        // The chain stands unturned at (0, 3) and its items at the same place, so a marker's local
        // place is its cell less (0, 3): (1, 0) becomes (1, -3), and (3, 1) of the second item
        // becomes (3, -2).
        EXPECT_EQ(piecesOf(items[0]), (std::vector<std::string>{"0(1,-3)", "1(2,-3)"}))
            << "one piece a cell, in the item's frame";
        EXPECT_EQ(piecesOf(items[1]), std::vector<std::string>{"0(3,-2)"});

        const YAML::Node first = script(items[0]);
        const YAML::Node second = script(items[1]);
        ASSERT_TRUE(first && second);
        const int64_t opening = script(pieces["Gate(0,1)"])["id"].as<int64_t>();
        const int64_t closing = script(pieces["Gate(2,1)"])["id"].as<int64_t>();
        ASSERT_EQ(first["gatesToOpen"].size(), 1u);
        EXPECT_EQ(BuiltScene::Reference(first["gatesToOpen"][0]), opening) << "a gate by its id";
        // A reference list the level leaves out is still there in the built script, with no
        // entries.
        EXPECT_EQ(first["gatesToClose"].size(), 0u);
        EXPECT_EQ(first["goals"].size(), 0u);
        EXPECT_EQ(first["zoom"].as<double>(), 2.5);
        EXPECT_EQ(first["panX"].as<double>(), 1);
        EXPECT_EQ(first["panY"].as<double>(), -0.5);
        EXPECT_EQ(first["opensChainGoal"].as<int>(), 0);
        ASSERT_EQ(second["gatesToClose"].size(), 1u);
        EXPECT_EQ(BuiltScene::Reference(second["gatesToClose"][0]), closing);
        ASSERT_EQ(second["goals"].size(), 1u);
        EXPECT_EQ(BuiltScene::Reference(second["goals"][0]), goalScript) << "a goal by its id";
        EXPECT_EQ(second["opensChainGoal"].as<int>(), 1);
        EXPECT_EQ(second["zoom"].as<double>(), 0) << "what an item leaves out keeps the prefab's value";
        // Either form counts as no group: the field missing from the dump, or a reference with the
        // id 0.
        EXPECT_FALSE(first["group"] && BuiltScene::Reference(first["group"]) != 0) << "an item without a group";
        // `reward` has neither fields nor pieces in the level, yet it must get an intro, since the
        // second item refers to that intro's script.
        const YAML::Node reward = scene.TransformNamed("reward");
        ASSERT_TRUE(reward);
        EXPECT_EQ(
            BuiltScene::Reference(second["group"]),
            scene.Components(BuiltScene::Reference(reward["m_GameObject"]), "MonoBehaviour").at(0)["id"].as<int64_t>())
            << "the item pops the group it names: its intro's script";
    }
} // namespace

namespace
{
    /// The fixture's piece table with an intro script (the fields script), its `targets` naming pieces' transforms,
    /// a piece whose `whole` must be above 0 and one whose `sibling` names a group.
    const std::string kIntroTable = R"(boardTag: Tabletop
levelPrefix: Board-
frame: Prefabs/LevelFrame.yaml
introScript: "Scripts.yaml:1"
introReferences: {targets: Transform, sibling: Camera}
pieces:
  FloorTile: {prefab: Prefabs/Tile.yaml, glyph: ".", floor: own}
  Fence: {prefab: Prefabs/Fence.yaml, wall: true}
  Pad: {prefab: Prefabs/Arrow.yaml, glyph: "P", floor: tile, cell: register}
  Flyer: {prefab: Prefabs/Arrow.yaml, floor: none, positive: [whole]}
  Reward: {prefab: Prefabs/Arrow.yaml, floor: none, groupFields: [sibling]}
)";

    // The intro script named by its script asset or by its class.
    class LevelIntroBuildTest : public ::testing::TestWithParam<const char*>
    {
    };

    // Each form runs the whole test below, so both ways to name the script must give the same
    // scene.
    INSTANTIATE_TEST_SUITE_P(ScriptForms, LevelIntroBuildTest,
                             ::testing::Values("\"Scripts.yaml:1\"", "FenraEngineTests.Fields.EveryKind"));

    TEST_P(LevelIntroBuildTest, TheBoardAndEachGroupGetAnIntroWithTheirFieldsAndTheirPieces)
    {
        LevelProject project;
        std::string table = kIntroTable;
        // This text must stand word for word in kIntroTable: if it were not found, the replacement
        // would throw for a position out of range. For the first parameter the line is replaced by
        // itself.
        const std::string assetForm = "introScript: \"Scripts.yaml:1\"";
        table.replace(table.find(assetForm), assetForm.size(), std::string("introScript: ") + GetParam());
        project.Write("Levels/Pieces.yaml", table);
        project.Write("Levels/Board-1.level", R"(grid: |
  + + +
   . P 
  + + +
pieces:
  - {cell: [1, 0], id: pad}
  - {type: Flyer, at: [3, 0, 0], group: late, whole: 2}
  - {type: Reward, at: [4, 0, 0], sibling: late}
board: {first: true, whole: 7}
groups:
  late: {targets: [pad], second: true}
  empty:
)");
        BuildDiagnostics diagnostics;
        ASSERT_TRUE(project.Build(diagnostics)) << diagnostics.FormatAll();
        const BuiltScene scene(project.Dump("level0"));
        // The flyer is missing because its group takes it under another intro. The pad keeps index
        // 2, behind both tiles, which the check of `targets` further down relies on.
        EXPECT_EQ(BoardPieces(scene), (std::vector<std::string>{"Tile(0,0)", "Tile(1,0)", "Arrow(1,0)", "Arrow(4,0)"}));
        const YAML::Node late = scene.TransformNamed("late");
        ASSERT_TRUE(late) << "the group's intro";
        const std::vector<YAML::Node> lateChildren = scene.Children(late["id"].as<int64_t>());
        ASSERT_EQ(lateChildren.size(), 1u);
        EXPECT_EQ(scene.Describe(lateChildren[0]), "Arrow(3,0)") << "the group's piece under its intro";
        EXPECT_TRUE(scene.TransformNamed("empty")) << "a group without fields or pieces still has its intro";

        // Gives the script on the named intro's object, or an empty node when it has none. The
        // transform must exist, so the intros are looked up by name before this is called.
        auto introScript = [&](const char* name)
        {
            const YAML::Node transform = scene.TransformNamed(name);
            const std::vector<YAML::Node> scripts =
                scene.Components(BuiltScene::Reference(transform["m_GameObject"]), "MonoBehaviour");
            return scripts.empty() ? YAML::Node() : scripts[0];
        };
        const YAML::Node board = introScript("Board");
        ASSERT_TRUE(board);
        EXPECT_EQ(board["first"].as<int>(), 1) << "a bool written true";
        EXPECT_EQ(board["whole"].as<int>(), 7);
        const YAML::Node group = introScript("late");
        ASSERT_TRUE(group);
        EXPECT_EQ(group["second"].as<int>(), 1);
        const std::vector<YAML::Node> boardChildren = scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>());
        ASSERT_EQ(group["targets"].size(), 1u);
        EXPECT_EQ(BuiltScene::Reference(group["targets"][0]), boardChildren[2]["id"].as<int64_t>())
            << "the id names the pad's transform";
        // The reward names a group by its name and takes that group's intro script.
        const auto reward =
            std::find_if(boardChildren.begin(), boardChildren.end(),
                         [&](const YAML::Node& child) { return scene.Describe(child) == "Arrow(4,0)"; });
        // Has to stop the test when the reward is not found, because the iterator is dereferenced
        // right after it.
        ASSERT_NE(reward, boardChildren.end()) << "the reward under the board's intro";
        const std::vector<YAML::Node> rewardScripts =
            scene.Components(BuiltScene::Reference((*reward)["m_GameObject"]), "MonoBehaviour");
        ASSERT_EQ(rewardScripts.size(), 1u);
        EXPECT_EQ(BuiltScene::Reference(rewardScripts[0]["sibling"]), group["id"].as<int64_t>())
            << "the group 'late' names its intro's script";
        for (const char* name : {"late", "empty"})
        {
            const YAML::Node* object = scene.Get(BuiltScene::Reference(scene.TransformNamed(name)["m_GameObject"]));
            ASSERT_NE(object, nullptr);
            EXPECT_NE((*object)["m_Tag"].as<int>(), 0) << name << " carries the board tag";
        }
    }

    // `where` is what must follow the path in the message, from the line and column to the entry's
    // path, and is matched from its first character. `words` may stand anywhere in the message.
    struct BadIntroCase
    {
        const char* name;
        std::string table;
        std::string level;
        const char* where;
        const char* words;
    };

    void PrintTo(const BadIntroCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class BadIntroLevelTest : public ::testing::TestWithParam<BadIntroCase>
    {
    };

    TEST_P(BadIntroLevelTest, StopsTheBuildAtTheLevelsLineAndColumn)
    {
        // Only the first diagnostic is compared, so each case holds a single mistake and its
        // message must come before any that follow from it.
        const BadIntroCase& c = GetParam();
        LevelProject project;
        project.Write("Levels/Pieces.yaml", c.table);
        project.Write("Levels/Board-1.level", c.level);
        BuildDiagnostics diagnostics;
        EXPECT_FALSE(project.Build(diagnostics));
        ASSERT_TRUE(diagnostics.HasErrors());
        const std::string message = diagnostics.Entries().front().Format();
        // The path is written with forward slashes on every platform, which is the form expected
        // in the message.
        const std::string path =
            (std::filesystem::path(project.Sources().Path()) / "Levels/Board-1.level").generic_string();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the path, line and column.
        EXPECT_EQ(message.rfind(path + ":" + c.where, 0), 0u) << message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        EXPECT_TRUE(project.DataFiles().empty()) << "a bad level writes nothing";
    }

    const std::string kIntroGrid = "grid: |\n  + + +\n   . P \n  + + +\n";
    // The table without its two intro lines: all before "introScript" joined to all from "pieces:"
    // on. It needs kIntroTable to be defined above it in this source, since such constants are set
    // up in the order they are written.
    const std::string kPlainTable =
        kIntroTable.substr(0, kIntroTable.find("introScript")) + kIntroTable.substr(kIntroTable.find("pieces:"));

    // The column is that of the key at fault, or of the whole entry where a piece is wrong as
    // such. In "  - {type: Flyer, at: [0, 0, 0], whole: 0}" the brace is at column 5 and `whole`
    // at 34; with the longer "Reward" the next key moves to 35. The last case does declare the
    // group `late`, so that the intro script is the only thing lacking.
    INSTANTIATE_TEST_SUITE_P(
        Levels, BadIntroLevelTest,
        ::testing::Values(BadIntroCase{"UnknownGroup", kIntroTable,
                                       kIntroGrid + "pieces:\n  - {type: Flyer, at: [0, 0, 0], group: x}\n",
                                       "6:5: error: pieces[0], group", "names no group"},
                          BadIntroCase{"DuplicateGroup", kIntroTable, kIntroGrid + "groups:\n  a: {}\n  a: {}\n",
                                       "7:3: error: groups", "duplicate group"},
                          BadIntroCase{"CountNotAboveZero", kIntroTable,
                                       kIntroGrid + "pieces:\n  - {type: Flyer, at: [0, 0, 0], whole: 0}\n",
                                       "6:34: error: pieces[0], whole", "Flyer's whole must be above 0"},
                          BadIntroCase{"WatchedPieceOfTheWrongClass", kIntroTable,
                                       kIntroGrid + "pieces:\n  - {cell: [1, 0], id: pad}\nboard: {sibling: pad}\n",
                                       "7:9: error: board, sibling", "has no Camera to reference"},
                          BadIntroCase{"UnknownWatchedID", kIntroTable,
                                       kIntroGrid + "groups:\n  a: {targets: [nobody]}\n",
                                       "6:7: error: groups, a, targets", "unknown id 'nobody'"},
                          BadIntroCase{"FieldsWithoutAnIntroScript", kPlainTable, kIntroGrid + "board: {first: true}\n",
                                       "5:9: error: board", "names no intro script"},
                          BadIntroCase{"GroupFieldNamingNoGroup", kIntroTable,
                                       kIntroGrid + "pieces:\n  - {type: Reward, at: [0, 0, 0], sibling: late}\n",
                                       "6:35: error: pieces[0], sibling", "group 'late' names no group"},
                          BadIntroCase{"GroupFieldWithoutAnIntroScript", kPlainTable,
                                       kIntroGrid + "pieces:\n  - {type: Reward, at: [0, 0, 0], sibling: late}\n" +
                                           "groups:\n  late:\n",
                                       "6:35: error: pieces[0], sibling", "no intro script for a group"}));

    TEST(LevelBuilderTest, TheGamesExitsStagesAndTutorialsGetTheirMarkersStagesAndStepsByID)
    {
        // The exit's markers and the sequencer's stages are members written in place. The
        // tutorial's steps are pieces of the board with ids, which the sequence refers to.
        std::string text;
        ASSERT_TRUE(BuildGameLevel(R"(grid: |
  + + + + +
   . . . . 
  + + + + +
   . . . . 
  + + + + +
pieces:
  - type: SceneExit
    at: [2, 0, 0]
    markers: [{cell: [2, 0]}, {cell: [3, 0]}]
  - {type: Goal, cell: [0, 1], id: goal}
  - type: StageSequencer
    at: [0, 0, 3]
    goal: goal
    finalSeconds: 40
    stages: [{cells: [[1, 1], [2, 1]], seconds: 20}, {cells: [[3, 1]]}]
  - {type: HintBlinker, cell: [1, 0], id: hint}
  - {type: TutorialStep, cell: [1, 0], id: first, arrowToComplete: 0, hintOnShow: hint}
  - {type: TutorialStep, cell: [2, 1], id: second, walkerPoint: {x: 2, y: 0, z: 1}, hintOnHide: hint}
  - {type: TutorialSequence, at: [0, 0, 4], steps: [first, second]}
)",
                                   text));
        const BuiltScene scene(text);
        std::map<std::string, YAML::Node> pieces;
        for (const YAML::Node& child : scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>()))
            pieces[scene.Describe(child)] = child;
        // As in the other tests of the game's pieces, an object must have exactly one script, or
        // the result is an empty node.
        auto script = [&](const YAML::Node& transform)
        {
            const std::vector<YAML::Node> found =
                scene.Components(BuiltScene::Reference(transform["m_GameObject"]), "MonoBehaviour");
            return found.size() == 1 ? found[0] : YAML::Node();
        };
        auto children = [&](const YAML::Node& transform)
        {
            std::vector<std::string> found;
            for (const YAML::Node& child : scene.Children(transform["id"].as<int64_t>()))
                found.push_back(scene.Describe(child));
            return found;
        };
        ASSERT_TRUE(pieces.count("Scene Exit(2,0)") && pieces.count("Stage Sequencer(0,3)") &&
                    pieces.count("Tutorial(0,4)") && pieces.count("Tutorial Step(1,0)") &&
                    pieces.count("Tutorial Step(2,1)") && pieces.count("Hint(1,0)"))
            << ::testing::PrintToString(BoardPieces(scene));

        // The exit stands on (2, 0), so its marker on that cell is at (0, 0) below it and the one
        // on (3, 0) at (1, 0). Each marker is a child and also an entry of the script's `markers`,
        // and both follow the order of the list.
        const YAML::Node exit = pieces["Scene Exit(2,0)"];
        EXPECT_EQ(children(exit), (std::vector<std::string>{"0(0,0)", "1(1,0)"})) << "a marker on each cell";
        const std::vector<YAML::Node> markers = scene.Children(exit["id"].as<int64_t>());
        ASSERT_EQ(script(exit)["markers"].size(), 2u);
        EXPECT_EQ(BuiltScene::Reference(script(exit)["markers"][1]), markers[1]["id"].as<int64_t>())
            << "the exit's second marker";

        const YAML::Node sequencer = pieces["Stage Sequencer(0,3)"];
        EXPECT_EQ(BuiltScene::Reference(script(sequencer)["goal"]), script(pieces["Goal(0,1)"])["id"].as<int64_t>());
        EXPECT_EQ(script(sequencer)["finalSeconds"].as<int>(), 40);
        EXPECT_EQ(children(sequencer), (std::vector<std::string>{"0(0,0)", "1(0,0)"})) << "stages named by number";
        // The sequencer stands at z = 3, so the cells (1, 1) and (2, 1) of its first stage are at
        // (1, -2) and (2, -2) below it.
        const std::vector<YAML::Node> stages = scene.Children(sequencer["id"].as<int64_t>());
        EXPECT_EQ(children(stages[0]), (std::vector<std::string>{"0(1,-2)", "1(2,-2)"})) << "its pads' cells";
        EXPECT_EQ(script(stages[0])["seconds"].as<int>(), 20);
        EXPECT_EQ(script(stages[1])["seconds"].as<int>(), 15) << "the stage's own default";

        // The steps are placed on the board as pieces of their own, so their order in the sequence
        // comes from its `steps` list alone. Each reference holds the step's script component.
        const YAML::Node tutorial = script(pieces["Tutorial(0,4)"]);
        ASSERT_EQ(tutorial["steps"].size(), 2u);
        const YAML::Node first = script(pieces["Tutorial Step(1,0)"]);
        const YAML::Node second = script(pieces["Tutorial Step(2,1)"]);
        EXPECT_EQ(BuiltScene::Reference(tutorial["steps"][0]), first["id"].as<int64_t>()) << "steps in their order";
        EXPECT_EQ(BuiltScene::Reference(tutorial["steps"][1]), second["id"].as<int64_t>());
        // One hint serves two steps, shown by the first and hidden by the second, so both fields
        // must hold the same script's id.
        const int64_t hint = script(pieces["Hint(1,0)"])["id"].as<int64_t>();
        EXPECT_EQ(BuiltScene::Reference(first["hintOnShow"]), hint);
        EXPECT_EQ(BuiltScene::Reference(second["hintOnHide"]), hint);
        EXPECT_EQ(first["arrowToComplete"].as<int>(), 0);
        EXPECT_EQ(second["arrowToComplete"].as<int>(), 4) << "4 leaves the condition off";
        EXPECT_EQ(second["walkerPoint"]["x"].as<double>(), 2);
    }

    TEST(LevelBuilderTest, TheGamesTrapsStandOnTheirCellsAndItsPassagesReferenceTheirExits)
    {
        // The lower cell line is row 0, so the trap of glyph T stands on (2, 0) and the floor of
        // glyph ~ on (3, 0). The two passages each get their exit as the one member of a list.
        std::string text;
        ASSERT_TRUE(BuildGameLevel(R"(grid: |
  + + + + +
   . . . . 
  + + + + +
   . . T ~ 
  + + + + +
pieces:
  - {type: Vortex, cell: [0, 0], exit: [{cell: [3, 1]}]}
  - {type: Teleporter, cell: [1, 1], exit: [{cell: [0, 1]}]}
)",
                                   text));
        const BuiltScene scene(text);
        std::map<std::string, YAML::Node> pieces;
        for (const YAML::Node& child : scene.Children(scene.TransformNamed("Board")["id"].as<int64_t>()))
            pieces[scene.Describe(child)] = child;
        ASSERT_TRUE(pieces.count("Snap Trap(2,0)") && pieces.count("Tile(2,0)") &&
                    pieces.count("Crumbling Floor(3,0)") && !pieces.count("Tile(3,0)") && pieces.count("Vortex(0,0)") &&
                    pieces.count("Teleporter(1,1)"))
            << "a trap on a tile of its own, a crumbling floor its own floor: "
            << ::testing::PrintToString(BoardPieces(scene));
        // The trap plays its clips itself, each once: "not playing" must come between them.
        const std::vector<YAML::Node> clips =
            scene.Components(BuiltScene::Reference(pieces["Snap Trap(2,0)"]["m_GameObject"]), "Animation");
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_FALSE(clips[0]["m_PlayAutomatically"].as<bool>());
        // The clips stay on the component although nothing starts them by itself; without them the
        // trap's script would have none to play.
        EXPECT_EQ(clips[0]["m_Animations"].size(), 2u);
        // `exit` is the exit's description relative to its passage: cell (3, 1) seen from the
        // vortex on (0, 0) is (3, 1), and cell (0, 1) seen from the teleporter on (1, 1) is (-1,
        // 0).
        struct Passage
        {
            const char* name;
            const char* exit;
        };
        for (const Passage& passage : {Passage{"Vortex(0,0)", "0(3,1)"}, Passage{"Teleporter(1,1)", "0(-1,0)"}})
        {
            SCOPED_TRACE(passage.name);
            const YAML::Node piece = pieces[passage.name];
            // Keeps the id of each child's object and not that of its transform, because
            // `entryObject` and `exitObject` are compared as references to objects.
            std::map<std::string, int64_t> children;
            for (const YAML::Node& child : scene.Children(piece["id"].as<int64_t>()))
                children[scene.Describe(child)] = BuiltScene::Reference(child["m_GameObject"]);
            // The level gives no entry: "Entry" is there without being asked for, while the exit
            // is named "0" by its place in the list. Both must be present before the references
            // are compared, since a missing key would read as id 0.
            ASSERT_TRUE(children.count("Entry(0,0)") && children.count(passage.exit))
                << "the entry where the piece stands, the exit on its cell";
            const std::vector<YAML::Node> scripts =
                scene.Components(BuiltScene::Reference(piece["m_GameObject"]), "MonoBehaviour");
            ASSERT_EQ(scripts.size(), 1u);
            EXPECT_EQ(BuiltScene::Reference(scripts[0]["entryObject"]), children["Entry(0,0)"]);
            EXPECT_EQ(BuiltScene::Reference(scripts[0]["exitObject"]), children[passage.exit]);
        }
    }
} // namespace
