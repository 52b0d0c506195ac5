#include "Runtime/GfxDevice/GLExtensions.h"

#include <gtest/gtest.h>

TEST(GLExtensions, WholeWordsOnly)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_OES_depth24 GL_OES_depth_texture", "GL_OES_depth24", true},
        {"GL_OES_depth24 GL_OES_depth_texture", "GL_OES_depth_texture", true},
        {"GL_OES_depth24", "GL_OES_depth24", true},
        {"GL_A  GL_OES_depth24 ", "GL_OES_depth24", true},
        // The beginning or the end of a longer word.
        {"GL_OES_depth24", "GL_OES_depth", false},
        {"GL_OES_depth24", "OES_depth24", false},
        // Twice run together is one longer word.
        {"GL_OES_depth24GL_OES_depth24", "GL_OES_depth24", false},
        // First inside a longer word, later on its own.
        {"GL_OES_depth24_extra GL_OES_depth24", "GL_OES_depth24", true},
        {"GL_X GL_Y", "GL_X GL_Y", false},
        {"GL_X", "", false},
        {"GL_X", nullptr, false},
        {nullptr, "GL_X", false},
        {"", "GL_X", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ContainsWholeWord(c.list, c.name), c.found)
            << "'" << (c.name ? c.name : "(null)") << "' in '" << (c.list ? c.list : "(null)") << "'";
    }
}

TEST(GLExtensions, NoContextAnswersFalse)
{
    EXPECT_FALSE(IsGLExtensionSupported("GL_OES_depth24"));
}
