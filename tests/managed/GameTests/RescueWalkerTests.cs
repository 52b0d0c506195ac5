using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Rescue walkers, their spawner, the stop pad that holds them and the marker that follows them.
    public static class RescueWalkerTests
    {
        private static RescueWalker Scout(BoardScene board, float x, float z, float yaw)
        {
            return board.Walker<RescueWalker>(x, z, yaw, GameConstants.RescueWalkerTag);
        }

        [Test]
        public static void ARescueWalkerStartsCountedTrackedAndRestartsTheClock()
        {
            BoardScene.Run(board => {
                LevelClock clock = Bank.Asleep(board.scene, "Clock").AddComponent<LevelClock>();
                clock.clockStopped = true;
                clock.gameObject.active = true;
                RescueWalker first = Scout(board, 0, 0, 90);
                RescueWalker second = Scout(board, 1, 0, 90);
                Assert.AreEqual(1.8f, first.speed, "speed");
                Assert.AreEqual("1 2 3 4 5 14 11 7 8 10 15 16 19 21 23",
                                string.Join(" ", Array.ConvertAll(first.reactsTo, k => k.ToString())), "reactions");
                Assert.IsTrue(LevelDirector.Instance.trackedWalker == first.transform, "the first is tracked");
                Assert.AreEqual(2, LevelDirector.Instance.walkerTotal, "both counted");
                Assert.IsFalse(clock.clockStopped, "the clock runs again");
                Assert.IsTrue(first.stopped && !first.released, "waiting to be released");
                Assert.IsTrue(second != null, "made");
            });
        }

        [Test]
        public static void ABoostLastsItsTimeAndRestoresTheSpeedFromBeforeTheFirst()
        {
            BoardScene.Run(board => {
                board.Row(0, 20, 0);
                RescueWalker walker = Scout(board, 0, 0, 90);
                walker.Release();
                walker.Boost(1.0f, 3.0f);
                BoardScene.Steps(50);
                Assert.AreEqual(3.0f, walker.speed, "boosted for 50 steps");
                BoardScene.Steps(1);
                Assert.AreEqual(1.8f, walker.speed, "back to 1.8 in step 51");
                walker.Boost(1.0f, 3.0f);
                BoardScene.Steps(25);
                walker.Boost(1.0f, 3.0f);
                BoardScene.Steps(50);
                Assert.AreEqual(3.0f, walker.speed, "the second boost gives a full second");
                BoardScene.Steps(1);
                Assert.AreEqual(1.8f, walker.speed, "and still restores 1.8");
                Assert.AreEqual(0.0f, walker.speedBeforeBoost, "not boosting");
            });
        }

        [Test]
        public static void LosingEveryWalkerLosesTheLevelOnce()
        {
            BoardScene.Run(board => {
                LevelMenu menu = board.scene.Add<LevelMenu>("Menu");
                RescueWalker[] walkers = {Scout(board, 0, 0, 90), Scout(board, 1, 0, 90), Scout(board, 2, 0, 90)};
                LevelDirector director = LevelDirector.Instance;
                Assert.IsTrue(walkers[0].Remove(), "the first is lost");
                Assert.IsTrue(walkers[1].Remove(), "the second");
                Assert.AreEqual(LevelMenu.kNoResult, menu.result, "one is left");
                Assert.IsTrue(walkers[1] != null && !walkers[1].Remove(), "a second removal is refused");
                Assert.AreEqual(2, director.walkersLost, "and not counted");
                Assert.IsTrue(director.trackedWalker == null, "the tracked walker is forgotten");
                director.justSaved = true;
                walkers[2].Remove();
                Assert.AreEqual(LevelMenu.kNoResult, menu.result, "the goal's save is not a loss");
                Assert.IsFalse(director.justSaved, "and is consumed");
            });
        }

        [Test]
        public static void TheLastWalkerLostLosesTheLevel()
        {
            BoardScene.Run(board => {
                LevelMenu menu = board.scene.Add<LevelMenu>("Menu");
                RescueWalker[] walkers = {Scout(board, 0, 0, 90), Scout(board, 1, 0, 90)};
                walkers[0].Remove();
                walkers[1].Remove();
                Assert.AreEqual(LevelMenu.kFailed, menu.result, "lost");
                Assert.AreEqual(2, LevelDirector.Instance.walkersLost, "both counted");
            });
        }

        private struct BobCase
        {
            public bool held;
            public bool idle;
            public float rate;
            public float top;
        }

        [Test]
        public static void TheMarkerBobsQuickWhileWalkingAndSlowWhileHeldOrIdle()
        {
            BobCase[] cases = {
                new BobCase { held = false, idle = false, rate = 9.0f, top = 1.5f },
                new BobCase { held = true, idle = false, rate = 0.5f, top = 0.5f },
                new BobCase { held = false, idle = true, rate = 0.5f, top = 0.5f },
            };
            foreach (BobCase c in cases)
            {
                BoardScene.Run(board => {
                    board.Floor(0, 0);
                    GameObject made = Bank.Asleep(board.scene, "Walker");
                    made.tag = GameConstants.RescueWalkerTag;
                    GameObject marker = Bank.Child(board.scene, made, "Marker", new Vector3(0, 1, 0));
                    RescueWalker walker = made.AddComponent<RescueWalker>();
                    walker.marker = marker.transform;
                    made.active = true;
                    BoardScene.Steps(1);
                    Assert.AreEqual(1.0f, walker.markerBaseHeight, "the marker's height");
                    walker.held = c.held;
                    walker.idle = c.idle;
                    walker.speed = 1.8f;
                    walker.released = true;
                    string what = "held " + c.held + ", idle " + c.idle;
                    Assert.AreEqual(c.rate, walker.BobRate(), what + ": rate");
                    Assert.AreEqual(c.top, walker.BobTop(), what + ": top");
                    walker.stopped = true;
                    BoardScene.Steps(1);
                    Near.Equal(1.0f + c.rate * 0.02f, marker.transform.localPosition.y, 1e-4f, what + ": one frame up");
                    Frames.StepUntil(() => walker.bobDown);
                    Assert.IsTrue(walker.bob > c.top && walker.bob <= c.top + c.rate * 0.02f + 1e-4f, what + ": top");
                });
            }
        }

        // [SECTION] The spawner

        private static WalkerSpawner Spawner(BoardScene board, GameObject parent, GameObject prefab, int count)
        {
            GameObject holder = Bank.Asleep(board.scene, "Spawner");
            if (parent != null)
                holder.transform.parent = parent.transform;
            holder.transform.position = new Vector3(2, 0, 3);
            holder.transform.eulerAngles = new Vector3(0, 270, 0);
            WalkerSpawner spawner = holder.AddComponent<WalkerSpawner>();
            spawner.prefab = prefab;
            spawner.count = count;
            holder.active = true;
            return spawner;
        }

        /// An inactive rescue walker to copy, with a renderer.
        private static GameObject WalkerPrefab(BoardScene board)
        {
            GameObject prefab = Bank.Square(board.scene, "Scout");
            prefab.tag = GameConstants.RescueWalkerTag;
            prefab.AddComponent<RescueWalker>();
            prefab.active = false;
            return prefab;
        }

        private static List<Walker> Released()
        {
            return WalkerRegistry.walkers.FindAll(w => w.released);
        }

        [Test]
        public static void ASpawnerBelowABoardReleasesItsCopiesHalfASecondApartAfterTheRequest()
        {
            BoardScene.Run(board => {
                board.Floor(2, 3);
                GameObject root = Bank.Asleep(board.scene, "Board");
                root.tag = GameConstants.BoardTag;
                BoardIntro intro = root.AddComponent<BoardIntro>();
                GameObject middle = Bank.Child(board.scene, root, "Group", Vector3.zero);
                root.active = true;
                GameObject prefab = WalkerPrefab(board);
                prefab.active = true;
                prefab.transform.position = new Vector3(50, 0, 50);
                WalkerSpawner spawner = Spawner(board, middle, prefab, 3);
                BoardScene.Steps(2);
                prefab.active = false;
                WalkerRegistry.walkers.RemoveAll(w => w.gameObject == prefab);
                Assert.IsTrue(spawner.gate == intro, "the grandparent's intro is its gate");
                Assert.AreEqual(3, spawner.copies.Length, "three copies");
                foreach (GameObject copy in spawner.copies)
                {
                    Near.Equal(270.0f, copy.transform.eulerAngles.y, 1e-3f, "the spawner's yaw");
                    Assert.IsFalse(copy.renderer.enabled, "hidden");
                }
                Assert.AreEqual(new Vector3(2, 0, 3), LevelDirector.Instance.spawnPoint, "the spawn point");
                BoardScene.Steps(30);
                Assert.AreEqual(0, Released().Count, "closed until the board is asked to show");
                intro.showBoard = true;
                List<int> releases = new List<int>();
                for (int frame = 1; frame <= 100 && spawner != null; frame++)
                {
                    int before = Released().Count;
                    BoardScene.Steps(1);
                    if (Released().Count > before)
                        releases.Add(frame);
                }
                Assert.AreEqual("25 50 75", string.Join(" ", Array.ConvertAll(releases.ToArray(), f => f.ToString())),
                                "the first frames at or after 0.5, 1.0 and 1.5 s");
                BoardScene.Steps(1);
                Assert.IsTrue(spawner == null, "gone after the last");
                foreach (Walker walker in Released())
                    Assert.IsTrue(walker.renderer.enabled, "shown");
            });
        }

        [Test]
        public static void ASpawnerWithoutABoardOpensAtOnce()
        {
            BoardScene.Run(board => {
                board.Floor(2, 3);
                GameObject prefab = WalkerPrefab(board);
                GameObject plain = board.scene.Make("Not a board");
                WalkerSpawner spawner = Spawner(board, plain, prefab, 1);
                BoardScene.Steps(1);
                Assert.IsTrue(spawner.gate == null && spawner.open, "open");
                Frames.StepUntil(() => spawner == null);
                Assert.AreEqual(1, Released().Count, "released");
            });
        }

        // [SECTION] The stop pad

        private static StopPad Pad(BoardScene board, int x, int z)
        {
            StopPad pad = board.At("Pad", x, z, 0).AddComponent<StopPad>();
            BoardScene.Steps(1);
            pad.SetSolid(true);
            return pad;
        }

        [Test]
        public static void AStopPadHoldsOneRescueWalkerAndLetsASecondPass()
        {
            BoardScene.Run(board => {
                board.Row(0, 6, 0);
                StopPad pad = Pad(board, 2, 0);
                Assert.IsTrue(FloorTile.IsFloor(2, 0), "the pad is floor");
                RescueWalker first = Scout(board, 1, 0, 90);
                first.Release();
                Frames.StepUntil(() => pad.holding);
                Assert.IsTrue(pad.held == first && first.held && first.stopped, "the first is held");
                Assert.AreEqual(new Vector3(2, 0, 0), first.Position(), "on the pad");
                RescueWalker second = Scout(board, 1, 0, 90);
                second.Release();
                Frames.StepUntil(() => second.PosX() > 3.0f);
                Assert.IsTrue(pad.held == first && !second.held, "the second passed");
            });
        }

        [Test]
        public static void AStopPadIsFreeAgainWithinAFrameOfItsWalkerBeingKilled()
        {
            BoardScene.Run(board => {
                board.Row(0, 6, 0);
                StopPad pad = Pad(board, 2, 0);
                RescueWalker first = Scout(board, 1, 0, 90);
                first.Release();
                Frames.StepUntil(() => pad.holding);
                first.Kill();
                BoardScene.Steps(1);
                Assert.IsFalse(pad.holding, "free in the next frame");
                Assert.IsTrue(pad.held == null, "holding nobody");
                RescueWalker next = Scout(board, 1, 0, 90);
                next.Release();
                Frames.StepUntil(() => pad.holding);
                Assert.IsTrue(pad.held == next, "and holds the next");
            });
        }

        [Test]
        public static void AReleaseRequestBeforeAnyArrivalLeavesThePadInert()
        {
            BoardScene.Run(board => {
                board.Row(0, 6, 0);
                StopPad pad = Pad(board, 2, 0);
                pad.releaseRequested = true;
                BoardScene.Steps(1);
                RescueWalker walker = Scout(board, 1, 0, 90);
                walker.Release();
                Frames.StepUntil(() => walker.PosX() > 3.0f);
                Assert.IsFalse(pad.holding || walker.held, "nobody is held");
            });
        }

        [Test]
        public static void APlainWalkerIsNotHeld()
        {
            BoardScene.Run(board => {
                board.Row(0, 6, 0);
                StopPad pad = Pad(board, 2, 0);
                PlainStepWalker walker = board.Released(1, 0, 90, 1.0f);
                walker.reactsTo = new[] {UnitKind.StopPad};
                Frames.StepUntil(() => walker.PosX() > 3.0f);
                Assert.IsFalse(pad.holding, "only rescue walkers are held");
            });
        }

        // [SECTION] The target follower

        [Test]
        public static void TheTargetFollowerSpinsAndInFollowModeEasesTowardTheTrackedWalker()
        {
            BoardScene.Run(board => {
                LevelClock clock = Bank.Asleep(board.scene, "Clock").AddComponent<LevelClock>();
                clock.followTrackedWalker = true;
                clock.gameObject.active = true;
                LevelDirector.Instance.spawnPoint = new Vector3(4, 0, 5);
                GameObject holder = board.At("Follower", 0, 0, 0);
                holder.transform.position = new Vector3(0, 2, 0);
                TargetFollower follower = holder.AddComponent<TargetFollower>();
                BoardScene.Steps(1);
                Assert.AreEqual(new Vector3(4, 2, 5), holder.transform.position, "starts over the spawn point");
                Near.Equal(0.5f * 0.02f, holder.transform.eulerAngles.y, 1e-4f, "0.5 degrees a second");
                GameObject tracked = board.At("Tracked", 4, 10, 0);
                LevelDirector.Instance.trackedWalker = tracked.transform;
                BoardScene.Steps(1);
                Near.Equal(new Vector3(4, 2, 5.1f), holder.transform.position, 1e-4f, "eased by the frame's share");
                Assert.IsTrue(follower.spinSpeed == 0.5f, "spin speed");
            });
        }
    }
}
