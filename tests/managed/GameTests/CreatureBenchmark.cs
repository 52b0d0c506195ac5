using System;
using System.Collections.Generic;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // A whole frame of a level with 100 breakable pieces (a 10 x 10 floor), 50 stepping walkers and the three
    // creatures, against the same level with the creatures disabled; and the frame with 0, 1, 4 and 8 flashes alive
    // against none. The creatures fly high above the pieces and follow no walker, so they break and catch nothing
    // and every frame does the same work. Each side is timed after a warm-up, the baseline again before each count.
    // Ratios within the one run. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=CreatureBenchmark
    public static class CreatureBenchmark
    {
        private const int Side = 10;
        private const int Frames = 300;

        private sealed class Level
        {
            public readonly List<Creature> creatures = new List<Creature>();
        }

        private static Level Build(BoardScene board)
        {
            Level level = new Level();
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
            for (int i = 0; i < 50; i++)
                board.At("Walker", i % Side, (i * 3) % Side, 90 * (i % 4)).AddComponent<PlainStepWalker>();
            Transform marker = board.At("Marker", 5, 5, 0).transform;
            marker.position = new Vector3(5, 40, 5);
            level.creatures.Add(Make<WanderingCreature>(board, c => {
                c.homeMarker = board.At("Home", 5, 5, 0).transform;
                c.homeMarker.position = marker.position;
                c.target = marker;
            }));
            level.creatures.Add(Make<ChasingCreature>(board, null));
            level.creatures.Add(Make<FlyingCreature>(board, null));
            NativeHooks.StepFrames(1);
            foreach (Walker walker in WalkerRegistry.walkers)
                walker.Release();
            LevelDirector.Instance.trackedWalker = null;
            return level;
        }

        private static T Make<T>(BoardScene board, Action<T> setUp) where T : Creature
        {
            GameObject made = Bank.Asleep(board.scene, typeof(T).Name);
            made.transform.position = new Vector3(5, 40, 5);
            T creature = made.AddComponent<T>();
            if (setUp != null)
                setUp(creature);
            made.active = true;
            return creature;
        }

        private static double TimeFrames()
        {
            Stopwatch watch = Stopwatch.StartNew();
            for (int frame = 0; frame < Frames; frame++)
                NativeHooks.StepFrames(1);
            watch.Stop();
            return watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / Frames;
        }

        private static void SetEnabled(Level level, bool on)
        {
            foreach (Creature creature in level.creatures)
                creature.enabled = on;
        }

        [Benchmark]
        public static void AFrameWithTheThreeCreatures()
        {
            BoardScene.Run(board => {
                Level level = Build(board);
                int pieces = LevelDirector.Instance.breakables.Count;
                TimeFrames();
                SetEnabled(level, false);
                double without = TimeFrames();
                SetEnabled(level, true);
                double with = TimeFrames();
                Console.WriteLine("{0} breakables, {1} walkers: creatures disabled {2:F1} us a frame (baseline), " +
                                  "the three creatures {3:F1} us, ratio {4:F3}", pieces, WalkerRegistry.walkers.Count,
                                  without, with, with / without);
                if (LevelDirector.Instance.breakables.Count != pieces)
                    Console.WriteLine("note: the creatures broke pieces during the run");
            });
        }

        [Benchmark]
        public static void AFrameWithLiveFlashes()
        {
            BoardScene.Run(board => {
                Build(board);
                TimeFrames();
                foreach (int count in new[] {0, 1, 4, 8})
                {
                    double none = TimeFrames();
                    // Kept alive for the whole run: their own countdown is switched off.
                    List<LightFlash> flashes = new List<LightFlash>();
                    for (int i = 0; i < count; i++)
                    {
                        LightFlash flash = LightFlash.Spawn(new Vector3(i * 3, 0.3f, 10), new Color(0, 0, 1), 15);
                        flash.enabled = false;
                        flashes.Add(flash);
                    }
                    double timed = TimeFrames();
                    Console.WriteLine("{0} live flashes: none {1:F1} us a frame (baseline), {2:F1} us, ratio {3:F3}",
                                      count, none, timed, timed / none);
                    foreach (LightFlash flash in flashes)
                        Object.DestroyImmediate(flash.gameObject);
                }
            });
        }
    }
}
