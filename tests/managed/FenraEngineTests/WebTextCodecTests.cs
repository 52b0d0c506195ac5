using System;
using System.Text;
using FenraEngine;

namespace FenraEngineTests
{
    // Percent and Q encoding, their decoders and the seven-bit test, against tables of texts.
    public static class WebTextCodecTests
    {
        private static string Show(byte[] bytes)
        {
            return BitConverter.ToString(bytes);
        }

        [Test]
        public static void PercentEncodingEscapesReservedAndNonAsciiBytesWithLowerCaseDigits()
        {
            string[,] cases = {
                { "a b", "a+b" },
                { "\u00e9", "%c3%a9" },
                { "a+b", "a%2bb" },
                { "100%", "100%25" },
                { "x=1&y:/?#[]@", "x%3d1%26y%3a%2f%3f%23%5b%5d%40" },
                { "!$'()*,;", "%21%24%27%28%29%2a%2c%3b" },
                { "AZaz09-._~", "AZaz09-._~" },
                { "\n\u007f", "%0a%7f" },
                { "", "" },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], WebTextCodec.PercentEncode(cases[i, 0]), "PercentEncode of " + cases[i, 0]);
            Assert.AreEqual("%e9", WebTextCodec.PercentEncode("\u00e9", Encoding.GetEncoding("iso-8859-1")),
                            "in the encoding given");
            Assert.AreEqual(Show(new byte[] { (byte)'a', (byte)'+', (byte)'%', (byte)'f', (byte)'f' }),
                            Show(WebTextCodec.PercentEncode(new byte[] { (byte)'a', 0x20, 0xFF })), "of bytes");
        }

        [Test]
        public static void QEncodingEscapesWithEqualsUnderscoreAndUpperCaseDigits()
        {
            string[,] cases = {
                { "a b", "a_b" },
                { "\u00e9", "=C3=A9" },
                { "a=b_c?", "a=3Db=5Fc=3F" },
                { "\"\\\r\n", "=22=5C=0D=0A" },
                { "!*+-/Az9", "!*+-/Az9" },
                { ".:;,@", "=2E=3A=3B=2C=40" },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], WebTextCodec.QEncode(cases[i, 0]), "QEncode of " + cases[i, 0]);
            Assert.AreEqual("=E9", WebTextCodec.QEncode("\u00e9", Encoding.GetEncoding("iso-8859-1")),
                            "in the encoding given");
        }

        [Test]
        public static void PercentDecodingCopiesATrailingEscapeAndMarksBadDigits()
        {
            string[,] cases = {
                { "a+b", "a b" },
                { "%c3%a9", "\u00e9" },
                { "%C3%A9", "\u00e9" },
                { "ab%4", "ab%4" },
                { "ab%", "ab%" },
                { "%zz1", "?1" },
                { "%4g", "?" },
                { "%%41", "?1" },
                { "a%2bb", "a+b" },
                { "", "" },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], WebTextCodec.PercentDecode(cases[i, 0]), "PercentDecode of " + cases[i, 0]);
            Assert.AreEqual("\u00e9", WebTextCodec.PercentDecode("%e9", Encoding.GetEncoding("iso-8859-1")),
                            "in the encoding given");
            Assert.AreEqual("a b=", WebTextCodec.QDecode("a_b=3D"), "QDecode");
            Assert.AreEqual("a+b", WebTextCodec.QDecode("a+b"), "a plus sign is not Q's space");

            string[] roundTrips = { "x y+z%", "\u00e9t\u00e9 & hiver", "=?_" };
            foreach (string text in roundTrips)
            {
                Assert.AreEqual(text, WebTextCodec.PercentDecode(WebTextCodec.PercentEncode(text)), "percent " + text);
                Assert.AreEqual(text, WebTextCodec.QDecode(WebTextCodec.QEncode(text)), "Q " + text);
            }
        }

        [Test]
        public static void EscapingAndUnescapingTakeTheirBytesFromTheArguments()
        {
            byte[] escaped = WebTextCodec.EscapeBytes(Encoding.ASCII.GetBytes("ax b"), (byte)'#', (byte)'.',
                                                      new byte[] { (byte)'x' }, true);
            Assert.AreEqual("a#78.b", Encoding.ASCII.GetString(escaped), "escape, space and forbidden bytes");
            byte[] unescaped = WebTextCodec.UnescapeBytes(Encoding.ASCII.GetBytes("a#78.b+"), (byte)'#', (byte)'.');
            Assert.AreEqual("ax b+", Encoding.ASCII.GetString(unescaped), "and back");
            Assert.AreEqual("AB", Encoding.ASCII.GetString(WebTextCodec.ByteToHexPair(0xAB, Encoding.ASCII.GetBytes(
                                                                                                 "0123456789ABCDEF"))),
                            "a hex pair in the digits given");
            Assert.AreEqual(0, WebTextCodec.UnescapeBytes(new byte[0], (byte)'%', (byte)'+').Length, "nothing");
        }

        [Test]
        public static void HexPairs()
        {
            object[,] cases = {
                { "4a", 0, 0x4A },
                { "G1", 0, (int)'?' },
                { "1G", 0, (int)'?' },
                { "0F", 0, 15 },
                { "ff", 0, 255 },
                { "x4A", 1, 0x4A },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                byte[] input = Encoding.ASCII.GetBytes((string)cases[i, 0]);
                Assert.AreEqual((byte)(int)cases[i, 2], WebTextCodec.HexPairToByte(input, (int)cases[i, 1]),
                                "HexPairToByte of " + cases[i, 0]);
            }
        }

        [Test]
        public static void SevenBitCleanIsPrintableAscii()
        {
            object[,] cases = {
                { "", true },
                { " ~Az", true },
                { "\u007f", false },
                { "\u001f", false },
                { "\t", false },
                { "\u00e9", false },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], WebTextCodec.IsSevenBitClean((string)cases[i, 0]),
                                "IsSevenBitClean of U+" + (((string)cases[i, 0]).Length > 0
                                                               ? ((int)((string)cases[i, 0])[0]).ToString("X4")
                                                               : "none"));
            Assert.IsTrue(WebTextCodec.IsSevenBitClean(new byte[] { 0x20, 0x7E }), "the bounds are in");
            Assert.IsFalse(WebTextCodec.IsSevenBitClean("\u00e9", Encoding.GetEncoding("iso-8859-1")),
                           "a Latin-1 byte is not");
        }
    }
}
