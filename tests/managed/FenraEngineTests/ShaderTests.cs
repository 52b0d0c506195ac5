using System;
using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.Shader's lookups and the global shader state.
    public static class ShaderTests
    {
        [Test]
        public static void KeywordsSetAndClearTheirBitAndThoseBeyondTheMaskChangeNothing()
        {
            int before = RenderingHooks.GlobalKeywordMask();
            Shader.EnableKeyword("LIGHTMAP_ON");
            Assert.AreEqual(before | 1 << 13, RenderingHooks.GlobalKeywordMask(), "a built-in keyword's bit, 13");
            Shader.DisableKeyword("LIGHTMAP_ON");
            Assert.AreEqual(before & ~(1 << 13), RenderingHooks.GlobalKeywordMask(), "cleared again");

            // Fill the table up to 31 names, then two more new names share index 31.
            int serial = 0;
            while (RenderingHooks.KeywordCount() < 31)
                Shader.EnableKeyword("TEST_KEYWORD_" + serial++);
            int full = RenderingHooks.GlobalKeywordMask();
            Shader.EnableKeyword("TEST_OVERFLOW_A");
            Assert.AreEqual(full | int.MinValue, RenderingHooks.GlobalKeywordMask(), "a new name past 31 is bit 31");
            Assert.AreEqual(31, RenderingHooks.KeywordCount(), "and is not registered");
            Shader.DisableKeyword("TEST_OVERFLOW_B");
            Assert.AreEqual(full & int.MaxValue, RenderingHooks.GlobalKeywordMask(), "so another one clears it");
        }

        [Test]
        public static void LookupsAndTheGlobalLevelOfDetail()
        {
            Assert.IsTrue(Shader.Find("No/Such Shader") == null, "an unknown name: null");
            int original = Shader.globalMaximumLOD;
            try
            {
                Shader.globalMaximumLOD = 150;
                Assert.AreEqual(150, Shader.globalMaximumLOD, "the global limit");
            }
            finally
            {
                Shader.globalMaximumLOD = original;
            }
            Shader.SetGlobalFloat("_TestGlobal", 2);
            Shader.SetGlobalVector("_TestGlobalVector", new Vector4(1, 2, 3, 4));
            Shader.SetGlobalTexGenMode("_NoSuchTexture", TexGenMode.SphereMap);
            Assert.Throws<NullReferenceException>(() => Shader.SetGlobalTexture("_MainTex", null),
                                                 "a global texture must exist");
            Assert.Throws<NullReferenceException>(() => Shader.SetGlobalFloat(null, 1), "a null name");
        }
    }
}
