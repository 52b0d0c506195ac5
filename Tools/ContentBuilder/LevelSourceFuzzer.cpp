// Rate floor 300/s: every input goes through the YAML reader twice (the level, then the scene built from it).
// Reads the input as a level description and, after a NUL byte, a piece table (without one, a fixed table), and
// builds the level over prefabs of engine classes. Whatever the text, the answer is a scene or a message, and a
// scene is always a source the builder reads without a fault.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tools/ContentBuilder/LevelBuilder.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
    const char* const kTable = R"(boardTag: Tabletop
levelPrefix: Board-
frame: Frame.yaml
pieces:
  FloorTile: {prefab: Piece.yaml, glyph: ".", floor: own}
  Fence: {prefab: Piece.yaml, wall: true}
  Block: {prefab: Piece.yaml, glyph: "#", floor: none, cell: close}
  Pad: {prefab: Piece.yaml, glyph: "P", floor: tile, cell: register, references: {target: Transform}}
  Arrow: {prefab: Piece.yaml, floor: tile, cell: register, references: {target: Transform, box: BoxCollider}}
  Spawner: {prefab: Piece.yaml, role: spawner, children: {walkers: Walker, spawners: Spawner}}
  Walker: {prefab: Piece.yaml, role: walker, children: {walkers: Walker}}
)";

    const char* const kPiece = R"(objects:
  - {class: GameObject, id: 1, m_Name: "Piece", m_Component: [2, 3], m_IsActive: 1}
  - {class: Transform, id: 2, m_GameObject: 1}
  - {class: BoxCollider, id: 3, m_GameObject: 1}
)";

    const char* const kFrame = R"(objects:
  - {class: GameObject, id: 1, m_Name: "Main Camera", m_Component: [2, 3], m_IsActive: 1}
  - {class: Transform, id: 2, m_GameObject: 1}
  - {class: Camera, id: 3, m_GameObject: 1}
  - {class: GameObject, id: 10, m_Name: "Board Plane", m_Component: [11, 12], m_IsActive: 1}
  - {class: Transform, id: 11, m_GameObject: 10}
  - {class: BoxCollider, id: 12, m_GameObject: 10}
)";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    static ClassCatalog s_Catalog;
    static std::map<std::string, std::unique_ptr<SourceFile>> s_Prefabs;
    if (s_Prefabs.empty())
    {
        for (const auto& [name, text] : {std::pair{"Piece.yaml", kPiece}, std::pair{"Frame.yaml", kFrame}})
        {
            auto file = std::make_unique<SourceFile>();
            file->name = name;
            file->displayPath = name;
            BuildDiagnostics diagnostics;
            if (!ParseSourceText(text, SourceForm::Project, s_Catalog, *file, diagnostics))
                std::abort(); // the fixed prefabs are sound
            s_Prefabs.emplace(name, std::move(file));
        }
    }
    const SourceLookup find = [](const std::string& name)
    {
        const auto found = s_Prefabs.find(name);
        return found != s_Prefabs.end() ? found->second.get() : nullptr;
    };

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string level = input.substr(0, split);
    const std::string table = split == std::string::npos ? std::string(kTable) : input.substr(split + 1);
    BuildDiagnostics diagnostics;
    std::string scene;
    if (!BuildLevelSceneFromText(level, "Levels/Board-1.level", "input", table, "table", find, scene, diagnostics))
    {
        if (!diagnostics.HasErrors())
            std::abort(); // a refused level says why
        return 0;
    }
    SourceFile file;
    file.name = "Levels/Board-1.level";
    file.displayPath = "scene";
    BuildDiagnostics sceneDiagnostics;
    if (!ParseSourceText(scene, SourceForm::Project, s_Catalog, file, sceneDiagnostics))
        std::abort(); // the scene of a level that passed is a sound source
    return 0;
}
