using System;
using System.Diagnostics;

namespace FenraEngineTests
{
    // The best time of many rounds of a piece of work, in microseconds: the figure the managed benchmarks compare.
    internal static class BenchmarkTimer
    {
        public static double BestMicroseconds(int rounds, Action pass)
        {
            double best = double.MaxValue;
            for (int round = 0; round < rounds; round++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                pass();
                best = Math.Min(best, watch.Elapsed.TotalMilliseconds * 1000.0);
            }
            return best;
        }
    }
}
