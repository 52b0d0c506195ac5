using System;
using System.IO;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // 2D textures made, read and written by scripts, image files, and textures from downloads.
    public static class TextureTests
    {
        private const string kShortArray = "Array size must be at least width*height";

        private static Texture2D Filled(int width, int height, Color32 colour)
        {
            Texture2D texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
            Color32[] pixels = new Color32[width * height];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = colour;
            texture.SetPixels32(pixels);
            return texture;
        }

        [Test]
        public static void TheShortConstructorMakesARGB32WithAMipChain()
        {
            Texture2D texture = new Texture2D(16, 16);
            Assert.AreEqual(TextureFormat.ARGB32, texture.format, "format");
            Assert.AreEqual(5, (int)texture.format, "code 5");
            Assert.AreEqual(5, texture.mipmapCount, "16, 8, 4, 2, 1");
            Assert.AreEqual(16, texture.width, "width");
            Assert.AreEqual(1, new Texture2D(16, 16, TextureFormat.RGB24, false).mipmapCount, "no chain");
            Assert.Throws<Exception>(() => texture.width = 4, "sizes are not set");
            Assert.AreEqual(16, texture.width, "and stay");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void RefusedParametersRaiseAndLeaveNoTexture()
        {
            using (TestScene scene = new TestScene())
            {
                int before = Object.FindObjectsOfTypeAll(typeof(Texture2D)).Length;
                FenraException refused =
                    Assert.Throws<FenraException>(() => new Texture2D(20000, 16), "a side above 10000");
                Assert.AreEqual("Failed to create texture because of invalid parameters.", refused.Message, "message");
                Assert.Throws<FenraException>(() => new Texture2D(4, 4, (TextureFormat)25, false), "a bad format");
                Assert.AreEqual(before, Object.FindObjectsOfTypeAll(typeof(Texture2D)).Length, "nothing left");
                Assert.AreEqual(1, scene.Count("Texture has out of range widht / height"), scene.LogText());
                Assert.AreEqual(1, scene.Count("TextureFormat is invalid!"), scene.LogText());
            }
        }

        [Test]
        public static void GetPixelsOfALevelReadsThatLevelsSize()
        {
            using (TestScene scene = new TestScene())
            {
                Texture2D texture = new Texture2D(256, 64);
                Assert.AreEqual(9, texture.mipmapCount, "levels 0 to 8");
                Assert.AreEqual(64 * 16, texture.GetPixels(2).Length, "level 2 is 64 x 16");
                Assert.AreEqual(2, texture.GetPixels(7).Length, "level 7 is 2 x 1");
                Assert.AreEqual(0, scene.Count("Invalid mip level"), scene.LogText());
                Assert.AreEqual(1, texture.GetPixels(9).Length, "level 9 asks for one pixel");
                Assert.AreEqual(1, scene.Count("Invalid mip level"), "which does not exist: " + scene.LogText());
                Assert.AreEqual(null, texture.GetPixels(0, 0, 65536, 65536), "too many pixels for an array");
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public static void GetPixels32ReadsAWholeLevel()
        {
            Texture2D texture = new Texture2D(16, 4);
            Assert.AreEqual(64, texture.GetPixels32().Length, "the top level");
            Assert.AreEqual(2, texture.GetPixels32(3).Length, "level 3 is 2 x 1");
            Assert.AreEqual(1, texture.GetPixels32(40).Length, "any level beyond is one colour");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void PixelsWrittenReadBack()
        {
            Texture2D texture = Filled(4, 4, new Color32(10, 20, 30, 255));
            texture.SetPixel(1, 2, Color.red);
            Assert.AreEqual(Color.red, texture.GetPixel(1, 2), "one pixel");
            Assert.AreEqual(new Color32(10, 20, 30, 255), texture.GetPixels32()[0], "the fill");
            texture.SetPixels(2, 2, 2, 2, new Color[] { Color.blue, Color.blue, Color.blue, Color.green });
            Assert.AreEqual(Color.green, texture.GetPixel(3, 3), "the block's last pixel");
            texture.Compress(true);
            Assert.AreEqual(TextureFormat.ARGB32, texture.format, "Compress keeps the format");
            Assert.AreEqual(Color.green, texture.GetPixel(3, 3), "and the pixels");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void ApplyUpdatesTheMipChainAndKeepsThePixelsReadable()
        {
            Texture2D texture = new Texture2D(4, 4);
            Color32[] blue = new Color32[16];
            for (int i = 0; i < blue.Length; ++i)
                blue[i] = new Color32(0, 0, 255, 255);
            texture.SetPixels32(blue);
            texture.Apply();
            Assert.AreEqual(new Color32(0, 0, 255, 255), texture.GetPixels32(2)[0], "the last level follows the top");
            texture.SetPixel(0, 0, Color.red);
            Assert.AreEqual(Color.red, texture.GetPixel(0, 0), "still readable and writable");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void PackedTexturesShareRepeatsAndKeepTheirPixels()
        {
            Texture2D red = Filled(4, 4, new Color32(255, 0, 0, 255));
            Texture2D green = Filled(8, 4, new Color32(0, 255, 0, 255));
            Texture2D atlas = new Texture2D(1, 1);
            Rect[] places = atlas.PackTextures(new[] { red, green, red }, 2);
            Assert.AreEqual(3, places.Length, "one place per texture");
            Assert.IsTrue(places[0] == places[2], "a repeated texture shares its place");
            Assert.IsTrue(places[0] != places[1], "the others get their own");
            Assert.IsTrue(atlas.width <= 2048 && atlas.height <= 2048, "at most 2048 a side: " + atlas.width);
            Color32[] pixels = atlas.GetPixels32();
            Func<Rect, Color32> centre = place =>
                pixels[(int)((place.y + place.height / 2) * atlas.height) * atlas.width +
                       (int)((place.x + place.width / 2) * atlas.width)];
            Assert.AreEqual(new Color32(255, 0, 0, 255), centre(places[0]), "red where the red texture went");
            Assert.AreEqual(new Color32(0, 255, 0, 255), centre(places[1]), "green where the green one went");
            foreach (Texture2D made in new[] { red, green, atlas })
                Object.DestroyImmediate(made);
        }

        private struct PixelWrite
        {
            public string what;
            public Action<Texture2D> write;
            public bool raises;
            public string logged;
        }

        [Test]
        public static void PixelWritesThatDoNotFitTransferNothing()
        {
            PixelWrite[] cases = {
                new PixelWrite { what = "SetPixels32 null", write = t => t.SetPixels32(null), raises = true },
                new PixelWrite { what = "SetPixels32 short", write = t => t.SetPixels32(new Color32[15]), raises = true },
                new PixelWrite { what = "SetPixels32 of level 1, short", write = t => t.SetPixels32(new Color32[3], 1),
                                 raises = true },
                new PixelWrite { what = "SetPixels32 negative level", write = t => t.SetPixels32(new Color32[16], -1),
                                 logged = "Invalid mip level" },
                new PixelWrite { what = "SetPixels32 missing level", write = t => t.SetPixels32(new Color32[16], 3),
                                 logged = "Invalid mip level" },
                new PixelWrite { what = "SetPixels null", write = t => t.SetPixels(0, 0, 2, 2, null), raises = true },
                new PixelWrite { what = "SetPixels short", write = t => t.SetPixels(0, 0, 2, 2, new Color[3]),
                                 raises = true },
                new PixelWrite { what = "SetPixels outside", write = t => t.SetPixels(3, 3, 2, 2, new Color[4]),
                                 logged = "Texture rectangle is out of bounds" },
                new PixelWrite { what = "SetPixels negative level", write = t => t.SetPixels(new Color[16], -1),
                                 logged = "Invalid mip level" },
            };
            foreach (PixelWrite write in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    Texture2D texture = new Texture2D(4, 4);
                    Color32 fill = new Color32(1, 2, 3, 4);
                    Color32[] pixels = new Color32[16];
                    for (int i = 0; i < pixels.Length; ++i)
                        pixels[i] = fill;
                    texture.SetPixels32(pixels);
                    if (write.raises)
                    {
                        FenraException refused = Assert.Throws<FenraException>(() => write.write(texture), write.what);
                        Assert.AreEqual(kShortArray, refused.Message, write.what);
                    }
                    else
                    {
                        write.write(texture);
                        Assert.AreEqual(1, scene.Count(write.logged), write.what + ": " + scene.LogText());
                    }
                    foreach (Color32 pixel in texture.GetPixels32())
                        Assert.AreEqual(fill, pixel, write.what + " wrote nothing");
                    Object.DestroyImmediate(texture);
                }
            }
        }

        [Test]
        public static void AnUnreadableTextureRefusesPixelAccessButStillLoadsImages()
        {
            Texture2D source = Filled(2, 2, new Color32(255, 0, 0, 255));
            byte[] png = source.EncodeToPNG();
            Object.DestroyImmediate(source);

            Texture2D texture = new Texture2D(4, 4);
            texture.name = "n";
            texture.Apply(true, true);
            FenraException refused = Assert.Throws<FenraException>(() => texture.GetPixel(0, 0), "GetPixel");
            Assert.AreEqual("Texture 'n' is not readable, the texture memory can not be accessed from scripts. You " +
                                "can make the texture readable in the Texture Import Settings.",
                            refused.Message, "the message names the texture");
            Assert.Throws<FenraException>(() => texture.SetPixel(0, 0, Color.red), "SetPixel");
            Assert.Throws<FenraException>(() => texture.GetPixels32(), "GetPixels32");
            Assert.Throws<FenraException>(() => texture.EncodeToPNG(), "EncodeToPNG");
            Assert.IsTrue(texture.LoadImage(png), "LoadImage has no guard");
            Assert.AreEqual(2, texture.width, "the picture's size");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void PNGBytesRoundTrip()
        {
            Texture2D source = Filled(3, 2, new Color32(0, 128, 255, 255));
            byte[] png = source.EncodeToPNG();
            Assert.AreEqual("89-50-4E-47", BitConverter.ToString(png, 0, 4), "the signature");

            Texture2D loaded = new Texture2D(1, 1);
            Assert.IsTrue(loaded.LoadImage(png), "decoded");
            Assert.AreEqual(3, loaded.width, "width");
            Assert.AreEqual(2, loaded.height, "height");
            Assert.AreEqual(new Color32(0, 128, 255, 255), loaded.GetPixels32()[5], "a pixel");

            Assert.IsFalse(loaded.LoadImage(new byte[] { 1, 2, 3 }), "not an image");
            Assert.AreEqual(8, loaded.width, "the 8 x 8 error picture");
            Object.DestroyImmediate(source);
            Object.DestroyImmediate(loaded);
        }

        [Test]
        public static void CubemapFacesAreWrittenAndReadOneByOne()
        {
            using (TestScene scene = new TestScene())
            {
                Cubemap cubemap = new Cubemap(8, TextureFormat.ARGB32, true);
                Assert.AreEqual(TextureFormat.ARGB32, cubemap.format, "format");
                Assert.AreEqual(8, cubemap.width, "size");
                cubemap.SetPixel(CubemapFace.PositiveY, 1, 2, Color.red);
                Assert.AreEqual(Color.red, cubemap.GetPixel(CubemapFace.PositiveY, 1, 2), "the face written");
                Assert.AreEqual(new Color(0, 0, 0, 0), cubemap.GetPixel(CubemapFace.NegativeY, 1, 2), "another face");
                Assert.AreEqual(16, cubemap.GetPixels(CubemapFace.PositiveX, 1).Length, "level 1 is 4 x 4");

                Color[] green = new Color[64];
                for (int i = 0; i < green.Length; ++i)
                    green[i] = Color.green;
                cubemap.SetPixels(green, CubemapFace.NegativeZ);
                Assert.AreEqual(Color.green, cubemap.GetPixels(CubemapFace.NegativeZ)[63], "a whole face");
                cubemap.SetPixels(new Color[63], CubemapFace.NegativeZ);
                Assert.AreEqual(1, scene.Count(kShortArray), "a short array is refused: " + scene.LogText());
                Assert.AreEqual(Color.green, cubemap.GetPixel(CubemapFace.NegativeZ, 0, 0), "and writes nothing");
                Assert.Throws<FenraException>(() => new Cubemap(20000, TextureFormat.ARGB32, false), "too large");
                Object.DestroyImmediate(cubemap);
            }
        }

        private static WWW Fetch(string path)
        {
            WWW request = new WWW("file://" + path);
            Frames.StepUntil(() => request.isDone);
            return request;
        }

        [Test]
        public static void ADownloadedPictureBecomesATexture()
        {
            Texture2D source = Filled(5, 3, new Color32(200, 100, 50, 255));
            string picture = Path.Combine(Path.GetTempPath(), "fenra-texture-" + Guid.NewGuid().ToString("N") + ".png");
            string junk = picture + ".bin";
            File.WriteAllBytes(picture, source.EncodeToPNG());
            File.WriteAllBytes(junk, new byte[] { 0, 1, 2, 3, 4, 5 });
            Object.DestroyImmediate(source);
            try
            {
                using (WWW request = Fetch(picture))
                {
                    Texture2D first = request.texture;
                    Assert.AreEqual(5, first.width, "the picture's width");
                    Assert.AreEqual(3, first.height, "and height");
                    Assert.AreEqual(new Color32(200, 100, 50, 255), first.GetPixels32()[0], "its pixels");
                    Texture2D second = request.texture;
                    Assert.IsTrue(first != second, "each read makes a new texture");

                    Texture2D into = new Texture2D(1, 1);
                    request.LoadImageIntoTexture(into);
                    Assert.AreEqual(5, into.width, "decoded into a given texture");
                    Assert.Throws<NullReferenceException>(() => request.LoadImageIntoTexture(null), "null target");
                    Object.DestroyImmediate(first);
                    Object.DestroyImmediate(second);
                    Object.DestroyImmediate(into);
                }
                using (WWW request = Fetch(junk))
                {
                    Texture2D fallback = request.texture;
                    Assert.AreEqual(8, fallback.width, "undecodable data gives the 8 x 8 texture");
                    Assert.AreEqual(8, fallback.height, "square");
                    Object.DestroyImmediate(fallback);
                }
            }
            finally
            {
                File.Delete(picture);
                File.Delete(junk);
            }
        }
    }
}
