// The parser at its limits: the stack bound, memory running out, the end of the text, and the line of messages.

#include "Runtime/Shaders/Tintforge/ShaderParseContext.h"
#include "Runtime/Shaders/Tintforge/ShaderParserTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Tintforge;

TEST(ShaderParserLimits, DeepNestingExhaustsTheStackWithoutACrash)
{
    std::string text = "Shader \"T\" {\n";
    for (int i = 0; i < 5000; ++i)
        text += "Category { ";
    const TestParse parse = ParseForTest(text);
    EXPECT_EQ(parse.output.result, ShaderParseResult::MemoryExhausted);
    EXPECT_EQ(parse.output.tree, nullptr);
    EXPECT_EQ(parse.Messages(), "2: Parse error: memory exhausted");
}

// With the test above this brackets the bound: 1000 nested categories must fit and 5000 must not.
// A change to the parser's stack limit has to stay between the two.
TEST(ShaderParserLimits, NestingWithinTheStackBoundParses)
{
    std::string text = "Shader \"T\" { ";
    for (int i = 0; i < 1000; ++i)
        text += "Category { ";
    text += "SubShader { Pass { } }";
    for (int i = 0; i < 1000; ++i)
        text += " }";
    text += " }";
    const TestParse parse = ParseForTest(text);
    EXPECT_EQ(parse.output.result, ShaderParseResult::Accepted) << parse.Messages();
    ASSERT_NE(parse.output.tree, nullptr);
    // The subshader is found in the tree's own list, however many categories enclose it.
    EXPECT_EQ(parse.Tree().subShaders.size(), 1u);
}

namespace
{
    // Kept outside the class because the allocator hook is a plain function, which has no object
    // to hold the count.
    int s_AllocationsLeft = 0;

    void* FailingAfterSome(size_t bytes)
    {
        // With 2 allowed, the calls see 2, 1 and 0: two succeed and the third fails. The count
        // then goes negative, so later calls fail too.
        if (s_AllocationsLeft-- <= 0)
            return nullptr;
        return std::malloc(bytes);
    }

    // Installs the failing allocator for one scope. The destructor removes it even when an ASSERT
    // leaves the test early, so later tests do not inherit it.
    class FailingTokenAllocator
    {
    public:
        explicit FailingTokenAllocator(int allowed)
        {
            s_AllocationsLeft = allowed;
            ShaderParseContext::SetTokenTextAllocator(&FailingAfterSome);
        }
        ~FailingTokenAllocator() { ShaderParseContext::SetTokenTextAllocator(nullptr); }
    };
} // namespace

TEST(ShaderParserLimits, ATokenThatCannotBeAllocatedFailsTheShaderAsMemoryExhausted)
{
    // Four tokens carry text: "T", _A, "a" and "n". Allowing 0 to 3 allocations fails each in
    // turn; with 2 allowed, "T" and _A succeed and "a" fails. A text with more such tokens needs a
    // higher loop bound.
    const std::string text =
        "Shader \"T\" {\n Properties { _A (\"a\", Color) = (1,1,1,1) }\n SubShader { Pass { Name \"n\" } } }";
    // Every token text in turn fails: the parse ends at once, whatever was owned so far is released.
    for (int allowed = 0; allowed < 4; ++allowed)
    {
        FailingTokenAllocator failing(allowed);
        const TestParse parse = ParseForTest(text);
        EXPECT_EQ(parse.output.result, ShaderParseResult::MemoryExhausted) << allowed << " allocations allowed";
        EXPECT_EQ(parse.output.tree, nullptr) << allowed;
        // Exactly one record: running out of memory must not be followed by a syntax error as
        // well.
        ASSERT_EQ(parse.errors.GetRecords().size(), 1u) << parse.Messages();
        EXPECT_EQ(parse.errors.GetRecords().begin()->message, "Parse error: memory exhausted");
    }
    const TestParse parse = ParseForTest(text);
    EXPECT_EQ(parse.output.result, ShaderParseResult::Accepted) << "the allocator is back";
}

TEST(ShaderParserLimits, AZeroByteEndsTheText)
{
    // The length is given because a string built from the literal alone would stop at the zero
    // byte. The shader takes 37 bytes, and what follows the zero is not read.
    const std::string text("Shader \"T\" { SubShader { Pass { } } }\0 garbage", 45);
    const TestParse parse = ParseForTest(text);
    EXPECT_EQ(parse.output.result, ShaderParseResult::Accepted) << parse.Messages();

    // Here the zero comes while the shader and the subshader are still open, so the closing braces
    // after it do not count.
    const std::string early("Shader \"T\" { SubShader {\0 Pass { } } }", 38);
    EXPECT_EQ(ParseForTest(early).output.result, ShaderParseResult::SyntaxError);
}

TEST(ShaderParserLimits, MessagesCarryTheScannersCurrentLine)
{
    const TestParse parse = ParseForTest("Shader \"T\" {\n"
                                         "#warning first\n"
                                         " SubShader { Pass { Name \"two\nlines\"\n"
                                         "#warning after the string\n"
                                         "#line 99999999999\n"
                                         "#warning saturated\n"
                                         " Program \"xx\" { } } }\n"
                                         "#line 300\n"
                                         "Tags");
    EXPECT_EQ(parse.output.result, ShaderParseResult::SyntaxError);
    // Records are listed by line, not in the order they were found: the syntax error at 300 is met
    // last but comes before those at 2147483647.
    EXPECT_EQ(parse.Messages(), "2: warning first; 4: warning after the string; 300: Parse error: syntax error; "
                                "2147483647: Shader program had errors; 2147483647: warning saturated");
}
