using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.Font and FenraEngine.TextMesh over the engine's fonts and 3D text.
    public static class FontTextMeshTests
    {
        [Test]
        public static void HasCharacterFollowsTheConvertCaseTheStartOffsetAndTheGridOrTable()
        {
            // convert case, start offset, grid, columns, rows, table indices; the character asked; the answer.
            object[][] cases = {
                new object[] { 0, 32, true, 16, 6, null, 'A', true },          // 65 - 32 = 33 of 96 cells
                new object[] { 0, 32, true, 16, 6, null, '\u0080', false },    // 96 is past the grid
                new object[] { 0, 32, true, 16, 6, null, ' ', true },          // the first cell
                new object[] { 0, 32, true, 16, 6, null, '\u001f', false },    // before the first: wraps, no cell
                new object[] { 1, 0, false, 0, 0, new[] { 65 }, 'a', true },   // upper-cased to 65
                new object[] { 0, 0, false, 0, 0, new[] { 65 }, 'a', false },  // kept as 97
                new object[] { 2, 0, false, 0, 0, new[] { 97 }, 'A', true },   // lower-cased to 97
                new object[] { 0, 60, false, 0, 0, new[] { 5 }, 'A', true },   // 65 - 60
                new object[] { -2, 0, true, 16, 16, null, 'A', false },        // rendered at run time: none
            };
            foreach (object[] c in cases)
            {
                Font font = RenderingHooks.CreateFont((int)c[0], (int)c[1], (bool)c[2], (int)c[3], (int)c[4],
                                                      (int[])c[5]);
                string what = "case " + c[0] + ", start " + c[1] + ", " + ((bool)c[2] ? "grid" : "table") + ", '" +
                              c[6] + "'";
                Assert.AreEqual((bool)c[7], font.HasCharacter((char)c[6]), what);
                Object.DestroyImmediate(font);
            }
        }

        [Test]
        public static void FontNamesAreANewArrayAndOnlyAFontRenderedAtRunTimeTakesNewOnes()
        {
            using (TestScene scene = new TestScene())
            {
                Font bitmap = RenderingHooks.CreateFont(0, 32, true, 16, 6, null);
                Font dynamic = RenderingHooks.CreateFont(-2, 0, true, 16, 16, null);
                string[] before = bitmap.fontNames;
                bitmap.fontNames = new[] { "Other" };
                Assert.AreEqual(1, scene.Count("Font.names can only be set for dynamic fonts."), "refused, logged");
                Assert.AreEqual(string.Join(",", before), string.Join(",", bitmap.fontNames), "names unchanged");

                dynamic.fontNames = new[] { "Sans", null };
                string[] names = dynamic.fontNames;
                Assert.AreEqual("Sans,", string.Join(",", names), "a null element is the empty string");
                names[0] = "changed";
                Assert.AreEqual("Sans", dynamic.fontNames[0], "every read is a new array");
                dynamic.fontNames = null;
                Assert.AreEqual(0, dynamic.fontNames.Length, "a null array is no names");
                Object.DestroyImmediate(bitmap);
                Object.DestroyImmediate(dynamic);
            }
        }

        [Test]
        public static void AFontsMaterialIsStoredAsAReferenceWithoutBeingResolved()
        {
            Font font = RenderingHooks.CreateFont(0, 32, true, 16, 6, null);
            Material material = new Material(LineTrailTests.kVertexColor);
            font.material = material;
            Assert.IsTrue(font.material == material, "material");
            Object.DestroyImmediate(material);
            Assert.IsTrue(font.material == null, "a destroyed material reads as none");
            font.material = null;
            Assert.IsTrue(font.material == null, "none");
            Object.DestroyImmediate(font);
            Assert.Throws<NullReferenceException>(() => font.HasCharacter('A'), "HasCharacter");
            Assert.Throws<NullReferenceException>(() => { string[] n = font.fontNames; }, "fontNames");
            Assert.Throws<NullReferenceException>(() => font.fontNames = new string[0], "set fontNames");
            Assert.Throws<NullReferenceException>(() => { Material m = font.material; }, "material");
            Assert.Throws<NullReferenceException>(() => font.material = null, "set material");
        }

        private static TextMesh AddTextMesh(TestScene scene)
        {
            GameObject gameObject = scene.Make("Text");
            gameObject.AddComponent("MeshRenderer");
            return gameObject.AddComponent<TextMesh>();
        }

        [Test]
        public static void ATextMeshRebuildsOnlyForAChangedValueAndBeforeTheSetterReturns()
        {
            using (TestScene scene = new TestScene())
            {
                RenderingHooks.CountTextMeshRebuilds(true);
                try
                {
                    TextMesh text = AddTextMesh(scene);
                    text.font = RenderingHooks.CreateFont(0, 32, true, 16, 6, null);
                    text.text = "HELLO";
                    Assert.AreEqual(20, RenderingHooks.TextMeshVertexCount(text), "four vertices a glyph, at once");
                    text.text = "HI";
                    Assert.AreEqual(8, RenderingHooks.TextMeshVertexCount(text), "rebuilt before the setter returned");
                    int rebuilds = RenderingHooks.TextMeshRebuilds();
                    text.text = "HI";
                    text.anchor = text.anchor;
                    text.alignment = text.alignment;
                    text.characterSize = text.characterSize;
                    text.font = text.font;
                    Assert.AreEqual(rebuilds, RenderingHooks.TextMeshRebuilds(), "unchanged values rebuild nothing");
                    text.anchor = TextAnchor.MiddleCenter;
                    Assert.AreEqual(rebuilds + 1, RenderingHooks.TextMeshRebuilds(), "a new anchor rebuilds once");
                }
                finally
                {
                    RenderingHooks.CountTextMeshRebuilds(false);
                }
            }
        }

        [Test]
        public static void ATextMeshsSettingsReadBackAndNullReadsAsEmptyAndTheBuiltInFont()
        {
            using (TestScene scene = new TestScene())
            {
                TextMesh text = AddTextMesh(scene);
                // Null in the tests' data, which has no built-in resources; "Arial.ttf" in the player's run.
                Font builtin = (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf");
                text.text = null;
                Assert.AreEqual("", text.text, "null text");
                Assert.IsTrue(text.font == builtin, "no font reads the built-in one");
                text.font = null;
                Assert.IsTrue(text.font == builtin, "null reads the built-in one");
                text.characterSize = 2;
                text.lineSpacing = 1.25f;
                text.tabSize = 6;
                text.offsetZ = -0.5f;
                text.fontSize = 12;
                text.fontStyle = FontStyle.Italic;
                text.anchor = (TextAnchor)65540;
                text.alignment = TextAlignment.Center;
                Assert.AreEqual(2.0f, text.characterSize, "characterSize");
                Assert.AreEqual(1.25f, text.lineSpacing, "lineSpacing");
                Assert.AreEqual(6.0f, text.tabSize, "tabSize");
                Assert.AreEqual(-0.5f, text.offsetZ, "offsetZ");
                Assert.AreEqual(12, text.fontSize, "fontSize");
                Assert.AreEqual(FontStyle.Italic, text.fontStyle, "fontStyle");
                Assert.AreEqual(TextAnchor.MiddleCenter, text.anchor, "the low 16 bits of the anchor");
                Assert.AreEqual(TextAlignment.Center, text.alignment, "alignment");

                Object.DestroyImmediate(text);
                Action[] members = {
                    () => { string s = text.text; }, () => text.text = "x", () => { Font f = text.font; },
                    () => text.font = null, () => { float f = text.characterSize; }, () => text.lineSpacing = 1,
                    () => { float f = text.tabSize; }, () => text.offsetZ = 0, () => { int i = text.fontSize; },
                    () => text.fontStyle = FontStyle.Normal, () => { TextAnchor a = text.anchor; },
                    () => text.alignment = TextAlignment.Left,
                };
                for (int i = 0; i < members.Length; i++)
                    Assert.Throws<NullReferenceException>(members[i], "member " + i);
            }
        }
    }
}
