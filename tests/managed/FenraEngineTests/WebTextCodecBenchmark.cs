using System;
using System.Diagnostics;
using System.Text;
using FenraEngine;

namespace FenraEngineTests
{
    // PercentEncode of a 1 MB text against the base library's Uri.EscapeDataString of the same text, in this run.
    // Run with --tests=WebTextCodecBenchmark. The base library takes at most 65519 characters at a time, so its
    // baseline escapes the text in 32 KB pieces into one builder.
    public static class WebTextCodecBenchmark
    {
        private const int kRounds = 20;

        // A mixed text: letters, spaces, reserved characters and non-ASCII letters, 1 MB long.
        private static string MixedText()
        {
            const string piece = "Fields & values = 100% caf\u00e9, x/y?z #ok ";
            StringBuilder text = new StringBuilder(1 << 20);
            while (text.Length < (1 << 20))
                text.Append(piece);
            text.Length = 1 << 20;
            return text.ToString();
        }

        // The best of kRounds runs, in milliseconds.
        private static double Best(Func<string, string> escape, string text, out int length)
        {
            double best = double.MaxValue;
            length = 0;
            for (int round = 0; round < kRounds; round++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                length = escape(text).Length;
                best = Math.Min(best, watch.Elapsed.TotalMilliseconds);
            }
            return best;
        }

        private static string EscapeInPieces(string text)
        {
            const int kPiece = 32 * 1024;
            StringBuilder escaped = new StringBuilder(text.Length * 2);
            for (int start = 0; start < text.Length; start += kPiece)
                escaped.Append(Uri.EscapeDataString(text.Substring(start, Math.Min(kPiece, text.Length - start))));
            return escaped.ToString();
        }

        [Benchmark]
        public static void PercentEncodeAgainstEscapeDataString()
        {
            string text = MixedText();
            int baseLength;
            int ownLength;
            double baseline = Best(EscapeInPieces, text, out baseLength);
            double own = Best(WebTextCodec.PercentEncode, text, out ownLength);
            Console.WriteLine("Uri.EscapeDataString of 1 MB:       {0:F2} ms, {1} characters (baseline)", baseline,
                              baseLength);
            Console.WriteLine("WebTextCodec.PercentEncode of 1 MB: {0:F2} ms, {1} characters", own, ownLength);
            Console.WriteLine("PercentEncode / EscapeDataString: {0:F3}", own / baseline);
        }
    }
}
