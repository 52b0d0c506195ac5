using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.GUIElement, GUITexture, GUIText and GUILayer over the engine's screen-space GUI layer, in a window
    // of 200 x 100 pixels.
    public static class GUIElementTests
    {
        private const int kWidth = 200;
        private const int kHeight = 100;

        // A GUI texture whose rectangle is the inset alone (scale 0) at viewport (x, y), local z as given.
        private static GUITexture AddTexture(TestScene scene, string name, Rect inset, float z)
        {
            GUITexture texture = scene.Add<GUITexture>(name);
            texture.transform.position = new Vector3(0, 0, z);
            texture.transform.localScale = Vector3.zero;
            texture.pixelInset = inset;
            return texture;
        }

        private static void InWindow(Action<TestScene, Camera, GUILayer> test)
        {
            RenderingHooks.UseRenderManager(kWidth, kHeight);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    Camera camera = scene.Add<Camera>("Camera");
                    GUILayer layer = camera.gameObject.AddComponent<GUILayer>();
                    test(scene, camera, layer);
                }
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
            }
        }

        [Test]
        public static void AnElementsHitTestUsesXAndYOfItsScreenRectangleAndNullMeansTheWholeWindow()
        {
            InWindow((scene, camera, layer) =>
            {
                GUITexture texture = AddTexture(scene, "Box", new Rect(20, 10, 40, 30), 0);
                Assert.AreEqual(new Rect(20, 10, 40, 30), texture.GetScreenRect(), "the rectangle in the window");
                Assert.AreEqual(texture.GetScreenRect(null), texture.GetScreenRect(), "no camera is a null camera");
                // Inside, z ignored; left and bottom edges inside, right and top outside.
                object[][] cases = {
                    new object[] { new Vector3(30, 20, 0), true },   new object[] { new Vector3(30, 20, -500), true },
                    new object[] { new Vector3(20, 10, 0), true },   new object[] { new Vector3(60, 20, 0), false },
                    new object[] { new Vector3(30, 40, 0), false },  new object[] { new Vector3(19, 20, 0), false },
                };
                foreach (object[] c in cases)
                {
                    Vector3 point = (Vector3)c[0];
                    Assert.AreEqual((bool)c[1], texture.HitTest(point), "HitTest at " + point);
                    Assert.AreEqual(texture.HitTest(point, null), texture.HitTest(point), "null camera at " + point);
                }
                // Placed at the middle of the viewport: a camera over half the window's width places it by its own.
                texture.transform.position = new Vector3(0.5f, 0, 0);
                camera.rect = new Rect(0.5f, 0, 0.5f, 1);
                Assert.AreEqual(new Rect(70, 10, 40, 30), texture.GetScreenRect(camera), "by the camera's 100 pixels");
                Assert.AreEqual(new Rect(120, 10, 40, 30), texture.GetScreenRect(), "by the window's 200");
                Assert.IsTrue(texture.HitTest(new Vector3(80, 20, 0), camera), "inside by the camera");
                Assert.IsFalse(texture.HitTest(new Vector3(80, 20, 0)), "outside by the window");
            });
        }

        [Test]
        public static void TheLayerFindsTheFrontElementUnderThePointThatItsCameraSees()
        {
            InWindow((scene, camera, layer) =>
            {
                GUITexture back = AddTexture(scene, "Back", new Rect(0, 0, 100, 100), 1);
                GUITexture front = AddTexture(scene, "Front", new Rect(50, 0, 100, 100), 2);
                Assert.IsTrue(layer.HitTest(new Vector3(75, 50, 0)) == null, "enabled elements join at the next draw");
                RenderingHooks.RenderCameras();
                Assert.IsTrue(layer.HitTest(new Vector3(75, 50, 0)) == front, "the greater local z of two");
                Assert.IsTrue(layer.HitTest(new Vector3(25, 50, 9)) == back, "only the back one there");
                Assert.IsTrue(layer.HitTest(new Vector3(180, 50, 0)) == null, "empty space");
                Assert.IsTrue(layer.HitTest(new Vector3(-5, 50, 0)) == null, "outside the viewport");
                front.gameObject.layer = 2;
                Assert.IsTrue(layer.HitTest(new Vector3(75, 50, 0)) == back, "layer 2 is never hit");
                back.gameObject.layer = 5;
                camera.cullingMask = ~(1 << 5);
                Assert.IsTrue(layer.HitTest(new Vector3(75, 50, 0)) == null, "outside the culling mask");
            });
        }

        [Test]
        public static void AGUITexturesColourInsetAndTextureReadBack()
        {
            using (TestScene scene = new TestScene())
            {
                GUITexture element = scene.Add<GUITexture>("Texture");
                element.color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
                Assert.AreEqual(new Color(0.1f, 0.2f, 0.3f, 0.4f), element.color, "color");
                element.pixelInset = new Rect(-8, -4, 16, 8);
                Assert.AreEqual(new Rect(-8, -4, 16, 8), element.pixelInset, "pixelInset");
                Texture2D texture = new Texture2D(16, 8);
                element.texture = texture;
                Assert.IsTrue(element.texture == texture, "texture");
                element.texture = null;
                Assert.IsTrue(element.texture == null, "no texture");
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public static void AGUITextsSettingsReadBackAsTheEngineKeepsThem()
        {
            using (TestScene scene = new TestScene())
            {
                GUIText text = scene.Add<GUIText>("Text");
                Assert.AreEqual(Vector2.zero, text.pixelOffset, "no offset until one is set");
                text.pixelOffset = new Vector2(3, 4);
                Assert.AreEqual(new Vector2(3, 4), text.pixelOffset, "pixelOffset");
                text.text = "SCORE";
                Assert.AreEqual("SCORE", text.text, "text");
                text.text = null;
                Assert.AreEqual("", text.text, "null is the empty string");
                text.anchor = (TextAnchor)65537;
                Assert.AreEqual((TextAnchor)1, text.anchor, "the anchor keeps its low 16 bits");
                text.alignment = (TextAlignment)65538;
                Assert.AreEqual(TextAlignment.Right, text.alignment, "the alignment keeps its low 16 bits");
                text.lineSpacing = 1.5f;
                text.tabSize = 8;
                text.fontSize = 24;
                text.fontStyle = FontStyle.Bold;
                Assert.AreEqual(1.5f, text.lineSpacing, "lineSpacing");
                Assert.AreEqual(8.0f, text.tabSize, "tabSize");
                Assert.AreEqual(24, text.fontSize, "fontSize");
                Assert.AreEqual(FontStyle.Bold, text.fontStyle, "fontStyle");
            }
        }

        [Test]
        public static void AGUITextWithoutAFontReadsTheBuiltInOneAndItsFirstMaterialReadIsItsOwnCopy()
        {
            using (TestScene scene = new TestScene())
            {
                // The tests' data has no built-in resources, so the built-in font reads as null here; the player's
                // run reads "Arial.ttf" (tests/player/PlayerGUIElementsTests.cpp).
                GUIText text = scene.Add<GUIText>("Text");
                Font builtin = (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf");
                Assert.IsTrue(text.font == builtin, "no font reads the built-in one");
                Font font = RenderingHooks.CreateFont(0, 32, true, 16, 6, null);
                Material shared = new Material(LineTrailTests.kVertexColor);
                font.material = shared;
                text.font = font;
                Assert.IsTrue(text.font == font, "font");
                text.font = null;
                Assert.IsTrue(text.font == builtin, "null reads the built-in one again");
                text.font = font;
                Material first = text.material;
                Assert.IsTrue(first != null && first != shared, "the first read makes a copy of the font's material");
                Assert.IsTrue(text.material == first, "later reads return that copy");
                Assert.IsTrue(font.material == shared, "the font's material is unchanged");
                Assert.AreEqual(text.GetInstanceID(), RenderingHooks.MaterialOwner(first), "owned by the text");
                Assert.AreEqual(0, RenderingHooks.MaterialOwner(shared), "the shared one has no owner");
                Object.DestroyImmediate(first);
                Object.DestroyImmediate(shared);
                Object.DestroyImmediate(font);
            }
        }

        [Test]
        public static void EveryMemberOfADestroyedElementOrLayerRaisesTheNullReferenceException()
        {
            using (TestScene scene = new TestScene())
            {
                GUIText text = scene.Add<GUIText>("Text");
                GUITexture texture = scene.Add<GUITexture>("Texture");
                GUILayer layer = scene.Add<GUILayer>("Layer");
                Object.DestroyImmediate(text);
                Object.DestroyImmediate(texture);
                Object.DestroyImmediate(layer);
                Action[] members = {
                    () => text.HitTest(Vector3.zero), () => text.GetScreenRect(), () => { string s = text.text; },
                    () => text.text = "x", () => { Font f = text.font; }, () => text.font = null,
                    () => { Material m = text.material; }, () => text.material = null,
                    () => { Vector2 v = text.pixelOffset; }, () => text.pixelOffset = Vector2.zero,
                    () => { TextAnchor a = text.anchor; }, () => text.alignment = TextAlignment.Left,
                    () => { float f = text.lineSpacing; }, () => text.tabSize = 1, () => { int i = text.fontSize; },
                    () => text.fontStyle = FontStyle.Normal, () => { Color c = texture.color; },
                    () => texture.color = Color.white, () => { Texture t = texture.texture; },
                    () => texture.texture = null, () => { Rect r = texture.pixelInset; },
                    () => texture.pixelInset = new Rect(), () => layer.HitTest(Vector3.zero),
                };
                for (int i = 0; i < members.Length; i++)
                    Assert.Throws<NullReferenceException>(members[i], "member " + i);
            }
        }
    }
}
