using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Threading;
using FenraEngine;

namespace FenraEngineTests
{
    // WWW's managed side against the local test server: posting a form, the parsed response headers, text decoded
    // by the response's charset, and URL escaping.
    public static class WWWFormTests
    {
        private static string Latin1(byte[] bytes)
        {
            return Encoding.GetEncoding("iso-8859-1").GetString(bytes);
        }

        private static WWW Finished(string url)
        {
            WWW request = new WWW(url);
            Frames.StepUntil(() => request.isDone);
            Assert.AreEqual(null, request.error, "no error for " + url);
            return request;
        }

        [Test]
        public static void TheFormConstructorPostsTheFormsHeaderAndBody()
        {
            using (TestScene scene = new TestScene())
            {
                string server = NativeHooks.StartWebServer(Path.GetTempPath());
                try
                {
                    WebFormBuilder form = new WebFormBuilder();
                    form.AddTextField("name", "a b");
                    form.AddTextField("\u00e9", "v");
                    form.AddBinaryField("file", new byte[] { 0, 1, 0xFF, 13, 10 });
                    WWW request = new WWW(server + "/echo", form);
                    Frames.StepUntil(() => request.isDone);
                    Assert.AreEqual(null, request.error, "posted");
                    string echo = Latin1(request.bytes);
                    Assert.IsTrue(echo.StartsWith("method POST\n"), echo);
                    Assert.IsTrue(echo.Contains("\nheader Content-Type: " + form.requestHeaders["Content-Type"] + "\n"),
                                  "the form's header: " + echo);
                    string body = Latin1(form.body);
                    Assert.IsTrue(echo.EndsWith("\nbody " + body.Length + "\n" + body), "the form's body: " + echo);
                    request.Dispose();

                    Assert.Throws<NullReferenceException>(() => new WWW(server + "/echo", (WebFormBuilder)null),
                                                          "a null form");
                    Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                }
                finally
                {
                    NativeHooks.StopWebServer();
                }
            }
        }

        [Test]
        public static void TextAndHeadersWaitForTheTransfer()
        {
            using (TestScene scene = new TestScene())
            {
                string server = NativeHooks.StartWebServer(Path.GetTempPath());
                try
                {
                    WWW request = new WWW(server + "/slow?chunks=3&size=10&delay=0.3");
                    Assert.IsFalse(request.isDone, "still running");
                    FenraException text = Assert.Throws<FenraException>(() => { string t = request.text; }, "text");
                    FenraException headers = Assert.Throws<FenraException>(
                        () => { Dictionary<string, string> h = request.responseHeaders; }, "responseHeaders");
                    Assert.AreEqual("WWW is not ready downloading yet", text.Message, "the text getter's message");
                    Assert.AreEqual("WWW is not finished downloading yet", headers.Message, "the headers' own");
                    Assert.Throws<FenraException>(() => { string d = request.data; }, "data is text");
                    request.Dispose();
                }
                finally
                {
                    NativeHooks.StopWebServer();
                }
            }
        }

        [Test]
        public static void TextIsDecodedByTheCharsetOfTheContentType()
        {
            string folder = Path.Combine(Path.GetTempPath(), "fenra-www-text-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                File.WriteAllBytes(Path.Combine(folder, "latin1"), new byte[] { (byte)'c', (byte)'a', 0xE9 });
                File.WriteAllBytes(Path.Combine(folder, "utf8"), Encoding.UTF8.GetBytes("ca\u00e9"));
                using (TestScene scene = new TestScene())
                {
                    string server = NativeHooks.StartWebServer(folder);
                    try
                    {
                        string[,] cases = {
                            { "latin1", "text/html; charset=iso-8859-1", "ca\u00e9" },
                            { "latin1", "text/html;charset=\"ISO-8859-1\"", "ca\u00e9" },
                            { "latin1", "text/html; format=flowed; CHARSET=latin1", "ca\u00e9" },
                            { "utf8", "text/plain", "ca\u00e9" },
                            { "utf8", "text/plain; charset=x-no-such-charset", "ca\u00e9" },
                            { "utf8", "text/plain; charset=", "ca\u00e9" },
                            { "utf8", "iso-8859-1", "ca\u00e9" },
                        };
                        for (int i = 0; i < cases.GetLength(0); i++)
                        {
                            WWW request = Finished(server + "/file?name=" + cases[i, 0] +
                                                   "&type=" + WWW.EscapeURL(cases[i, 1]));
                            Assert.AreEqual(cases[i, 1], request.responseHeaders["CONTENT-TYPE"], "the type sent");
                            Assert.AreEqual(cases[i, 2], request.text, "text of " + cases[i, 1]);
                            Assert.AreEqual(request.text, request.data, "data is text");
                            request.Dispose();
                        }
                        Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                    }
                    finally
                    {
                        NativeHooks.StopWebServer();
                    }
                }
            }
            finally
            {
                Directory.Delete(folder, true);
            }
        }

        [Test]
        public static void ResponseHeadersAreParsedByUpperCaseName()
        {
            Dictionary<string, string> parsed = WWW.ParseResponseHeaders(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nx-a: 1\nX-A: 2\rno colon here\n" +
                "Empty:\nTight:ab\nTwo: a: b\r\n\r\n");
            string[,] expected = {
                { "CONTENT-TYPE", "text/plain" },
                { "X-A", "2" },
                { "EMPTY", "" },
                { "TIGHT", "b" },
                { "TWO", "a: b" },
            };
            Assert.AreEqual(expected.GetLength(0), parsed.Count, "one entry per name");
            for (int i = 0; i < expected.GetLength(0); i++)
                Assert.AreEqual(expected[i, 1], parsed[expected[i, 0]], expected[i, 0]);
            Assert.IsFalse(parsed.ContainsKey("Content-Type"), "names compare case-sensitively");
            Assert.AreEqual(0, WWW.ParseResponseHeaders("").Count, "no text, no headers");
            Assert.Throws<ArgumentException>(() => WWW.ParseResponseHeaders(null), "null text");
        }

        [Test]
        public static void HeaderNamesAreUpperCasedTheSameUnderEveryCulture()
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
                Assert.AreEqual("T\u0130TLE", "title".ToUpper(), "the Turkish culture upper-cases i to a dotted I");
                Dictionary<string, string> parsed = WWW.ParseResponseHeaders("title: x\nContent-Disposition: y\n");
                Assert.AreEqual("x", parsed["TITLE"], "an ASCII name stays ASCII");
                Assert.AreEqual("y", parsed["CONTENT-DISPOSITION"], "and so does this one");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }

        [Test]
        public static void UrlEscaping()
        {
            Assert.AreEqual(null, WWW.EscapeURL(null), "EscapeURL of null");
            Assert.AreEqual("", WWW.EscapeURL(""), "EscapeURL of the empty text");
            Assert.AreEqual("a+b%26c%3d%c3%a9", WWW.EscapeURL("a b&c=\u00e9"), "EscapeURL in UTF-8");
            Assert.AreEqual("%e9", WWW.EscapeURL("\u00e9", Encoding.GetEncoding("iso-8859-1")), "in Latin-1");
            Assert.AreEqual(null, WWW.EscapeURL(null, Encoding.UTF8), "null in any encoding");

            string plain = new string(new[] { 'a', 'b', 'c' });
            Assert.IsTrue(object.ReferenceEquals(plain, WWW.UnescapeURL(plain)), "nothing to unescape: that very text");
            Assert.AreEqual(null, WWW.UnescapeURL(null), "UnescapeURL of null");
            Assert.AreEqual("a b&c=\u00e9", WWW.UnescapeURL("a+b%26c%3d%c3%a9"), "UnescapeURL in UTF-8");
            Assert.AreEqual("\u00e9", WWW.UnescapeURL("%e9", Encoding.GetEncoding("iso-8859-1")), "in Latin-1");
            Assert.AreEqual("a b", WWW.UnescapeURL("a+b", Encoding.UTF8), "a plus sign alone");
        }

        [Test]
        public static void FetchTextureReturnsTheTextureAtOnce()
        {
            using (TestScene scene = new TestScene())
            {
                string server = NativeHooks.StartWebServer(Path.GetTempPath());
                try
                {
                    Texture2D texture = WWW.FetchTexture(server + "/slow?chunks=2&size=10&delay=0.3");
                    Assert.IsTrue(texture != null, "a texture");
                    Assert.AreEqual(8, texture.width, "without the download's image: the 8 x 8 placeholder");
                    Assert.AreEqual(8, texture.height, "8 high");
                    FenraEngine.Object.DestroyImmediate(texture);
                }
                finally
                {
                    NativeHooks.StopWebServer();
                }
            }
        }
    }
}
