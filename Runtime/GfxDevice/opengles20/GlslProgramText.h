#pragma once
// The text of a GLSL ES program as shaders carry it: one text for both stages, with the vertex stage in an
// "#ifdef VERTEX" block and the fragment stage in an "#ifdef FRAGMENT" block; everything outside the two blocks
// is shared by both. The blocks end at their matching "#endif" (nested "#if" lines are counted).

#include <string>
#include <vector>

struct GlslProgramText
{
    /// The shared part followed by the vertex block (without its "#ifdef" and "#endif" lines).
    std::string vertex;
    /// The shared part followed by the fragment block.
    std::string fragment;
    /// For each line of vertex and fragment: the line of the program text it came from, counted from 1.
    std::vector<int> vertexLines;
    std::vector<int> fragmentLines;
};

/// A missing block is empty; then that source is the shared part alone.
GlslProgramText SplitGlslProgramText(const std::string& text);

/// The program-text line that a compiler log's first location ("0:12(5): error" or "ERROR: 0:12:") points at.
/// linesBefore is the number of lines placed before the source when it was compiled. 0 when the log names no
/// line of the source.
int FindProgramTextLine(const std::string& infoLog, const std::vector<int>& sourceLines, int linesBefore);
