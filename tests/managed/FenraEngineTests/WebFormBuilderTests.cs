using System;
using System.Collections;
using System.Text;
using FenraEngine;
using Random = FenraEngine.Random;

namespace FenraEngineTests
{
    // Forms: the boundary drawn from the engine's generator, the URL-encoded and the multipart bodies, and how
    // names reach the part headers.
    public static class WebFormBuilderTests
    {
        private const string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

        // The boundary that 40 draws of Random.Range(48, 110) from here on give.
        private static string DrawBoundary()
        {
            StringBuilder boundary = new StringBuilder();
            for (int i = 0; i < 40; i++)
                boundary.Append(kAlphabet[Random.Range(48, 110) - 48]);
            return boundary.ToString();
        }

        private static string ContentType(WebFormBuilder form)
        {
            Hashtable headers = form.requestHeaders;
            Assert.AreEqual(1, headers.Count, "one header");
            return (string)headers["Content-Type"];
        }

        // The body as one character per byte.
        private static string Latin1(byte[] bytes)
        {
            return Encoding.GetEncoding("iso-8859-1").GetString(bytes);
        }

        [Test]
        public static void TheBoundaryIsFortyMappedDrawsAndStaysTheSame()
        {
            int[] seeds = { 1, 1234, 99 };
            foreach (int seed in seeds)
            {
                Random.seed = seed;
                string first = DrawBoundary();
                string second = DrawBoundary();

                Random.seed = seed;
                WebFormBuilder a = new WebFormBuilder();
                WebFormBuilder b = new WebFormBuilder();
                a.AddBinaryField("f", new byte[] { 1 });
                b.AddBinaryField("f", new byte[] { 1 });
                Assert.AreEqual("multipart/form-data; boundary=\"" + first + "\"", ContentType(a), "seed " + seed);
                Assert.AreEqual(ContentType(a), ContentType(a), "read twice, the same header");
                Assert.AreEqual(Latin1(a.body), Latin1(a.body), "read twice, the same body");
                Assert.IsTrue(Latin1(a.body).StartsWith("\r\n--" + first + "\r\n"), "the body's boundary");
                Assert.AreEqual("multipart/form-data; boundary=\"" + second + "\"", ContentType(b),
                                "the next form draws the next 40");
            }
        }

        [Test]
        public static void TextFieldsAloneMakeAUrlEncodedForm()
        {
            WebFormBuilder form = new WebFormBuilder();
            form.AddTextField("a", 1);
            form.AddTextField("b", "x y");
            Assert.AreEqual("application/x-www-form-urlencoded", ContentType(form), "the form type");
            Assert.AreEqual("a=1&b=x+y", Encoding.ASCII.GetString(form.body), "the body");

            WebFormBuilder escaped = new WebFormBuilder();
            escaped.AddTextField("n&m", -42);
            escaped.AddTextField("\u00e9", "1+1=2");
            escaped.AddTextField("latin", "\u00e9", Encoding.GetEncoding("iso-8859-1"));
            Assert.AreEqual("n%26m=-42&%c3%a9=1%2b1%3d2&latin=%e9", Encoding.ASCII.GetString(escaped.body),
                            "names and values escaped, each value in its encoding");
            Assert.AreEqual(0, new WebFormBuilder().body.Length, "an empty form has an empty body");
        }

        [Test]
        public static void BinaryDataMakesAMultipartFormOfEveryField()
        {
            Random.seed = 5;
            string boundary = DrawBoundary();
            Random.seed = 5;
            WebFormBuilder form = new WebFormBuilder();
            form.AddTextField("t", "hi");
            form.AddBinaryField("f", new byte[] { 1, 2, 3 });
            form.AddBinaryField("g", new byte[] { 0xFF }, "g.bin", "application/x-thing");
            string expected = "\r\n--" + boundary + "\r\n" +
                              "Content-Type: text/plain; charset=\"utf-8\"\r\n" +
                              "Content-Disposition: form-data; name=\"t\"\r\n\r\nhi" +
                              "\r\n--" + boundary + "\r\n" +
                              "Content-Type: application/octet-stream\r\n" +
                              "Content-Disposition: form-data; name=\"f\"; filename=\"f.dat\"\r\n\r\n\u0001\u0002\u0003" +
                              "\r\n--" + boundary + "\r\n" +
                              "Content-Type: application/x-thing\r\n" +
                              "Content-Disposition: form-data; name=\"g\"; filename=\"g.bin\"\r\n\r\n\u00ff" +
                              "\r\n--" + boundary + "--\r\n";
            Assert.AreEqual(expected, Latin1(form.body), "the body");
        }

        [Test]
        public static void PngContentsAreNamedAndTypedAsPng()
        {
            byte[] signature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
            byte[] png = new byte[9];
            Array.Copy(signature, png, 8);
            byte[] notQuite = (byte[])png.Clone();
            notQuite[7] = 0;
            object[,] cases = {
                { png, "filename=\"f.png\"", "Content-Type: image/png\r\n" },
                { signature, "filename=\"f.dat\"", "Content-Type: application/octet-stream\r\n" },
                { notQuite, "filename=\"f.dat\"", "Content-Type: application/octet-stream\r\n" },
                { new byte[0], "filename=\"f.dat\"", "Content-Type: application/octet-stream\r\n" },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                WebFormBuilder form = new WebFormBuilder();
                form.AddBinaryField("f", (byte[])cases[i, 0]);
                string body = Latin1(form.body);
                Assert.IsTrue(body.Contains((string)cases[i, 1]), "case " + i + ": " + body);
                Assert.IsTrue(body.Contains((string)cases[i, 2]), "case " + i + " type: " + body);
            }
            WebFormBuilder named = new WebFormBuilder();
            named.AddBinaryField("f", png, "picture");
            Assert.IsTrue(Latin1(named.body).Contains("filename=\"picture\"\r\n"), "a given file name is kept");
        }

        [Test]
        public static void TheContentsArrayIsKeptNotCopied()
        {
            byte[] contents = { (byte)'a', (byte)'b' };
            WebFormBuilder form = new WebFormBuilder();
            form.AddBinaryField("f", contents);
            contents[1] = (byte)'z';
            Assert.IsTrue(Latin1(form.body).Contains("\r\n\r\naz\r\n--"), "the body sends the array as it is now");
        }

        [Test]
        public static void NamesThatCouldBreakTheirHeaderAreSentAsEncodedWords()
        {
            string[,] cases = {
                { "plain name", "plain name" },
                { "\u00e9t\u00e9", "=?utf-8?Q?=C3=A9t=C3=A9?=" },
                { "a=?b", "=?utf-8?Q?a=3D=3Fb?=" },
                { "a\"b", "=?utf-8?Q?a=22b?=" },
                { "a\\b", "=?utf-8?Q?a=5Cb?=" },
                { "a\rb", "=?utf-8?Q?a=0Db?=" },
                { "a\nX-Forged: 1", "=?utf-8?Q?a=0AX-Forged=3A_1?=" },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                WebFormBuilder form = new WebFormBuilder();
                form.AddTextField(cases[i, 0], "v");
                form.AddBinaryField("f", new byte[] { 1 }, cases[i, 0]);
                string body = Latin1(form.body);
                Assert.IsTrue(body.Contains("Content-Disposition: form-data; name=\"" + cases[i, 1] + "\"\r\n"),
                              "field name " + i + ": " + body);
                Assert.IsTrue(body.Contains("name=\"f\"; filename=\"" + cases[i, 1] + "\"\r\n"),
                              "file name " + i + ": " + body);
                Assert.IsFalse(body.Contains("\nX-Forged"), "no header of its own: " + body);
            }
        }
    }
}
