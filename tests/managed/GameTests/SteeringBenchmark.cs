using System;
using System.Collections.Generic;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A level frame (the fixed step and the frame pass) with 100 direction pads and 50 walkers that react to them on a
    // walled 20 x 20 board, against the same board and walkers with the pads off the board, so that no walker enters
    // one; the ratio within the one run. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=SteeringBenchmark
    public static class SteeringBenchmark
    {
        private const int Side = 20;
        private const int Pads = 100;
        private const int Walkers = 50;
        private const int Frames = 400;

        /// Microseconds a frame, with the pads registered on their cells or not.
        private static double FrameTime(bool registered)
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
                List<DirectionPad> pads = new List<DirectionPad>();
                for (int i = 0; i < Pads; i++)
                    pads.Add(board.At("Pad", (i * 3) % Side, (i * 7 + i / Side) % Side, 90 * (i % 4))
                                 .AddComponent<DirectionPad>());
                for (int i = 0; i < Walkers; i++)
                {
                    PlainStepWalker walker =
                        board.At("Walker", (i * 11) % Side, (i * 5) % Side, 90 * (i % 4)).AddComponent<PlainStepWalker>();
                    walker.speed = 2.0f;
                }
                NativeHooks.StepFrames(1);
                int onBoard = 0;
                foreach (DirectionPad pad in pads)
                {
                    pad.SetSolid(true);
                    if (!registered)
                        Board.Instance.UnregisterUnit(pad.cellX, pad.cellZ);
                    else if (Board.Instance.GetUnit(pad.cellX, pad.cellZ) == (IUnit)pad)
                        onBoard++;
                }
                foreach (Walker walker in WalkerRegistry.walkers)
                {
                    walker.reactsTo = new[] {UnitKind.DirectionPad};
                    walker.Release();
                }
                NativeHooks.StepFrames(10);
                Stopwatch watch = Stopwatch.StartNew();
                for (int frame = 0; frame < Frames; frame++)
                {
                    NativeHooks.RunPass("FixedUpdate");
                    NativeHooks.RunPass("Update");
                }
                watch.Stop();
                if (registered)
                    Console.WriteLine("{0} pads on the board", onBoard);
                return watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / Frames;
            }
        }

        [Benchmark]
        public static void AFrameWithAHundredDirectionPadsAndFiftyWalkers()
        {
            double without = FrameTime(false);
            double with = FrameTime(true);
            Console.WriteLine("{0} walkers: pads off the board {1:F1} us a frame (baseline), {2} pads {3:F1} us, " +
                              "ratio {4:F3}", Walkers, without, Pads, with, with / without);
        }
    }
}
