using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Snap traps, crumbling floors, vortices and teleporters on the rules harness, with the sounds they ask for and
    // the effects and flashes they leave.
    public static class TrapTests
    {
        private sealed class Heard
        {
            public readonly List<string> names = new List<string>();
        }

        /// The arrow kit with the traps' sounds and effect prefabs besides, and what was asked to be heard.
        private static void Run(Action<ArrowKit, Heard> test)
        {
            ArrowKit.Run(kit => {
                kit.sounds.trapSnap = SoundPlayerTests.Clip();
                kit.sounds.teleportOut = SoundPlayerTests.Clip();
                kit.sounds.floorCrumble = SoundPlayerTests.Clip();
                PrefabBank.TrapVanishEffectPrefab = Far(kit, "Vanish");
                PrefabBank.instance.catchEffect = Far(kit, "Caught");
                Heard heard = new Heard();
                SoundBank s = kit.sounds;
                SoundPlayer.requested = (clip, interval) => {
                    string name = clip == s.trapSnap ? "snap" : clip == s.trapCatch ? "catch" :
                                  clip == s.teleportIn ? "in" : clip == s.teleportOut ? "out" :
                                  clip == s.floorCrumble ? "crumble" : "other";
                    heard.names.Add(name + "/" + interval);
                };
                try
                {
                    test(kit, heard);
                }
                finally
                {
                    SoundPlayer.requested = null;
                    PrefabBank.TrapVanishEffectPrefab = null;
                }
            });
        }

        private static GameObject Far(ArrowKit kit, string name)
        {
            GameObject prefab = Bank.Asleep(kit.board.scene, name);
            prefab.transform.position = new Vector3(100, 100, 100);
            return prefab;
        }

        private static AnimationClip Clip(string name, float length)
        {
            AnimationClip clip = new AnimationClip();
            clip.name = name;
            clip.wrapMode = WrapMode.Once;
            clip.SetCurve("Jaws", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0f, 0f, length, 0.1f));
            return clip;
        }

        /// A started trap on its cell with its two clips and a renderer below it, not yet solid.
        private static SnapTrap Trap(ArrowKit kit, float x, float z)
        {
            GameObject holder = kit.board.At("Trap", x, z, 0);
            holder.transform.position = new Vector3(x, 0.3f, z);
            GameObject jaws = Bank.Square(kit.board.scene, "Jaws");
            jaws.transform.parent = holder.transform;
            Animation clips = holder.AddComponent<Animation>();
            clips.AddClip(Clip(GameConstants.TrapTriggerClip, 0.5f), GameConstants.TrapTriggerClip);
            clips.AddClip(Clip(GameConstants.TrapArmedClip, 0.8f), GameConstants.TrapArmedClip);
            clips.playAutomatically = false;
            SnapTrap trap = holder.AddComponent<SnapTrap>();
            BoardScene.Steps(1);
            return trap;
        }

        /// A started walker standing at the point, never stepping, stopped or not.
        private static PlainStepWalker Standing(ArrowKit kit, float x, float z, bool stopped)
        {
            PlainStepWalker walker = kit.board.Walker<PlainStepWalker>(x, z, 90, null);
            walker.stopped = stopped;
            return walker;
        }

        private static List<string> Flashes()
        {
            List<string> found = new List<string>();
            foreach (Object each in Object.FindObjectsOfType(typeof(Light)))
            {
                Light light = (Light)each;
                if (light.gameObject.name == GameConstants.FlashObjectName)
                    found.Add(light.transform.position + " " + light.color + " " + light.range);
            }
            found.Sort();
            return found;
        }

        private static string Positions(List<GameObject> copies)
        {
            List<string> found = new List<string>();
            foreach (GameObject copy in copies)
                found.Add(copy.transform.position.ToString());
            found.Sort();
            return string.Join(" ", found.ToArray());
        }

        // [SECTION] Snap trap

        [Test]
        public static void ATrapClosesItsCellAndAWalkerNextToItSpringsItWithoutBeingCaught()
        {
            // Offsets from the trap: on a neighbouring centre, exactly at the near radius, just beyond it.
            object[][] cases = {new object[] {1.0f, true}, new object[] {1.1f, true}, new object[] {1.11f, false}};
            foreach (object[] c in cases)
            {
                float offset = (float)c[0];
                bool springs = (bool)c[1];
                Run((kit, heard) => {
                    SnapTrap trap = Trap(kit, 0.4f, 0.0f);
                    Assert.AreEqual(new Vector3(0, 0, 0), trap.transform.position, "on its cell at y 0");
                    Assert.IsTrue(Board.Instance.GetUnit(0, 0) == (IUnit)trap, "registered");
                    Assert.AreEqual(UnitKind.SnapTrap, trap.GetKind(), "kind 6");
                    Assert.IsTrue(Fence.IsExitBlocked(-1, 0, Direction.PlusX) && Fence.IsExitBlocked(0, -1, Direction.PlusZ),
                                  "its cell is closed from the start");
                    PlainStepWalker walker = Standing(kit, offset, 0, false);
                    BoardScene.Steps(3);
                    Assert.IsFalse(trap.sprung, "not solid: it does nothing");
                    trap.SetSolid(true);
                    BoardScene.Steps(1);
                    string what = "at " + offset + ": ";
                    Assert.AreEqual(springs, trap.sprung, what + "sprung");
                    Assert.AreEqual(springs, trap.animation.IsPlaying(GameConstants.TrapTriggerClip), what + "trigger");
                    Assert.AreEqual(springs ? "snap/0.7" : "", string.Join(" ", heard.names.ToArray()),
                                    what + "the snap, throttled to 0.7 s");
                    Assert.IsTrue(walker != null && !walker.IsRemoved(), what + "the walker is not caught");
                    Assert.IsFalse(trap.armed, what + "not armed yet");
                });
            }
        }

        [Test]
        public static void ASprungTrapIsArmedInThe102ndFrameWithItsArmedClipRestartedWhenItEnds()
        {
            Run((kit, heard) => {
                SnapTrap trap = Trap(kit, 2, 0);
                trap.SetSolid(true);
                PlainStepWalker walker = Standing(kit, 3, 0, false);
                BoardScene.Steps(1);
                Assert.IsTrue(trap.sprung, "sprung in frame 1");
                // The timer runs on with nobody near.
                walker.transform.position = new Vector3(9, 0, 9);
                BoardScene.Steps(29);
                Assert.IsTrue(trap.animation.IsPlaying(GameConstants.TrapArmedClip), "the armed clip follows the trigger");
                Assert.IsFalse(trap.animation.IsPlaying(GameConstants.TrapTriggerClip), "which has ended");
                BoardScene.Steps(45);
                Assert.IsTrue(trap.animation.IsPlaying(GameConstants.TrapArmedClip),
                              "played again once its 0.8 s ran out (1.5 s in)");
                BoardScene.Steps(26);
                Assert.IsFalse(trap.armed, "not armed after 101 frames");
                Near.Equal(2.02f, trap.armTimer, 1e-4f, "its timer");
                BoardScene.Steps(1);
                Assert.IsTrue(trap.armed, "armed in the 102nd frame");
                Assert.AreEqual(1, heard.names.Count, "the snap sounded once: " + string.Join(" ", heard.names.ToArray()));
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == (IUnit)trap, "still there with nobody near");
            });
        }

        [Test]
        public static void AStoppedWalkerNeitherSpringsNorSetsOffATrap()
        {
            Run((kit, heard) => {
                SnapTrap trap = Trap(kit, 2, 0);
                trap.SetSolid(true);
                PlainStepWalker walker = Standing(kit, 2, 1, true);
                BoardScene.Steps(10);
                Assert.IsFalse(trap.sprung, "a stopped walker does not spring it");
                walker.stopped = false;
                BoardScene.Steps(1);
                Assert.IsTrue(trap.sprung, "walking, it does");
                walker.stopped = true;
                Frames.StepUntil(() => trap.armed);
                BoardScene.Steps(5);
                Assert.IsTrue(trap != null && !walker.IsRemoved(), "a stopped walker does not set it off");
                walker.stopped = false;
                BoardScene.Steps(1);
                Assert.IsTrue(walker.IsRemoved(), "walking, it does");
            });
        }

        [Test]
        public static void AnArmedTrapKillsEveryWalkerInReachThatNothingHoldsThenOpensItsCellAndVanishes()
        {
            Run((kit, heard) => {
                SnapTrap trap = Trap(kit, 2, 0);
                trap.SetSolid(true);
                PlainStepWalker first = Standing(kit, 3, 0, false);
                BoardScene.Steps(1);
                first.transform.position = new Vector3(9, 0, 9);
                Frames.StepUntil(() => trap.armed);
                heard.names.Clear();
                // In order of registration: one held walker in front of the rest, then walkers in reach and out.
                first.stopped = true;
                first.transform.position = new Vector3(3, 0, 0);
                PlainStepWalker held = Standing(kit, 1, 0, false);
                held.untouchable = true;
                RescueWalker scout = kit.board.Walker<RescueWalker>(2, 2, 0, GameConstants.RescueWalkerTag);
                PlainStepWalker diagonal = Standing(kit, 3, 1, true);
                PlainStepWalker beyond = Standing(kit, 4.01f, 0, false);
                BoardScene.Steps(1);
                Assert.IsTrue(trap != null && !first.IsRemoved(), "the first walker near is stopped: nothing yet");
                first.stopped = false;
                BoardScene.Steps(1);
                Assert.IsTrue(first.IsRemoved(), "the walker that set it off");
                Assert.IsTrue(scout.IsRemoved(), "a rescue walker at exactly 2.0, registered behind the held one");
                Assert.IsTrue(diagonal.IsRemoved(), "a stopped walker at 1.41");
                Assert.IsFalse(held.IsRemoved(), "the held walker is spared");
                Assert.IsFalse(beyond.IsRemoved(), "a walker at 2.01 is out of reach");
                Assert.AreEqual("catch/0.1", string.Join(" ", heard.names.ToArray()), "the catch sound");
                Assert.AreEqual("(2.0, 0.0, 2.0)", Positions(ArrowKit.Copies("Caught")), "the caught effect at the scout");
                Assert.AreEqual("(3.0, 0.2, 0.0) (3.0, 0.2, 1.0)", Positions(ArrowKit.Copies("Puff")),
                                "a puff at 0.2 for each other walker");
                Assert.AreEqual("(2.0, 0.4, 0.0)", Positions(ArrowKit.Copies("Vanish")), "the vanish effect");
                List<string> flashes = Flashes();
                Assert.AreEqual(2, flashes.Count, string.Join("; ", flashes.ToArray()));
                Assert.IsTrue(flashes.Contains(new Vector3(2, 0.3f, 2) + " " + new Color(0, 0, 1, 1) + " 15"),
                              "a blue flash at the scout: " + string.Join("; ", flashes.ToArray()));
                Assert.IsTrue(flashes.Contains(new Vector3(2, 1, 0) + " " + new Color(1, 0, 0, 1) + " 15"),
                              "a red flash over the cell: " + string.Join("; ", flashes.ToArray()));
                Assert.IsFalse(Fence.IsExitBlocked(1, 0, Direction.PlusX), "the cell is open");
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == null, "and off the board");
                BoardScene.Steps(1);
                Assert.IsTrue(trap == null, "destroyed");
            });
        }

        // [SECTION] What the intro sees

        [Test]
        public static void EachTrapPopsWithItsStyleAndGroupAndStaysInTheIntrosList()
        {
            Run((kit, heard) => {
                IPoppable[] pieces = {Trap(kit, 2, 0), Floor(kit, 4, 0), Passage<Vortex>(kit, 6, 0, 6, 2),
                                      Passage<Teleporter>(kit, 8, 0, 8, 2)};
                string[] expected = {"1 2", "3 1", "1 1", "1 1"};
                for (int i = 0; i < pieces.Length; i++)
                {
                    Assert.AreEqual(expected[i], pieces[i].GetPopStyle() + " " + pieces[i].GetPopGroup(), "piece " + i);
                    Assert.IsTrue(pieces[i].GetPopFlag(), "kept in the list: piece " + i);
                    Assert.AreEqual(Vector3.one, pieces[i].GetBaseScale(), "its scale at start: piece " + i);
                    Assert.IsFalse(pieces[i].IsSolid(), "not solid at first: piece " + i);
                    pieces[i].SetSolid(true);
                    Assert.IsTrue(pieces[i].IsSolid(), "solid: piece " + i);
                    pieces[i].SetVisible(false);
                    Assert.IsFalse(pieces[i].IsVisible() || AnyRendererOn(pieces[i].GetGameObject()), "hidden: piece " + i);
                    pieces[i].SetVisible(true);
                    Assert.IsTrue(pieces[i].IsVisible() && AnyRendererOn(pieces[i].GetGameObject()), "shown: piece " + i);
                }
                Assert.IsTrue(pieces[0].GetGameObject() == ((Component)pieces[0]).gameObject, "the trap scales itself");
                Assert.IsTrue(pieces[2].GetGameObject() == ((Vortex)pieces[2]).entryObject, "a vortex its entry");
                Assert.IsTrue(pieces[3].GetGameObject() == ((Teleporter)pieces[3]).entryObject, "a teleporter its entry");
            });
        }

        private static bool AnyRendererOn(GameObject target)
        {
            foreach (Component found in target.GetComponentsInChildren(typeof(Renderer)))
            {
                if (((Renderer)found).enabled)
                    return true;
            }
            return false;
        }

        // [SECTION] Crumbling floor

        /// A started floor with a renderer of its own, not yet solid.
        private static CrumblingFloor Floor(ArrowKit kit, float x, float z)
        {
            GameObject holder = Bank.Square(kit.board.scene, "Crumbling");
            holder.transform.position = new Vector3(x, 0, z);
            CrumblingFloor floor = holder.AddComponent<CrumblingFloor>();
            BoardScene.Steps(1);
            return floor;
        }

        [Test]
        public static void OnlyARescueWalkerWithinReachStartsACrumblingFloor()
        {
            Run((kit, heard) => {
                CrumblingFloor floor = Floor(kit, 2, 0);
                Assert.IsFalse(FloorTile.IsFloor(2, 0), "no floor before the intro makes it solid");
                Assert.IsTrue(LevelDirector.Instance.breakables.Contains(floor), "breakable");
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == null, "no unit");
                RescueWalker scout = kit.board.Walker<RescueWalker>(2, 0, 90, GameConstants.RescueWalkerTag);
                BoardScene.Steps(3);
                Assert.IsFalse(floor.triggered, "not solid: nothing starts it");
                floor.SetSolid(true);
                Assert.IsTrue(FloorTile.IsFloor(2, 0), "solid: floor");
                scout.transform.position = new Vector3(2.41f, 0, 0);
                PlainStepWalker plain = Standing(kit, 2, 0, false);
                BoardScene.Steps(3);
                Assert.IsFalse(floor.triggered, "another walker on it, a rescue walker at 0.41");
                plain.Remove();
                scout.transform.position = new Vector3(2, 0, 0.4f);
                BoardScene.Steps(1);
                Assert.IsTrue(floor.triggered, "a rescue walker at 0.4");
            });
        }

        [Test]
        public static void AShakenFloorLeavesTheFloorSetAfterItsShakeTimeAndSinksOutOfSight()
        {
            Run((kit, heard) => {
                CrumblingFloor floor = Floor(kit, 2, 0);
                kit.board.Row(0, 1, 0);
                floor.SetSolid(true);
                RescueWalker scout = kit.board.Walker<RescueWalker>(2, 0.5f, 90, GameConstants.RescueWalkerTag);
                PlainStepWalker rider = kit.board.Released(1, 0, 90, 0.0f);
                rider.transform.position = new Vector3(2, 0, 0);
                BoardScene.Steps(2);
                Assert.IsFalse(floor.triggered, "a walker of another kind on it does not start it");
                scout.transform.position = new Vector3(2, 0, 0);
                int frames = 0;
                float farthest = 0;
                while (!floor.crumbled && frames < 200)
                {
                    Assert.IsTrue(FloorTile.IsFloor(2, 0), "floor while shaking, frame " + frames);
                    BoardScene.Steps(1);
                    frames++;
                    Vector3 at = floor.transform.position;
                    // In the frame it crumbles it starts to sink as well.
                    if (!floor.crumbled)
                        Assert.AreEqual(0.0f, at.y, "it shakes level");
                    farthest = Math.Max(farthest, Math.Max(Math.Abs(at.x - 2), Math.Abs(at.z)));
                }
                Assert.IsTrue(floor.triggered, "the rescue walker on it started it");
                Assert.AreEqual(51, frames, "crumbled in the first frame past 1.0 s, counting the one that started it");
                Assert.IsTrue(farthest > 0 && farthest <= 0.02f / 3 + 1e-5f, "a slight step around home: " + farthest);
                Assert.IsFalse(FloorTile.IsFloor(2, 0), "out of the floor set");
                Assert.IsTrue(floor.sinking, "sinking");
                Assert.IsTrue(heard.names.Contains("crumble/0.1"), "its sound");
                BoardScene.Steps(1);
                Assert.IsTrue(rider.fallen, "a walker on it falls, whatever its kind");
                // It sank in the frame it crumbled too, and in the one just stepped.
                int sinking = 2 + Frames.StepUntil(() => !floor.sinking);
                Assert.AreEqual(51, sinking, "a second of sinking");
                Near.Equal(-5.0f, floor.transform.position.y, 0.5f, "about 5 units down");
                Assert.IsFalse(floor.renderer.enabled, "then out of sight");
                floor.SetVisible(true);
                Assert.IsFalse(floor.renderer.enabled, "and the intro cannot show it again");
                float sunk = floor.transform.position.y;
                BoardScene.Steps(5);
                Assert.AreEqual(sunk, floor.transform.position.y, "it sinks no further");
                Assert.IsTrue(floor != null, "the object stays");
            });
        }

        [Test]
        public static void ABreakTakesTheFloorAndTheObjectAtOnce()
        {
            Run((kit, heard) => {
                CrumblingFloor floor = Floor(kit, 2, 0);
                floor.SetSolid(true);
                Assert.IsTrue(floor.GetTransform() == floor.transform, "its transform");
                Creature.Break(floor);
                Assert.IsFalse(FloorTile.IsFloor(2, 0), "no floor at once");
                Assert.IsFalse(LevelDirector.Instance.breakables.Contains(floor), "off the list");
                BoardScene.Steps(1);
                Assert.IsTrue(floor == null, "destroyed without shaking");
            });
        }

        [Test]
        public static void ACrumblingFloorIsFloorOnlyOnceAnIntroAboveItMakesItSolid()
        {
            Run((kit, heard) => {
                CrumblingFloor loose = Floor(kit, 2, 0);
                GameObject board = Bank.Asleep(kit.board.scene, "Intro");
                BoardIntro intro = board.AddComponent<BoardIntro>();
                intro.showBoard = true;
                GameObject under = Bank.Square(kit.board.scene, "Crumbling");
                under.transform.parent = board.transform;
                under.transform.position = new Vector3(4, 0, 0);
                CrumblingFloor shown = under.AddComponent<CrumblingFloor>();
                board.active = true;
                Frames.StepUntil(() => shown.IsSolid());
                Assert.IsTrue(FloorTile.IsFloor(4, 0), "under an intro: floor once popped in");
                Assert.IsFalse(loose.IsSolid() || FloorTile.IsFloor(2, 0), "outside one: never");
            });
        }

        // [SECTION] Vortex and teleporter

        /// A started vortex or teleporter: its own object on the entry cell, with the entry (a renderer below it) and
        /// the exit as children, as a level places them.
        private static T Passage<T>(ArrowKit kit, int x, int z, int exitX, int exitZ) where T : Component
        {
            GameObject holder = Bank.Asleep(kit.board.scene, typeof(T).Name);
            holder.transform.position = new Vector3(x, 0, z);
            GameObject entry = Bank.Child(kit.board.scene, holder, "Entry", Vector3.zero);
            GameObject swirl = Bank.Square(kit.board.scene, "Swirl");
            swirl.transform.parent = entry.transform;
            swirl.transform.localPosition = Vector3.zero;
            GameObject exit = Bank.Child(kit.board.scene, holder, "Exit", Vector3.zero);
            exit.transform.position = new Vector3(exitX, 0, exitZ);
            T piece = holder.AddComponent<T>();
            Vortex vortex = piece as Vortex;
            Teleporter teleporter = piece as Teleporter;
            if (vortex != null)
            {
                vortex.entryObject = entry;
                vortex.exitObject = exit;
            }
            else
            {
                teleporter.entryObject = entry;
                teleporter.exitObject = exit;
            }
            holder.active = true;
            BoardScene.Steps(1);
            return piece;
        }

        /// A released walker with a renderer of its own, walking +X.
        private static PlainStepWalker Visible(ArrowKit kit, float x, float z)
        {
            GameObject body = Bank.Square(kit.board.scene, "Walker");
            body.transform.position = new Vector3(x, 0, z);
            body.transform.eulerAngles = new Vector3(0, 90, 0);
            PlainStepWalker walker = body.AddComponent<PlainStepWalker>();
            walker.reactsTo = new[] {UnitKind.Vortex, UnitKind.Teleporter};
            BoardScene.Steps(1);
            walker.speed = 1.0f;
            walker.Release();
            return walker;
        }

        private static bool Held(Walker walker)
        {
            return walker.stopped && walker.untouchable && !walker.renderer.enabled;
        }

        /// Held for 0.5 s and at most one frame more, counting the frame that took it in and the one that let it out.
        private static void AssertHeldFor(int frames)
        {
            Assert.IsTrue(frames == 25 || frames == 26, "held for " + frames + " frames of 0.02 s");
        }

        /// Frames from now until the walker is let out.
        private static int FramesHeld(Walker walker)
        {
            int frames = 0;
            while (Held(walker) && frames < 100)
            {
                BoardScene.Steps(1);
                frames++;
            }
            return frames;
        }

        [Test]
        public static void AVortexTakesAWalkerInAndPutsItOutAtItsExitTurnedByTheExitRule()
        {
            Run((kit, heard) => {
                kit.board.Row(0, 6, 0);
                kit.board.Floor(4, 2, 4, 1);
                Vortex vortex = Passage<Vortex>(kit, 2, 0, 4, 2);
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == (IUnit)vortex, "registered on the entry's cell");
                Assert.AreEqual(Vector3.zero, vortex.transform.position, "its own object rests at the origin");
                Assert.AreEqual(new Vector3(2, 0, 0), vortex.entryObject.transform.position, "the entry stays");
                Assert.AreEqual(new Vector3(4, 0, 2), vortex.exitObject.transform.position, "and so does the exit");
                Assert.IsTrue(vortex.spinner == vortex.entryObject.transform, "the entry spins");
                Fence.SetWall(90, 5, 2, true);
                vortex.SetSolid(true);
                PlainStepWalker walker = Visible(kit, 0, 0);
                Frames.StepUntil(() => walker.stopped);
                Assert.IsTrue(Held(walker) && vortex.held[0] == walker, "taken in: hidden, stopped, untouchable");
                Assert.IsFalse(walker.Remove(), "and cannot be removed");
                Assert.AreEqual("in/0.1", string.Join(" ", heard.names.ToArray()), "the way-in sound");
                Assert.AreEqual("(2.0, 0.3, 0.0)", Positions(ArrowKit.Copies("Puff")), "a puff over the entry");
                float yaw = vortex.spinner.eulerAngles.y;
                int after = FramesHeld(walker);
                AssertHeldFor(1 + after);
                Near.Equal(yaw + 15.0f * 0.02f * after, vortex.spinner.eulerAngles.y, 0.01f, "15 degrees a second");
                Assert.IsTrue(!walker.untouchable && !walker.stopped && walker.renderer.enabled, "let go");
                Near.Equal(new Vector3(4, 0, 2), walker.Position(), 0.03f, "at the exit");
                Assert.AreEqual(Direction.Right(Direction.PlusX), walker.direction, "turned right by the wall ahead");
                Assert.AreEqual(Direction.StepZ(walker.direction), walker.targetZ - 2, "toward the exit's neighbour");
                Assert.AreEqual("in/0.1 out/0.1", string.Join(" ", heard.names.ToArray()), "the way-out sound");
                Assert.IsTrue(Positions(ArrowKit.Copies("Puff")).Contains("(4.0, 0.5, 2.0)"), "a puff at the exit");
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == (IUnit)vortex, "the vortex stays");
            });
        }

        [Test]
        public static void AVortexHoldsFifteenWalkersReleasingThoseThatEnteredTogetherInOneFrame()
        {
            Run((kit, heard) => {
                Vortex vortex = Passage<Vortex>(kit, 2, 0, 4, 0);
                vortex.SetSolid(true);
                List<PlainStepWalker> walkers = new List<PlainStepWalker>();
                for (int i = 0; i < 16; i++)
                    walkers.Add(Standing(kit, 2, 0, false));
                vortex.OnEnter(walkers[0]);
                vortex.OnEnter(walkers[1]);
                Assert.IsTrue(vortex.held[0] == walkers[0] && vortex.held[1] == walkers[1], "slots in order of entry");
                BoardScene.Steps(5);
                for (int i = 2; i < 15; i++)
                    vortex.OnEnter(walkers[i]);
                vortex.OnEnter(walkers[15]);
                Assert.IsTrue(Array.IndexOf(vortex.held, walkers[15]) < 0, "a sixteenth is not taken in");
                Assert.IsFalse(walkers[15].stopped || walkers[15].untouchable, "and walks on");
                Frames.StepUntil(() => !walkers[0].untouchable);
                Assert.IsFalse(walkers[1].untouchable, "the two that came in together leave together");
                Assert.IsTrue(walkers[2].untouchable, "the later ones are still in");
                Assert.IsTrue(vortex.held[0] == null && vortex.held[1] == null && vortex.held[2] == walkers[2], "slots");
                Frames.StepUntil(() => !walkers[14].untouchable);
                Assert.IsTrue(vortex.busy, "the pass that let the last one out leaves it busy");
                BoardScene.Steps(1);
                Assert.IsFalse(vortex.busy, "the next finds every slot empty");
            });
        }

        [Test]
        public static void AVortexThatIsNotSolidIgnoresWalkersAndStandsStill()
        {
            Run((kit, heard) => {
                Vortex vortex = Passage<Vortex>(kit, 2, 0, 4, 0);
                PlainStepWalker walker = Standing(kit, 2, 0, false);
                float yaw = vortex.spinner.eulerAngles.y;
                vortex.OnEnter(walker);
                BoardScene.Steps(3);
                Assert.IsTrue(vortex.held[0] == null && !walker.untouchable, "not taken in");
                Assert.AreEqual(yaw, vortex.spinner.eulerAngles.y, "no spin");
                vortex.SetSolid(true);
                vortex.OnEnter(kit.board.At("Mover", 2, 0, 0).AddComponent<GridMover>());
                Assert.IsTrue(vortex.held[0] == null, "a mover that is no walker is ignored");
            });
        }

        [Test]
        public static void ATeleporterCarriesOneWalkerAndIsThenGoneFromTheBoard()
        {
            Run((kit, heard) => {
                kit.board.Row(0, 6, 0);
                kit.board.Floor(4, 2, 4, 1);
                Teleporter teleporter = Passage<Teleporter>(kit, 2, 0, 4, 2);
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == (IUnit)teleporter, "registered on the entry's cell");
                Assert.AreEqual(Vector3.zero, teleporter.transform.position, "its own object rests at the origin");
                Fence.SetWall(90, 5, 2, true);
                teleporter.SetSolid(true);
                // Waiting on the entry's cell, stopped, so that the walker behind is not held back by it.
                PlainStepWalker second = Standing(kit, 2, 0, true);
                PlainStepWalker walker = Visible(kit, 0, 0);
                Frames.StepUntil(() => walker.stopped);
                Assert.IsTrue(Held(walker) && teleporter.held == walker, "taken in");
                Assert.IsFalse(AnyRendererOn(teleporter.entryObject), "its entry goes dark");
                Assert.AreEqual("in/0.1", string.Join(" ", heard.names.ToArray()), "the way-in sound");
                second.stopped = false;
                teleporter.OnEnter(second);
                Assert.IsFalse(second.stopped || second.untouchable, "one arriving meanwhile goes on");
                second.Remove();
                AssertHeldFor(1 + FramesHeld(walker));
                Near.Equal(new Vector3(4, 0, 2), walker.Position(), 0.03f, "at the exit");
                Assert.AreEqual(Direction.Right(Direction.PlusX), walker.direction, "turned by the exit rule");
                Assert.AreEqual("in/0.1 out/0.1", string.Join(" ", heard.names.ToArray()), "the way-out sound");
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == null, "off the board");
                BoardScene.Steps(1);
                Assert.IsTrue(teleporter == null, "destroyed");
                PlainStepWalker later = Visible(kit, 0, 0);
                Frames.StepUntil(() => later.PosX() > 3.0f);
                Assert.IsFalse(later.untouchable, "a later walker crosses the old cell as if it were empty");
            });
        }

        [Test]
        public static void AWalkerInATeleporterIsNeverRemovedAndIsLetOutEvenOnceItIsNoLongerSolid()
        {
            Run((kit, heard) => {
                Teleporter teleporter = Passage<Teleporter>(kit, 2, 0, 4, 0);
                teleporter.SetSolid(true);
                SnapTrap trap = Trap(kit, 2, 1);
                trap.armed = true;
                trap.sprung = true;
                trap.SetSolid(true);
                PlainStepWalker trigger = Standing(kit, 3, 1, true);
                PlainStepWalker walker = Standing(kit, 2, 0, false);
                teleporter.OnEnter(walker);
                Assert.IsFalse(walker.Remove(), "no removal");
                teleporter.SetSolid(false);
                teleporter.SetVisible(true);
                Assert.IsFalse(AnyRendererOn(teleporter.entryObject) || teleporter.visible,
                               "showing is ignored while a walker is held");
                trigger.stopped = false;
                BoardScene.Steps(1);
                Assert.IsTrue(trigger.IsRemoved() && trap == null, "the trap beside it went off");
                Assert.IsFalse(walker.IsRemoved(), "and spared the held walker");
                Frames.StepUntil(() => !walker.untouchable);
                Near.Equal(new Vector3(4, 0, 0), walker.Position(), 1e-4f, "let out at the exit though not solid");
            });
        }
    }
}
