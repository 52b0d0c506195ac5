// The message set of a shader's parse and compile: its order, how repeats merge, and when it counts as failed.

#include "Runtime/Shaders/Tintforge/ShaderErrors.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tintforge;

namespace
{
    /// Every record as "line:text" (with "w " before warnings), joined by "; ".
    std::string Listed(const ShaderErrors& errors)
    {
        std::string joined;
        for (const ShaderErrors::Record& record : errors.GetRecords())
        {
            joined += joined.empty() ? "" : "; ";
            joined += std::to_string(record.line) + ":" + (record.warning ? "w " : "") + record.message;
        }
        return joined;
    }
} // namespace

TEST(ShaderErrorsTest, RecordsSortByLineThenByText)
{
    ShaderErrors errors;
    errors.AddError("zeta", 3);
    errors.AddWarning("beta", 3);
    errors.AddError("whole shader", -1);
    errors.AddError("Alpha", 3); // byte order: capitals before small letters
    errors.AddWarning("no line", 0);
    errors.AddError("alpha", 12);
    EXPECT_EQ(Listed(errors), "-1:whole shader; 0:w no line; 3:Alpha; 3:w beta; 3:zeta; 12:alpha");
}

TEST(ShaderErrorsTest, ARecordOfTheSameLineAndTextAddsNothing)
{
    ShaderErrors errors;
    errors.AddWarning("twice", 4);
    errors.AddWarning("twice", 4);
    errors.AddError("twice", 4);
    errors.AddError("twice", 5);
    EXPECT_EQ(Listed(errors), "4:w twice; 5:twice") << "the first record of a line and text stays as it was";
}

TEST(ShaderErrorsTest, OnlyARecordThatIsNoWarningIsAnError)
{
    ShaderErrors errors;
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_FALSE(errors.HasErrors());
    errors.AddWarning("mind this", 2);
    EXPECT_FALSE(errors.IsEmpty());
    EXPECT_FALSE(errors.HasErrors()) << "warnings alone";
    errors.AddError("stop", 2);
    EXPECT_TRUE(errors.HasErrors());
    errors.Clear();
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_FALSE(errors.HasErrors());
}
