/*
 * Decides by substring search whether a named sub-program belongs to a renderer; the switch picks
 * the word to look for or settles the answer itself.
 */
#include "Runtime/Shaders/Tintforge/ParserProgram.h"

namespace Tintforge
{
    bool IsSubProgramForRenderer(int rendererCode, const std::string& name)
    {
        const char* word = nullptr;
        switch (rendererCode)
        {
            case 0:
                word = "opengl";
                break;
            case 1:
                word = "d3d9";
                break;
            case 2:
                word = "d3d11";
                break;
            case 3:
                word = "ps3";
                break;
            case 6:
                word = "xbox360";
                break;
            case 8:
                // The blank keeps "glesdesktop " from matching here, since a "d" follows its
                // "gles".
                word = "gles ";
                break;
            case 9:
                word = "molehill";
                break;
            case 10:
                word = "glesdesktop ";
                break;
            case 5:
                return false;
            default:
                return true;
        }
        // Case-sensitive, anywhere in the name; an empty name matches none of the words.
        return name.find(word) != std::string::npos;
    }
} // namespace Tintforge
