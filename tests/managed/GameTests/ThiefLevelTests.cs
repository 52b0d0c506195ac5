using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The thief's level of the tests' Assets/Levels (Board-15) as the content builder made it: the thief and its nest
    // from their prefabs, with their clips, and the references the level gives by id.
    public static class ThiefLevelTests
    {
        private const string kLevel = "Board-15";

        private static void InLevel(Action test)
        {
            Time.captureFramerate = 50;
            Store.Fresh();
            NativeHooks.UseBuiltTags();
            NativeHooks.UseBuiltLevels();
            HashSet<int> before = new HashSet<int>();
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                before.Add(found.GetInstanceID());
            try
            {
                BoardScene.ForgetLevel();
                NativeHooks.SetLoadedLevel(0);
                FenraEngine.Random.seed = 7;
                Application.LoadLevel(kLevel);
                Frames.StepUntil(() => Object.FindObjectOfType(typeof(ArrowThief)) != null);
                test();
            }
            finally
            {
                BoardScene.ForgetLevel();
                foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                {
                    GameObject made = found as GameObject;
                    if (made != null && !before.Contains(made.GetInstanceID()) && made.transform.parent == null)
                        Object.DestroyImmediate(made);
                }
                NativeHooks.SetLoadedLevel(0);
                NativeHooks.UseLevels(null);
            }
        }

        private static void ExpectClip(Animation animation, string name, float length, string what)
        {
            AnimationClip clip = animation.GetClip(name);
            Assert.IsTrue(clip != null, what + ": the clip '" + name + "'");
            Near.Equal(length, clip.length, 1e-4f, what + ": the length of '" + name + "'");
            Assert.AreEqual(WrapMode.Once, clip.wrapMode, what + ": '" + name + "' plays once");
        }

        [Test]
        public static void TheBuiltThiefAndNestCarryTheirClipsAndTheLevelsReferences()
        {
            InLevel(() => {
                ArrowThief thief = Object.FindObjectOfType(typeof(ArrowThief)) as ArrowThief;
                ThiefNest nest = Object.FindObjectOfType(typeof(ThiefNest)) as ThiefNest;
                Assert.IsTrue(thief != null && nest != null, "the level's thief and nest");
                Assert.IsTrue(thief.nest == nest, "the thief's nest, by its id");
                Assert.IsTrue(thief.triggerPlate != null && thief.triggerPlate.transform.position == new Vector3(2, 0, 0),
                              "its trigger plate, the level's plate on (2, 0)");
                Assert.IsTrue(thief.hitBurst != null && thief.downedTrail != null, "its burst and trail prefabs");
                Assert.IsTrue(thief.GetComponent<Collider>() == null && thief.gameObject.layer == 2,
                              "no collider, on the layer rays skip");
                Near.Equal(new Vector3(0, ArrowThief.LandingHeight, 3), thief.transform.position, 1e-4f, "in its nest");

                Animation flyer = thief.animation;
                Assert.IsTrue(flyer != null && !flyer.playAutomatically, "the thief's clips wait to be played");
                ExpectClip(flyer, GameConstants.ThiefDescendClip, GameConstants.ThiefDescendLength, "thief");
                ExpectClip(flyer, GameConstants.ThiefGrabClip, GameConstants.ThiefGrabLength, "thief");
                ExpectClip(flyer, GameConstants.ThiefFlyClip, GameConstants.ThiefFlyLength, "thief");
                Animation lid = nest.animation;
                Assert.IsTrue(lid != null && !lid.playAutomatically, "the nest's clips wait to be played");
                ExpectClip(lid, GameConstants.NestOpenClip, GameConstants.NestOpenLength, "nest");
                ExpectClip(lid, GameConstants.NestCloseClip, GameConstants.NestCloseLength, "nest");
                Assert.IsFalse(flyer.isPlaying || lid.isPlaying, "nothing plays as the level starts");

                Frames.StepUntil(() => thief.IsSolid() && nest.IsSolid());
                Assert.IsTrue(Fence.IsExitBlocked(1, 3, Direction.MinusX) && Fence.IsExitBlocked(0, 2, Direction.PlusZ),
                              "the live nest closes its cell");
                Assert.IsTrue(FloorTile.IsFloor(0, 3), "on its tile");
                Assert.IsTrue(nest.IsClosed() && thief.State == null, "shut, the thief waiting for its first raid");
            });
        }

        /// Steps until the condition holds, at most `limit` frames; the number of frames it took.
        private static int Until(Func<bool> condition, int limit, string what)
        {
            for (int frames = 0; frames <= limit; frames++)
            {
                if (condition())
                    return frames;
                NativeHooks.StepFrames(1);
            }
            throw new AssertionException(what + " within " + limit + " frames");
        }

        // The level's story: the thief spins the arrow laid on (7, 3) and lets it go in a new direction long before
        // the walkers come out; the first of them presses the plate on (2, 0), and the
        // thief is downed in that frame and tumbles away.
        [Test]
        public static void TheLevelsThiefTurnsItsArrowBeforeTheWalkersComeAndTheirPlateDownsIt()
        {
            InLevel(() => {
                ArrowThief thief = Object.FindObjectOfType(typeof(ArrowThief)) as ArrowThief;
                // The solution's first move: an arrow on (7, 3), pointing along -Z.
                PlayerArrow.PlaceAt(7, 3);
                NativeHooks.StepFrames(1);
                PlayerArrow arrow = Board.Instance.GetUnit(7, 3) as PlayerArrow;
                Assert.IsTrue(thief != null && arrow != null, "the thief and the arrow");
                Assert.AreEqual(0, arrow.GetDirection(), "the arrow as laid");
                Until(() => thief.IsIn(thief.Twist), 1200, "the thief spins the arrow");
                Assert.IsTrue(arrow.IsLocked(), "held");
                Until(() => !thief.IsIn(thief.Twist), 300, "the thief lets it go");
                int given = arrow.GetDirection();
                Assert.IsTrue(given != 0 && !arrow.IsLocked(), "in a new direction: " + given);
                PressurePlate plate = thief.triggerPlate;
                Until(() => thief.IsIn(thief.Land) && thief.nest.IsClosed(), 2000, "the raid ends in the nest");
                Assert.IsFalse(plate.IsTriggered() || thief.downed, "before any walker is out");
                Assert.AreEqual(given, arrow.GetDirection(), "the turned arrow was passed over for the rest of it");
                Until(() => plate.IsTriggered(), 800, "a walker presses the plate");
                Assert.IsTrue(thief.downed, "downed in the frame the walker's step pressed the plate");
                Assert.AreEqual(given, arrow.GetDirection(), "the turned arrow stays turned");
                GameObject body = thief.gameObject;
                Until(() => body == null, 600, "the downed thief is gone");
            });
        }
    }
}
