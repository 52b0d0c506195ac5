using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The arrow thief and its nest: raids, scans, the spin and the release of an arrow, the locked arrow under the
    // player's touch, and the plate that shoots the thief down. The nest stands on (0, 0); arrows lie east of it.
    public static class ThiefTests
    {
        private const float kFrame = 0.02f;

        /// A child "Body" that every clip moves, so that each clip lasts its length.
        private static void AddClips(GameObject holder, ArrowKit kit, params object[] clips)
        {
            Bank.Child(kit.board.scene, holder, "Body", Vector3.zero);
            Animation animation = holder.AddComponent<Animation>();
            for (int i = 0; i + 1 < clips.Length; i += 2)
            {
                string name = (string)clips[i];
                AnimationClip clip = new AnimationClip();
                clip.name = name;
                clip.SetCurve("Body", typeof(Transform), "localPosition.y",
                              AnimationCurve.Linear(0f, 0f, (float)clips[i + 1], 0.1f));
                animation.AddClip(clip, name);
            }
            animation.playAutomatically = false;
        }

        private static ThiefNest Nest(ArrowKit kit, int x, int z)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Nest");
            holder.transform.position = new Vector3(x, 0, z);
            AddClips(holder, kit, GameConstants.NestOpenClip, GameConstants.NestOpenLength, GameConstants.NestCloseClip,
                     GameConstants.NestCloseLength);
            ThiefNest nest = holder.AddComponent<ThiefNest>();
            holder.active = true;
            BoardScene.Steps(1);
            return nest;
        }

        private static PressurePlate Plate(ArrowKit kit, int x, int z)
        {
            PressurePlate plate = kit.board.At("Plate", x, z, 0).AddComponent<PressurePlate>();
            BoardScene.Steps(1);
            return plate;
        }

        /// A started thief in its nest at the landing height, with its nest, plate, burst and trail; not yet solid.
        private static ArrowThief Thief(ArrowKit kit, ThiefNest nest, PressurePlate plate)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Thief");
            holder.transform.position = nest.transform.position + new Vector3(0, ArrowThief.LandingHeight, 0);
            AddClips(holder, kit, GameConstants.ThiefDescendClip, GameConstants.ThiefDescendLength,
                     GameConstants.ThiefGrabClip, GameConstants.ThiefGrabLength, GameConstants.ThiefFlyClip,
                     GameConstants.ThiefFlyLength);
            ArrowThief thief = holder.AddComponent<ArrowThief>();
            thief.nest = nest;
            thief.triggerPlate = plate;
            thief.hitBurst = Bank.Asleep(kit.board.scene, "Burst");
            thief.downedTrail = Bank.Asleep(kit.board.scene, "Trail").transform;
            holder.active = true;
            BoardScene.Steps(1);
            return thief;
        }

        /// Nest on (0, 0), plate on (0, 3), a floor row (1..5, 0) for arrows, and a solid thief.
        private static ArrowThief Level(ArrowKit kit)
        {
            kit.sounds.nestOpen = SoundPlayerTests.Clip();
            kit.board.Row(1, 5, 0);
            ArrowThief thief = Thief(kit, Nest(kit, 0, 0), Plate(kit, 0, 3));
            thief.nest.SetSolid(true);
            thief.SetSolid(true);
            return thief;
        }

        /// Steps until the condition holds, at most `limit` frames; the number of frames it took.
        private static int Until(Func<bool> condition, int limit, string what)
        {
            for (int frames = 0; frames <= limit; frames++)
            {
                if (condition())
                    return frames;
                BoardScene.Steps(1);
            }
            throw new AssertionException(what + " within " + limit + " frames");
        }

        private static float Yaw(PlayerArrow arrow)
        {
            return arrow.transform.eulerAngles.y;
        }

        /// Degrees from a to b the short way, in (-180, 180].
        private static float Turned(float a, float b)
        {
            float d = (b - a) % 360.0f;
            if (d > 180.0f)
                d -= 360.0f;
            if (d <= -180.0f)
                d += 360.0f;
            return d;
        }

        // [SECTION] The nest

        [Test]
        public static void TheNestClosesItsCellExactlyWhileSolidAndPlaysEachChangeOnce()
        {
            ArrowKit.Run(kit => {
                kit.sounds.nestOpen = SoundPlayerTests.Clip();
                int nestSounds = 0;
                SoundPlayer.requested = (clip, interval) => nestSounds += clip == kit.sounds.nestOpen ? 1 : 0;
                try
                {
                    kit.board.Row(0, 2, 0);
                    ThiefNest nest = Nest(kit, 1, 0);
                    Assert.IsTrue(nest.IsClosed(), "shut from the start");
                    Assert.AreEqual(1, nest.cellX, "its cell");
                    Assert.IsTrue(Board.Instance.GetUnit(1, 0) == null, "no unit of the board");
                    Func<bool> closedFromWest = () => Fence.IsExitBlocked(0, 0, Direction.PlusX);
                    Func<bool> closedFromEast = () => Fence.IsExitBlocked(2, 0, Direction.MinusX);
                    Assert.IsFalse(closedFromWest() || closedFromEast(), "not solid: open to walkers");
                    nest.SetSolid(true);
                    nest.SetSolid(true);
                    Assert.IsTrue(closedFromWest() && closedFromEast(), "solid and shut: closed");

                    nest.Open();
                    Assert.IsFalse(nest.IsClosed(), "opened");
                    Assert.IsTrue(nest.animation.IsPlaying(GameConstants.NestOpenClip), "the open clip");
                    Assert.AreEqual(1, nestSounds, "the nest sound");
                    Assert.IsTrue(closedFromWest() && closedFromEast(), "solid and open: still closed");
                    Until(() => !nest.animation.isPlaying, 40, "the open clip ends");
                    nest.Open();
                    Assert.IsFalse(nest.animation.isPlaying, "opening an open nest plays nothing");
                    Assert.AreEqual(1, nestSounds, "and sounds nothing");

                    nest.Close();
                    Assert.IsTrue(nest.IsClosed() && nest.animation.IsPlaying(GameConstants.NestCloseClip), "closing");
                    Until(() => !nest.animation.isPlaying, 40, "the close clip ends");
                    nest.Close();
                    Assert.IsFalse(nest.animation.isPlaying, "closing a shut nest plays nothing");
                    Assert.AreEqual(1, nestSounds, "closing has no sound");

                    nest.SetSolid(false);
                    Assert.IsFalse(closedFromWest() || closedFromEast(), "one step out of solid opens the cell again");
                    nest.SetSolid(false);
                    Assert.IsFalse(closedFromWest(), "and a second takes nothing back");
                    Assert.AreEqual(1, nest.GetPopStyle(), "pops uniformly");
                    Assert.AreEqual(2, nest.GetPopGroup(), "in the second wave");
                }
                finally
                {
                    SoundPlayer.requested = null;
                }
            });
        }

        // [SECTION] Raids

        [Test]
        public static void NothingHappensUntilSolidThenTheFirstRaidStartsFiveSecondsLater()
        {
            ArrowKit.Run(kit => {
                kit.sounds.nestOpen = SoundPlayerTests.Clip();
                ThiefNest nest = Nest(kit, 0, 0);
                ArrowThief thief = Thief(kit, nest, Plate(kit, 0, 3));
                Vector3 home = thief.transform.position;
                BoardScene.Steps(300);
                Assert.IsTrue(thief.State == null && nest.IsClosed(), "not solid: no raid");
                Assert.AreEqual(home, thief.transform.position, "not solid: not moving");
                Assert.AreEqual(ArrowThief.FirstRaidDelay, thief.nestCountdown, "nor counting");

                thief.SetSolid(true);
                int frames = Until(() => !nest.IsClosed(), 300, "the nest opens");
                Assert.IsTrue(frames >= 250 && frames <= 251, "five seconds after: " + frames + " frames");
                Assert.IsTrue(thief.IsIn(thief.TakeOff) || thief.IsIn(thief.Hover), "taking off");
                Assert.AreEqual(ArrowThief.NestPause, thief.nestCountdown, "the next pause is seven seconds");
                Near.Equal(ArrowThief.RaidSeconds, thief.raidTimer, 0.05f, "a raid of 35 seconds");
            });
        }

        // A raid over a board without arrows: circling, home only from hover after 35 s, the nest closing over the
        // landing thief below 1.5 while it is held at 0.7, open again 7 s later; the next take-off sinks below 0.7
        // and hovers from height 1.
        [Test]
        public static void ARaidLastsThirtyFiveSecondsThenTheNestClosesOverTheLandingThiefForSeven()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                ThiefNest nest = thief.nest;
                Until(() => !nest.IsClosed(), 260, "the first take-off");
                int raid = 0;
                bool hovered = false;
                int hoverFrames = 0;
                int scans = 0;
                float lastScan = 0.0f;
                float farthest = 0.0f;
                while (!thief.IsIn(thief.ReturnToNest))
                {
                    if (!hovered && thief.IsIn(thief.Hover))
                    {
                        hovered = true;
                        Assert.IsTrue(thief.transform.position.y >= 1.0f, "hover begins at height 1");
                    }
                    if (hovered)
                    {
                        hoverFrames++;
                        scans += thief.scanTimer < lastScan ? 1 : 0;
                        lastScan = thief.scanTimer;
                    }
                    Assert.IsTrue(thief.IsIn(hovered ? (ThiefState)thief.Hover : thief.TakeOff),
                                  "take-off, then only hover on an empty board, frame " + raid);
                    Vector3 at = thief.transform.position;
                    farthest = Mathf.Max(farthest, Mathf.Max(Mathf.Abs(at.x), Mathf.Abs(at.z)));
                    BoardScene.Steps(1);
                    raid++;
                    Assert.IsTrue(raid < 2000, "the raid ends");
                }
                Assert.IsTrue(raid >= 1749 && raid <= 1752, "home at the first hover frame after 35 s: " + raid);
                Assert.IsTrue(scans >= hoverFrames / 153 - 1 && scans <= hoverFrames / 150 + 1,
                              "a scan every three seconds of hover: " + scans + " in " + hoverFrames + " frames");
                Assert.IsTrue(farthest > 1.0f && farthest < ArrowThief.WanderRange + 2.0f,
                              "it circles about the nest: " + farthest);

                Until(() => thief.IsIn(thief.Land), 2000, "home to land");
                float lowest = 10.0f;
                while (!nest.IsClosed())
                {
                    lowest = Mathf.Min(lowest, thief.transform.position.y);
                    BoardScene.Steps(1);
                }
                Assert.IsTrue(thief.transform.position.y < ArrowThief.BobHigh, "the nest closes below 1.5");
                Assert.IsTrue(thief.IsIn(thief.Land), "over a landing thief");
                int shut = 0;
                while (nest.IsClosed())
                {
                    Assert.IsTrue(thief.IsIn(thief.Land), "it stays landing while the nest is shut");
                    lowest = Mathf.Min(lowest, thief.transform.position.y);
                    BoardScene.Steps(1);
                    shut++;
                    Assert.IsTrue(shut < 400, "the nest opens again");
                }
                Near.Equal(ArrowThief.Floor, lowest, 1e-4f, "landing is held at 0.7");
                Assert.IsTrue(shut == 350 || shut == 351, "shut for seven seconds: " + shut + " frames");
                Vector3 nestAt = nest.transform.position;
                Vector3 thiefAt = thief.transform.position;
                Assert.IsTrue(LevelDirector.Distance2(nestAt.x, nestAt.z, thiefAt.x, thiefAt.z) < 0.3f, "over its nest");

                float takeOffLow = 10.0f;
                while (thief.IsIn(thief.TakeOff))
                {
                    takeOffLow = Mathf.Min(takeOffLow, thief.transform.position.y);
                    BoardScene.Steps(1);
                }
                Assert.IsTrue(takeOffLow < ArrowThief.Floor, "a take-off may sink below 0.7: " + takeOffLow);
                Assert.IsTrue(thief.IsIn(thief.Hover) && thief.transform.position.y >= 1.0f, "hover from height 1");
            });
        }

        // [SECTION] Scans

        [Test]
        public static void AScanPicksAmongTheFirstFiveArrowsInBoardOrderEachAsOften()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                kit.board.Row(6, 6, 0);
                List<PlayerArrow> arrows = new List<PlayerArrow>();
                for (int x = 1; x <= 6; x++)
                    arrows.Add(kit.SceneArrow(x, 0, 0));
                int[] picked = new int[6];
                for (int scan = 0; scan < 600; scan++)
                {
                    thief.ScanArrows();
                    for (int i = 0; i < 5; i++)
                        Assert.IsTrue(thief.candidateArrows[i] == arrows[i] && thief.candidates[i] == arrows[i].transform,
                                      "candidate " + i + " in board order");
                    int at = arrows.IndexOf(thief.targetArrow);
                    Assert.IsTrue(at >= 0 && thief.target == arrows[at].transform, "a target of the arrows");
                    Assert.AreEqual(at + 1, thief.targetCellX, "its cell");
                    picked[at]++;
                }
                Assert.AreEqual(0, picked[5], "the sixth is never a candidate");
                for (int i = 0; i < 5; i++)
                    Assert.IsTrue(picked[i] > 80 && picked[i] < 160, "arrow " + i + " about a fifth: " + picked[i]);
            });
        }

        [Test]
        public static void AScanSkipsTheArrowTurnedLastWhileItPointsTheWayTheThiefLeftIt()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                PlayerArrow arrow = kit.SceneArrow(2, 0, 3);
                thief.targetCellX = 2;
                thief.targetCellZ = 0;
                thief.lastGivenDirection = 3;
                thief.ScanArrows();
                Assert.IsTrue(thief.target == null, "its own work is no candidate");
                Assert.IsTrue(thief.candidateArrows[0] == null, "no candidate at all");
                PlayerArrow other = kit.SceneArrow(4, 0, 3);
                for (int scan = 0; scan < 20; scan++)
                {
                    thief.ScanArrows();
                    Assert.IsTrue(thief.targetArrow == other, "the one candidate is always the one");
                    thief.targetCellX = 2;
                }
                arrow.SetDirection(1);
                thief.targetArrow = null;
                thief.ScanArrows();
                Assert.IsTrue(thief.candidateArrows[0] == arrow && thief.candidateArrows[1] == other,
                              "turned another way, it counts again");
            });
        }

        // [SECTION] A visit

        [Test]
        public static void TheThiefLocksSpinsAndReleasesAnArrowInANewDirectionWhileThePlayerCannotTakeIt()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                PlayerArrow arrow = kit.SceneArrow(3, 0, 0);
                Until(() => thief.IsIn(thief.Hover), 400, "the raid begins");
                int waited = Until(() => thief.IsIn(thief.FlyToArrow), 400, "a scan finds the arrow");
                Assert.IsTrue(waited >= 148 && waited <= 152, "the first scan three seconds into hover: " + waited);
                Assert.IsTrue(thief.targetArrow == arrow && thief.targetCellX == 3, "the one arrow");
                Until(() => thief.IsIn(thief.Descend), 1500, "over the arrow");
                Assert.IsTrue(thief.animation.IsPlaying(GameConstants.ThiefDescendClip), "descending");
                Assert.IsFalse(arrow.IsLocked(), "not yet held");
                Until(() => thief.IsIn(thief.Twist), 200, "it takes the arrow");
                Assert.IsTrue(thief.transform.position.y <= ArrowThief.GrabHeight, "low enough");
                Assert.IsTrue(thief.animation.IsPlaying(GameConstants.ThiefGrabClip), "the grab clip");
                Assert.IsTrue(arrow.IsLocked(), "locked");
                Assert.AreEqual(0, thief.savedDirection, "its direction saved");
                Assert.IsTrue(thief.twistDuration >= 2.0f && thief.twistDuration <= 5.0f, "a spin of 2 to 5 s");

                float before = Yaw(arrow);
                BoardScene.Steps(1);
                Near.Equal(-15.0f, Turned(before, Yaw(arrow)), 0.01f, "750 degrees a second");
                ArrowKit.Press(3, 0);
                ArrowKit.Release(3, 0);
                Assert.IsTrue(ArrowKit.ArrowAt(3, 0) == arrow && arrow != null, "a tap takes no locked arrow");
                ArrowKit.Press(3, 0);
                before = Yaw(arrow);
                ArrowKit.Drag(3.0f, 1.2f);
                Assert.AreEqual(Direction.PlusZ, arrow.GetDirection(), "a drag turns its direction");
                Near.Equal(-15.0f, Turned(before, Yaw(arrow)), 0.01f, "while the thief holds the shown yaw");
                ArrowKit.Release(3.0f, 1.2f);
                Assert.IsTrue(arrow.IsLocked() && thief.IsIn(thief.Twist), "still spinning");

                int spun = Until(() => !thief.IsIn(thief.Twist), 300, "the release");
                float spinTime = thief.twistTime;
                Assert.IsTrue(spinTime > thief.twistDuration, "only after its time");
                Assert.IsTrue(thief.IsIn(thief.Hover), "back to hover");
                Assert.IsFalse(arrow.IsLocked(), "unlocked");
                int given = arrow.GetDirection();
                Assert.IsTrue(given != 0, "a new direction, overwriting the player's: " + given);
                Assert.AreEqual(given, thief.lastGivenDirection, "remembered");
                Assert.IsTrue(thief.target == null && thief.targetCellX == 3, "the target let go, its cell kept");
                Assert.IsTrue(Mathf.Abs(Yaw(arrow) - 90.0f * given) < 5.0f, "let go at its yaw: " + Yaw(arrow));
                Assert.IsTrue(thief.animation.IsPlaying(GameConstants.ThiefFlyClip), "flying off");
                Assert.IsTrue(spun < 300, "spun " + spun);
                BoardScene.Steps(100);
                Near.Equal(0.0f, Turned(90.0f * given, Yaw(arrow)), 0.5f, "it settles on its new direction");
                thief.ScanArrows();
                Assert.IsTrue(thief.target == null, "and is passed over while it points so");
            });
        }

        // (yaw set, saved direction, direction given or 4 for no release)
        [Test]
        public static void AnArrowIsLetGoOnlyWithinFiveDegreesOfANewDirectionsYaw()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                PlayerArrow arrow = kit.SceneArrow(2, 0, 0);
                object[][] cases = {
                    new object[] {357.5f, 1, 4}, new object[] {-2.5f, 1, 4}, new object[] {2.5f, 1, 0},
                    new object[] {2.5f, 0, 4},   new object[] {0.0f, 0, 4},  new object[] {94.9f, 0, 1},
                    new object[] {95.1f, 0, 4},  new object[] {180.0f, 2, 4}, new object[] {176.0f, 1, 2},
                    new object[] {265.5f, 0, 3}, new object[] {45.0f, 0, 4},
                };
                foreach (object[] c in cases)
                {
                    float yaw = (float)c[0];
                    int saved = (int)c[1];
                    int given = (int)c[2];
                    string what = "yaw " + yaw + ", saved " + saved;
                    arrow.SetDirection(saved);
                    arrow.SetLocked(true);
                    thief.target = arrow.transform;
                    thief.targetArrow = arrow;
                    thief.savedDirection = saved;
                    thief.lastGivenDirection = 4;
                    arrow.transform.eulerAngles = new Vector3(0, yaw, 0);
                    thief.Release();
                    if (given == 4)
                    {
                        Assert.IsTrue(arrow.IsLocked() && thief.target == arrow.transform, what + ": held on");
                        Assert.AreEqual(saved, arrow.GetDirection(), what + ": direction kept");
                        Assert.AreEqual(4, thief.lastGivenDirection, what + ": nothing given");
                    }
                    else
                    {
                        Assert.IsFalse(arrow.IsLocked(), what + ": let go");
                        Assert.AreEqual(given, arrow.GetDirection(), what + ": direction");
                        Assert.AreEqual(given, thief.lastGivenDirection, what + ": remembered");
                        Assert.IsTrue(thief.target == null && thief.IsIn(thief.Hover), what + ": hovering");
                    }
                }
            });
        }

        [Test]
        public static void AVisitedArrowThatGoesSendsTheThiefBackToHoverForgettingIt()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                kit.SceneArrow(3, 0, 1);
                Until(() => thief.IsIn(thief.FlyToArrow), 700, "on its way to the arrow");
                thief.lastGivenDirection = 2;
                PlayerArrow.RemoveAt(3, 0);
                BoardScene.Steps(1);
                Assert.IsTrue(thief.IsIn(thief.Hover) && thief.target == null, "flying to it: back to hover");
                Assert.IsTrue(thief.lastGivenDirection == 4 && thief.targetCellX == 0 && thief.targetCellZ == 0,
                              "forgetting its target cell and last direction");

                kit.SceneArrow(3, 0, 1);
                Until(() => thief.IsIn(thief.Twist), 1500, "spinning the arrow");
                BoardScene.Steps(5);
                PlayerArrow.RemoveAt(3, 0);
                kit.SceneArrow(3, 0, 1);
                Assert.IsTrue(thief.IsIn(thief.Hover) && thief.target == null,
                              "spinning it: a new arrow on the cell is not the one it held");
                Assert.IsTrue(thief.animation.IsPlaying(GameConstants.ThiefFlyClip), "and it flies off");
                Assert.IsFalse(ArrowKit.ArrowAt(3, 0).IsLocked(), "the new arrow is not held");
            });
        }

        // [SECTION] Shot down

        [Test]
        public static void APressedPlateDownsTheThiefRestoringTheSpunArrowAndItTumblesAwayUpward()
        {
            ArrowKit.Run(kit => {
                ArrowThief thief = Level(kit);
                PlayerArrow arrow = kit.SceneArrow(3, 0, 1);
                Until(() => thief.IsIn(thief.Twist), 1500, "spinning the arrow");
                BoardScene.Steps(7);
                Assert.IsTrue(arrow.IsLocked() && Mathf.Abs(Turned(90.0f, Yaw(arrow))) > 20.0f, "turned away");
                arrow.SetDirection(3);
                Vector3 at = thief.transform.position;
                thief.triggerPlate.triggered = true;
                float countdown = thief.nestCountdown;
                float raid = thief.raidTimer;
                BoardScene.Steps(1);
                Assert.IsTrue(thief.downed, "downed in that frame");
                Assert.IsFalse(arrow.IsLocked(), "the arrow let go");
                Assert.AreEqual(1, arrow.GetDirection(), "with its saved direction back");
                List<GameObject> bursts = ArrowKit.Copies("Burst");
                Assert.AreEqual(1, bursts.Count, "one burst");
                Near.Equal(at, bursts[0].transform.position, 0.1f, "where it was hit");
                Transform trail = null;
                foreach (Transform child in thief.transform)
                {
                    if (child.name == "Trail(Clone)")
                        trail = child;
                }
                Assert.IsTrue(trail != null && trail.localPosition == Vector3.zero, "the trail follows it");
                Assert.IsTrue(thief.GetComponent<Rigidbody>() != null, "a body to push");
                Assert.AreEqual(countdown, thief.nestCountdown, "no nest countdown any more");
                Assert.IsTrue(thief.raidTimer < raid, "the raid timer runs on");

                float yaw = thief.transform.eulerAngles.y;
                BoardScene.Steps(1);
                Near.Equal(3.0f, Turned(yaw, thief.transform.eulerAngles.y), 0.01f, "tumbling at 150 degrees a second");
                Assert.IsTrue(thief.IsIn(thief.Twist), "the state is left as it was");
                float last = 0.0f;
                GameObject body = thief.gameObject;
                Until(() => {
                    if (body == null)
                        return true;
                    last = body.transform.position.y;
                    return false;
                }, 1500, "gone");
                Assert.IsTrue(last <= ArrowThief.GoneHeight && last > ArrowThief.GoneHeight - 1.0f,
                              "destroyed once above 30: last seen at " + last);
                Assert.AreEqual(1, arrow.GetDirection(), "the arrow stays as restored");
            });
        }

        [Test]
        public static void DownedOnTheWayToAnArrowOrSinkingOntoItLeavesTheArrowAlone()
        {
            foreach (string phase in new[] {"fly", "descend"})
            {
                ArrowKit.Run(kit => {
                    ArrowThief thief = Level(kit);
                    PlayerArrow arrow = kit.SceneArrow(3, 0, 2);
                    if (phase == "fly")
                        Until(() => thief.IsIn(thief.FlyToArrow), 700, phase);
                    else
                        Until(() => thief.IsIn(thief.Descend), 1500, phase);
                    thief.savedDirection = 0;
                    thief.triggerPlate.triggered = true;
                    BoardScene.Steps(1);
                    Assert.IsTrue(thief.downed, phase + ": downed");
                    Assert.AreEqual(2, arrow.GetDirection(), phase + ": direction untouched");
                    Assert.IsFalse(arrow.IsLocked(), phase + ": never locked");
                    BoardScene.Steps(40);
                    Assert.IsFalse(arrow.IsLocked() || thief.IsIn(thief.Twist), phase + ": and never taken");
                });
            }
        }
    }
}
