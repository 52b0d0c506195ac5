using System;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A level's frame against an empty one, inside the engine: a walled strip of twelve cells where three rescue
    // walkers walk to and fro for ever over four laid arrows, with the arrow stock, an open start gate, a shut gate,
    // a shown goal, a free bonus pickup and a bonus chain whose item is out (its pieces off the walkers' way), so
    // every per-frame check of those pieces runs in each measured frame; and the same pieces without walkers. Reports
    // the time of a frame's script passes (fixed step, update, late update; the host draws nothing) with the ratio to
    // the empty frame, and the managed bytes a frame allocates, which the pieces' code keeps at none. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=LevelFrameBenchmark
    // The same level's whole frame in the player, rendering excluded and included, is bench/fenra_level_bench's
    // (bench/scene/LevelSceneFrameBenchmark.cpp).
    public static class LevelFrameBenchmark
    {
        private const int LevelStripLength = 12;
        private const int LevelWarmUpFrames = 120;
        private const int LevelMeasuredFrames = 500;

        private struct LevelFrameFigures
        {
            public double microseconds;
            public double bytes;
        }

        private static LevelFrameFigures MeasureFrames()
        {
            BoardScene.Steps(LevelWarmUpFrames);
            GC.Collect();
            long bytes = GC.GetAllocatedBytesForCurrentThread();
            // The script passes of a frame alone: a whole frame waits for its time slot.
            Stopwatch watch = Stopwatch.StartNew();
            for (int frame = 0; frame < LevelMeasuredFrames; frame++)
            {
                NativeHooks.RunPass("FixedUpdate");
                NativeHooks.RunPass("Update");
                NativeHooks.RunPass("LateUpdate");
            }
            watch.Stop();
            bytes = GC.GetAllocatedBytesForCurrentThread() - bytes;
            return new LevelFrameFigures {
                microseconds = watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / LevelMeasuredFrames,
                bytes = (double)bytes / LevelMeasuredFrames,
            };
        }

        private static void LayLevel(ArrowKit kit, bool withWalkers)
        {
            kit.Clock(c => c.startCountdown = 0.1f);
            kit.board.Row(0, LevelStripLength - 1, 0);
            for (int x = 0; x < LevelStripLength; x++)
            {
                Fence.SetWall(0, x, 0, true);
                Fence.SetWall(0, x, 1, true);
            }
            Fence.SetWall(90, 0, 0, true);
            Fence.SetWall(90, LevelStripLength, 0, true);
            foreach (int x in new[] {2, 4, 7, 9})
                ArrowKit.Press(x, 0);
            foreach (int x in new[] {2, 7})
                ArrowKit.ArrowAt(x, 0).direction = Direction.PlusX;
            foreach (int x in new[] {4, 9})
                ArrowKit.ArrowAt(x, 0).direction = Direction.MinusX;
            kit.board.At("Start gate", 0, 3, 0).AddComponent<StartGate>();
            Gate gate = kit.board.At("Gate", 2, 3, 0).AddComponent<Gate>();
            GameObject goal = kit.board.At("Goal", 4, 3, 0);
            goal.AddComponent<Goal>();
            kit.board.At("Pickup", 6, 3, 0).AddComponent<BonusPickup>();
            GameObject chain = Bank.Asleep(kit.board.scene, "Chain");
            BonusChain bonusChain = chain.AddComponent<BonusChain>();
            bonusChain.goal = goal.GetComponent<Goal>();
            GameObject item = Bank.Child(kit.board.scene, chain, "0", Vector3.zero);
            item.AddComponent<BonusItem>();
            for (int i = 0; i < 3; i++)
            {
                GameObject piece = Bank.Square(kit.board.scene, "Piece");
                piece.transform.parent = item.transform;
                piece.transform.position = new Vector3(8 + i, 0, 4);
            }
            chain.active = true;
            BoardScene.Steps(1);
            gate.SetSolid(true);
            Goal.SetActive(goal.GetComponent<Goal>(), true);
            for (int i = 0; withWalkers && i < 3; i++)
            {
                RescueWalker walker =
                    kit.board.Walker<RescueWalker>(1 + 4 * i, 0, 90, GameConstants.RescueWalkerTag);
                walker.Release();
            }
        }

        [Benchmark]
        public static void ALevelFrameAgainstAnEmptyOne()
        {
            LevelFrameFigures empty = new LevelFrameFigures();
            LevelFrameFigures pieces = new LevelFrameFigures();
            LevelFrameFigures level = new LevelFrameFigures();
            int walkers = 0;
            ArrowKit.Run(kit => { empty = MeasureFrames(); });
            ArrowKit.Run(kit => {
                LayLevel(kit, false);
                pieces = MeasureFrames();
            });
            ArrowKit.Run(kit => {
                LayLevel(kit, true);
                level = MeasureFrames();
                walkers = WalkerRegistry.walkers.Count;
            });
            Console.WriteLine("empty frame {0:F1} us, {1:F0} managed bytes (baseline)", empty.microseconds, empty.bytes);
            Console.WriteLine("pieces alone {0:F1} us, {1:F0} managed bytes", pieces.microseconds, pieces.bytes);
            Console.WriteLine("level frame {0:F1} us, {1:F0} managed bytes, {2} walkers still walking",
                              level.microseconds, level.bytes, walkers);
            Console.WriteLine("level / empty: time {0:F3}, managed bytes per frame over the empty one {1:F0}",
                              level.microseconds / empty.microseconds, level.bytes - empty.bytes);
        }
    }
}
