// Reads the input as a level description, builds the grid model over the game's piece table (its fields, child
// lists and cells are read by the model itself, past the builder's parser) and plays it for a few seconds with and
// without an arrow on its first cell. Whatever the text, the answer is a model or the reason there is none, and a run
// ends within its frames.

#include "Tools/LevelSolver/LevelSolver.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LevelPieceTable s_Table = []
    {
        LevelPieceTable table;
        std::string messages;
        if (!LoadPieceTable(std::string(FENRA_SOURCE_DIR) + "/Assets/Levels/Pieces.yaml", table, messages))
            std::abort(); // the game's table is sound
        return table;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelSource level;
    level.displayPath = "Levels/Board-1.level";
    BuildDiagnostics diagnostics;
    if (!ParseLevelSource(text, level, diagnostics))
        return 0;
    LevelModel model;
    std::string why;
    if (!model.Build(level, s_Table, why))
        return 0;
    LevelModelLimits limits;
    limits.maximumFrames = 150;
    const LevelModelOutcome bare = model.Run({}, limits);
    if (bare.framesRun > limits.maximumFrames || bare.saved + bare.lost > bare.walkerTotal)
        std::abort();
    std::vector<LevelModelMove> moves;
    if (LevelModel::SolutionMoves(level, moves, why))
        model.Run(moves, limits);
    if (!bare.reached.empty())
        model.Run(LevelModel::LayMoves({{bare.reached.front(), 2}}), limits);
    return 0;
}
