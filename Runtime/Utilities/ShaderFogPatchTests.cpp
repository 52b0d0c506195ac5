/*
 * Checks PatchShaderFog by comparing whole patched programs with expected texts, character for
 * character, so white space and line ends count as much as the inserted code. The expected texts
 * are put together from shared pieces: the declarations that go in front of each program, the
 * linear fog statement and the mix-and-write sequence. Patch runs the call on copies, so a test
 * still holds its inputs and can show that a refusal changed nothing. A change to the wording the
 * patch emits has to be made in these pieces as well.
 */
#include "Runtime/Utilities/ShaderFogPatch.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Expected in front of the vertex text even for modes that add no fog code, so the fragment
    // program's varying of the same name still has a counterpart to link with.
    const std::string kVertexHeader = "uniform highp vec4 _fenra_FogParams;\nvarying lowp float _fenra_FogVar;\n";
    // The colour is declared at file scope and ahead of the original text, so main and helper
    // functions defined before it can both name it.
    const std::string kFragmentHeader = "uniform lowp vec4 _fenra_FogColor;\nvarying lowp float _fenra_FogVar;\n"
                                        "lowp vec4 _patchFragColor;\n";
    // A factor of 1 leaves the colour alone and 0 gives full fog. With a scale of -0.01 and an
    // offset of 1, a depth of 50 yields 0.5, and depths from 100 on are clamped to 0.
    const std::string kLinearFog =
        "  _fenra_FogVar = clamp (_fenra_FogParams.z * gl_Position.z + _fenra_FogParams.w, 0.0, 1.0);\n";

    const std::string kVertex = "attribute vec4 _glesVertex;\n"
                                "uniform mat4 glstate_matrix_mvp;\n"
                                "void main()\n"
                                "{\n"
                                "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                "}\n";

    // The text expected at each exit from the fragment main; output is the built-in that the
    // shader wrote originally. mix weights its second argument by the factor, so 0.25 keeps a
    // quarter of the shader's colour and takes three quarters of the fog. Only rgb is mixed; alpha
    // reaches the output as the shader left it.
    std::string FogWrite(const std::string& output)
    {
        return "_patchFragColor.rgb = mix (_fenra_FogColor.rgb, _patchFragColor.rgb, _fenra_FogVar); " + output +
               " = _patchFragColor;";
    }

    struct Patched
    {
        bool ok;
        std::string vertex;
        std::string fragment;
    };

    // result starts out holding the inputs and is patched in place, so after a refusal its texts
    // equal the arguments unless the call altered them.
    Patched Patch(const std::string& vertex, const std::string& fragment, int fogMode)
    {
        Patched result{false, vertex, fragment};
        result.ok = PatchShaderFog(result.vertex, result.fragment, fogMode);
        return result;
    }
} // namespace

TEST(ShaderFogPatch, SingleWriteIsMixedBeforeMainEnds)
{
    const std::string fragment = "uniform sampler2D _MainTex;\n"
                                 "varying mediump vec2 uv;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_FragColor = texture2D (_MainTex, uv);\n"
                                 "}\n";
    const Patched p = Patch(kVertex, fragment, 1);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.vertex, kVertexHeader +
                            "attribute vec4 _glesVertex;\n"
                            "uniform mat4 glstate_matrix_mvp;\n"
                            "void main()\n"
                            "{\n"
                            "    gl_Position = glstate_matrix_mvp * _glesVertex;\n" +
                            kLinearFog + "}\n");
    // The shader's own write is redirected to _patchFragColor, and gl_FragColor is written once,
    // just before the closing brace.
    EXPECT_EQ(p.fragment, kFragmentHeader +
                              "uniform sampler2D _MainTex;\n"
                              "varying mediump vec2 uv;\n"
                              "void main()\n"
                              "{\n"
                              "    _patchFragColor = texture2D (_MainTex, uv);\n"
                              "  " +
                              FogWrite("gl_FragColor") + "\n}\n");
}

// Redirecting has to cover partial writes too: the .rgb *= statement reads the colour back, so
// both statements must work on the same variable. The text also ends at the brace without a
// newline, so the insertion cannot rely on anything following main.
TEST(ShaderFogPatch, EveryWriteReachesTheOutput)
{
    // The second write changes the colour; the fog and the output write must come after it.
    const std::string fragment = "uniform lowp vec3 tint;\n"
                                 "void main() {\n"
                                 "    gl_FragColor = vec4(1.0);\n"
                                 "    gl_FragColor.rgb *= tint;\n"
                                 "}";
    const Patched p = Patch(kVertex, fragment, 2);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.fragment, kFragmentHeader +
                              "uniform lowp vec3 tint;\n"
                              "void main() {\n"
                              "    _patchFragColor = vec4(1.0);\n"
                              "    _patchFragColor.rgb *= tint;\n"
                              "  " +
                              FogWrite("gl_FragColor") + "\n}");
}

// The output here is gl_FragData[0]: the name and its index are replaced as one unit and written
// back in the same form. The early return hangs on an if without braces, so the fog write and the
// return must be wrapped together; otherwise only the first statement would be conditional and
// main would return there every time.
TEST(ShaderFogPatch, EachReturnFromMainWritesTheFoggedOutput)
{
    const std::string fragment = "varying lowp vec4 base;\n"
                                 "lowp vec4 Shade (lowp vec4 c) { return c * 0.5; }\n"
                                 "void main ( void )\n"
                                 "{\n"
                                 "    gl_FragData[0] = Shade (base);\n"
                                 "    if (base.a < 0.5)\n"
                                 "        return;\n"
                                 "    gl_FragData[0].rgb += vec3(0.25); /* not a return; */ // nor this return\n"
                                 "    lowp float returnValue = 1.0;\n"
                                 "}\n";
    const Patched p = Patch(kVertex, fragment, 3);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.fragment, kFragmentHeader +
                              "varying lowp vec4 base;\n"
                              "lowp vec4 Shade (lowp vec4 c) { return c * 0.5; }\n"
                              "void main ( void )\n"
                              "{\n"
                              "    _patchFragColor = Shade (base);\n"
                              "    if (base.a < 0.5)\n"
                              "        { " +
                              FogWrite("gl_FragData[0]") +
                              " return; }\n"
                              "    _patchFragColor.rgb += vec3(0.25); /* not a return; */ // nor this return\n"
                              "    lowp float returnValue = 1.0;\n"
                              "  " +
                              FogWrite("gl_FragData[0]") + "\n}\n")
        << "returns outside main, in comments and inside longer names are left alone";
}

TEST(ShaderFogPatch, WritesInHelperFunctionsUseTheSharedColour)
{
    const std::string fragment = "void WriteColor () { gl_FragColor = vec4(0.5); }\n"
                                 "void main();\n"
                                 "void main() { WriteColor (); }\n";
    const Patched p = Patch(kVertex, fragment, 1);
    ASSERT_TRUE(p.ok);
    // main holds no write of its own, yet it still gets the closing sequence. The three spaces in
    // front of it are the one that already stood before the brace plus the two inserted.
    EXPECT_EQ(p.fragment, kFragmentHeader +
                              "void WriteColor () { _patchFragColor = vec4(0.5); }\n"
                              "void main();\n"
                              "void main() { WriteColor ();   " +
                              FogWrite("gl_FragColor") + "\n}\n")
        << "the prototype of main is skipped; the colour lives at file scope";
}

TEST(ShaderFogPatch, VertexFogFollowsTheMode)
{
    struct Case
    {
        int mode;
        std::string code;
    };
    // At density 0.02 and depth 100 the product is 2: mode 2 gives exp2(-2) = 0.25, while mode 3
    // squares it first and gives exp2(-4) = 0.0625. Modes 0 and 7 are accepted but expect the
    // declarations alone.
    const Case cases[] = {
        {1, kLinearFog},
        {2, "  float _patchFog = _fenra_FogParams.y * gl_Position.z;\n"
            "  _fenra_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {3, "  float _patchFog = _fenra_FogParams.x * gl_Position.z;\n"
            "  _patchFog = _patchFog * _patchFog;\n"
            "  _fenra_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {0, ""},
        {7, ""},
    };
    // The CR LF line ends, the blank line and the statement after the position write must survive
    // untouched, with the fog code placed behind them.
    const std::string vertex = "void main() {\n  gl_Position = p;\r\n\r\n  v = 1.0;\n}\n";
    for (const Case& c : cases)
    {
        const Patched p = Patch(vertex, "void main() { gl_FragColor = c; }", c.mode);
        ASSERT_TRUE(p.ok) << "mode " << c.mode;
        EXPECT_EQ(p.vertex, kVertexHeader + "void main() {\n  gl_Position = p;\r\n\r\n  v = 1.0;\n" + c.code + "}\n")
            << "the fog code ends main (mode " << c.mode << ")";
    }
}

// gl_Position is assigned twice, so a factor computed after the first write would be stale at the
// closing brace. The computation at the return sits in braces, which keep its _patchFog apart from
// the one declared at the end of main and keep the whole sequence under the if.
TEST(ShaderFogPatch, VertexFogComesFromTheFinalPositionAtEveryWayOutOfMain)
{
    const std::string vertex = "void main() {\n"
                               "  gl_Position = a;\n"
                               "  if (flat) return;\n"
                               "  gl_Position = b; // gl_Position again\n"
                               "}\n";
    const std::string exp2Fog = "  float _patchFog = _fenra_FogParams.y * gl_Position.z;\n"
                                "  _fenra_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
    const Patched p = Patch(vertex, "void main() { gl_FragColor = c; }", 2);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.vertex, kVertexHeader +
                            "void main() {\n"
                            "  gl_Position = a;\n"
                            "  if (flat) { " +
                            exp2Fog +
                            " return; }\n"
                            "  gl_Position = b; // gl_Position again\n" +
                            exp2Fog + "}\n")
        << "each exit computes the factor once, in a scope of its own";
}

// A refusal may come from either program. The rows that pair the sound kVertex with a bad fragment
// show that both texts change together or not at all: the vertex text must come back unchanged
// even though nothing is wrong with it.
TEST(ShaderFogPatch, RefusedProgramsAreLeftUntouched)
{
    struct Case
    {
        const char* why;
        std::string vertex;
        std::string fragment;
    };
    const std::string goodFragment = "void main() { gl_FragColor = vec4(1.0); }\n";
    // The rows take away what a patch needs: a write to the output outside comments, a main whose
    // parameters and body are closed, and a semicolon ending the statement or return it has to
    // work with.
    const Case cases[] = {
        {"no output written", kVertex, "void main() { lowp vec4 c = vec4(1.0); }\n"},
        {"no position written", "void main() { v = 1.0; }\n", goodFragment},
        {"position only in a comment", "void main() { v = 1.0; } // gl_Position = p;\n", goodFragment},
        {"vertex stage without main", "void Other() { gl_Position = p; }\n", goodFragment},
        {"position statement never ends", "void main() { gl_Position = p }\n", goodFragment},
        {"nothing after the position statement", "gl_Position = p;\r\n", goodFragment},
        {"no main", kVertex, "void Other() { gl_FragColor = vec4(1.0); }\n"},
        {"main never closed", kVertex, "void main() { gl_FragColor = vec4(1.0);\n"},
        {"main's parameters never closed", kVertex, "void main( { gl_FragColor = vec4(1.0); }\n"},
        {"return never ends", kVertex, "void main() { gl_FragColor = vec4(1.0); return }\n"},
    };
    for (const Case& c : cases)
    {
        // Mode 1 does add fog code, so a vertex text cannot stay equal merely because there was
        // nothing to insert.
        const Patched p = Patch(c.vertex, c.fragment, 1);
        EXPECT_FALSE(p.ok) << c.why;
        EXPECT_EQ(p.vertex, c.vertex) << c.why << ": the vertex text must not change";
        EXPECT_EQ(p.fragment, c.fragment) << c.why << ": the fragment text must not change";
    }
}
