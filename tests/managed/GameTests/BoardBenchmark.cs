using System;
using System.Collections.Generic;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A walker with the stepping walker's components and an empty fixed-step handler: the baseline of the step.
    public class IdleStepWalker : Walker
    {
        private void FixedUpdate()
        {
        }
    }

    // The fixed step of 10, 50 and 100 released walkers on a 30 x 30 walled board against the same walkers with an
    // empty fixed-step handler, and the board's ordered map against a dictionary over a packed-int key enumerated in
    // the same order; ratios within the one run. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=BoardBenchmark
    public static class BoardBenchmark
    {
        private const int Side = 30;
        private const int Frames = 500;

        /// Microseconds a frame of `count` walkers of the class on the board.
        private static double FrameTime<T>(int count) where T : Walker
        {
            using (BoardScene board = new BoardScene())
            {
                List<int> cells = new List<int>();
                for (int x = 0; x < Side; x++)
                {
                    for (int z = 0; z < Side; z++)
                    {
                        cells.Add(x);
                        cells.Add(z);
                    }
                }
                board.Floor(cells.ToArray());
                // Walls around the board, so the walkers turn at its edges and never fall.
                for (int i = 0; i < Side; i++)
                {
                    Fence.SetWall(0, i, 0, true);
                    Fence.SetWall(0, i, Side, true);
                    Fence.SetWall(90, 0, i, true);
                    Fence.SetWall(90, Side, i, true);
                }
                for (int i = 0; i < count; i++)
                {
                    GameObject made = board.At("Walker", i % Side, (i * 7) % Side, 90 * (i % 4));
                    made.AddComponent<T>();
                }
                NativeHooks.StepFrames(1);
                foreach (Walker walker in WalkerRegistry.walkers)
                    walker.Release();
                NativeHooks.StepFrames(10);
                // The fixed-step pass alone: a whole frame waits for its time slot.
                Stopwatch watch = Stopwatch.StartNew();
                for (int step = 0; step < Frames; step++)
                    NativeHooks.RunPass("FixedUpdate");
                watch.Stop();
                return watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / Frames;
            }
        }

        [Benchmark]
        public static void TheFixedStepOfManyWalkers()
        {
            foreach (int count in new[] {10, 50, 100})
            {
                double idle = FrameTime<IdleStepWalker>(count);
                double stepping = FrameTime<PlainStepWalker>(count);
                Console.WriteLine("{0,3} walkers: empty FixedUpdate {1:F1} us a step (baseline), stepping {2:F1} us, " +
                                  "ratio {3:F3}", count, idle, stepping, stepping / idle);
            }
        }

        private static long Packed(int x, int z)
        {
            return ((long)x << 32) ^ (uint)z;
        }

        [Benchmark]
        public static void TheOrderedBoardMapAgainstAPackedKey()
        {
            const int Rounds = 200;
            BoardMap<int> ordered = new BoardMap<int>();
            Dictionary<long, int> packed = new Dictionary<long, int>();
            List<long> order = new List<long>();
            for (int x = 0; x < Side; x++)
            {
                for (int z = 0; z < Side; z++)
                {
                    ordered.Set(Board.Key(x, z), x + z);
                    packed[Packed(x, z)] = x + z;
                    order.Add(Packed(x, z));
                }
            }
            long sum = 0;
            Stopwatch map = Stopwatch.StartNew();
            for (int round = 0; round < Rounds; round++)
            {
                for (int x = 0; x < Side; x++)
                {
                    for (int z = 0; z < Side; z++)
                        sum += ordered.ContainsKey(Board.Key(x, z)) ? ordered.Get(Board.Key(x, z)) : 0;
                }
                foreach (int value in ordered.Values())
                    sum += value;
            }
            map.Stop();
            Stopwatch dictionary = Stopwatch.StartNew();
            for (int round = 0; round < Rounds; round++)
            {
                for (int x = 0; x < Side; x++)
                {
                    for (int z = 0; z < Side; z++)
                    {
                        int value;
                        sum += packed.TryGetValue(Packed(x, z), out value) ? value : 0;
                    }
                }
                // The insertion order is kept beside the dictionary.
                foreach (long key in order)
                    sum += packed[key];
            }
            dictionary.Stop();
            double perRoundMap = map.ElapsedTicks * 1e6 / Stopwatch.Frequency / Rounds;
            double perRoundPacked = dictionary.ElapsedTicks * 1e6 / Stopwatch.Frequency / Rounds;
            Console.WriteLine("900 look-ups and one walk: packed key {0:F1} us (baseline), board map {1:F1} us, " +
                              "ratio {2:F3} (checksum {3})", perRoundPacked, perRoundMap, perRoundMap / perRoundPacked,
                              sum);
        }
    }
}
