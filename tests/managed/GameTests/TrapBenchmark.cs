using System;
using System.Collections.Generic;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A level frame (the fixed step and the frame pass) with 20 snap traps, 20 crumbling floors and 50 walkers on a
    // walled 20 x 20 board, against the same level with the traps and floors not solid, so that they do nothing in a
    // frame; the ratio within the one run. The traps and floors lie in two rows beyond the board's south wall, out of
    // the walkers' reach: every frame each searches all the walkers and finds none, and no walker is caught, so both
    // runs keep their 50 walkers. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=TrapBenchmark
    public static class TrapBenchmark
    {
        private const int Side = 20;
        private const int Traps = 20;
        private const int Floors = 20;
        private const int Walkers = 50;
        private const int Frames = 400;

        /// Microseconds a frame, with the traps and floors live or not.
        private static double FrameTime(bool live)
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
                for (int i = 0; i < Side; i++)
                {
                    Fence.SetWall(0, i, 0, true);
                    Fence.SetWall(0, i, Side, true);
                    Fence.SetWall(90, 0, i, true);
                    Fence.SetWall(90, Side, i, true);
                }
                List<PoppablePiece> pieces = new List<PoppablePiece>();
                for (int i = 0; i < Traps; i++)
                    pieces.Add(board.At("Trap", i, -2, 0).AddComponent<SnapTrap>());
                for (int i = 0; i < Floors; i++)
                    pieces.Add(board.At("Crumbling", i, -3, 0).AddComponent<CrumblingFloor>());
                for (int i = 0; i < Walkers; i++)
                {
                    GameObject made = board.At("Walker", (i * 11) % Side, (i * 5) % Side, 90 * (i % 4));
                    made.tag = GameConstants.RescueWalkerTag;
                    made.AddComponent<PlainStepWalker>().speed = 2.0f;
                }
                NativeHooks.StepFrames(1);
                foreach (PoppablePiece piece in pieces)
                    piece.SetSolid(live);
                foreach (Walker walker in WalkerRegistry.walkers)
                    walker.Release();
                NativeHooks.StepFrames(10);
                Stopwatch watch = Stopwatch.StartNew();
                for (int frame = 0; frame < Frames; frame++)
                {
                    NativeHooks.RunPass("FixedUpdate");
                    NativeHooks.RunPass("Update");
                }
                watch.Stop();
                if (live)
                    Console.WriteLine("{0} walkers left of {1}", WalkerRegistry.walkers.Count, Walkers);
                return watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / Frames;
            }
        }

        [Benchmark]
        public static void AFrameWithTwentyTrapsTwentyCrumblingFloorsAndFiftyWalkers()
        {
            double without = FrameTime(false);
            double with = FrameTime(true);
            Console.WriteLine("{0} walkers: traps and floors not solid {1:F1} us a frame (baseline), {2} traps and " +
                              "{3} crumbling floors live {4:F1} us, ratio {5:F3}", Walkers, without, Traps, Floors,
                              with, with / without);
        }
    }
}
