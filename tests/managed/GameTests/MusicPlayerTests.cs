using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The music player over the host's fixed clock (50 frames a second, so a frame is 0.02 s of PauseClock time).
    // The player outlives scenes: each test ends by removing it and its remembered position.
    public static class MusicPlayerTests
    {
        private static MusicPlayer Fresh()
        {
            Store.Fresh();
            NativeHooks.SetFrameRate(50);
            MusicPlayer.resumeTrack = 0;
            MusicPlayer.resumeTime = 0.0f;
            MusicPlayer player = MusicPlayer.Instance();
            NativeHooks.StepFrames(1); // Start: the stored volume, 1 when none is stored
            return player;
        }

        private static void Remove()
        {
            Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
            MusicPlayer.resumeTrack = 0;
            MusicPlayer.resumeTime = 0.0f;
            PauseClock.SetPaused(false);
        }

        private static AudioSource Source(MusicPlayer player)
        {
            return player.GetComponent<AudioSource>();
        }

        [Test]
        public static void TracksFadeInAtOneAndOutAtTwoPerSecond()
        {
            using (new TestScene())
            {
                MusicPlayer player = Fresh();
                Assert.AreEqual(1.0f, player.maxVolume, "the stored volume");
                MusicPlayer.PlayTrack(3);
                Assert.AreEqual(3, MusicPlayer.CurrentTrack(), "started at once");
                Assert.AreEqual(0.0f, player.volume, "from silence");
                NativeHooks.StepFrames(25);
                Near.Equal(0.5f, player.volume, 1e-4f, "half a second in");
                Near.Equal(0.5f, Source(player).volume, 1e-4f, "the source follows");
                NativeHooks.StepFrames(50);
                Assert.AreEqual(1.0f, player.volume, "held at the stored volume");

                MusicPlayer.FadeOut();
                NativeHooks.StepFrames(10);
                Near.Equal(0.6f, player.volume, 1e-4f, "0.2 s of fading out");
                NativeHooks.StepFrames(20);
                Assert.AreEqual(0.0f, player.volume, "silent");
                Assert.AreEqual(3, MusicPlayer.resumeTrack, "the level track's resume point");
                Remove();
            }
        }

        [Test]
        public static void FadesGoOnWhileThePauseHoldsTheGame()
        {
            using (TestScene scene = new TestScene())
            {
                MusicPlayer player = Fresh();
                scene.Add<PauseClock>("Clock");
                MusicPlayer.PlayTrack(4);
                PauseClock.SetPaused(true);
                float before = Time.realtimeSinceStartup;
                while (Time.realtimeSinceStartup - before < 0.3f)
                    NativeHooks.StepFrames(1);
                Assert.IsTrue(player.volume > 0.1f, "the fade rose on real time: " + player.volume);
                Remove();
            }
        }

        [Test]
        public static void JinglesPlayOnceAndEveryOtherTrackLoops()
        {
            using (new TestScene())
            {
                MusicPlayer player = Fresh();
                for (int track = 1; track <= 14; track++)
                {
                    MusicPlayer.PlayTrack(track);
                    Assert.AreEqual(track != 2 && track != 13, Source(player).loop, "track " + track + " loops");
                }
                Remove();
            }
        }

        [Test]
        public static void TheMenuAndStoryTracksClearTheResumePoint()
        {
            using (new TestScene())
            {
                Fresh();
                foreach (int track in new int[] {8, 14})
                {
                    MusicPlayer.resumeTrack = 5;
                    MusicPlayer.resumeTime = 12.5f;
                    MusicPlayer.PlayTrack(track);
                    Assert.AreEqual(0, MusicPlayer.resumeTrack, "track " + track);
                    Assert.AreEqual(0.0f, MusicPlayer.resumeTime, "track " + track);
                }
                MusicPlayer.resumeTrack = 5;
                MusicPlayer.PlayTrack(6);
                Assert.AreEqual(5, MusicPlayer.resumeTrack, "another level track keeps it");
                Remove();
            }
        }

        [Test]
        public static void ARetriedLevelResumesItsTrackAndAForgettingFadeKeepsTheOldPoint()
        {
            using (new TestScene())
            {
                MusicPlayer player = Fresh();
                MusicPlayer.PlayTrack(5);
                NativeHooks.StepFrames(60);
                MusicPlayer.FadeOut();
                NativeHooks.StepFrames(30);
                Assert.AreEqual(5, MusicPlayer.resumeTrack, "remembered on fading out");
                Assert.AreEqual(Source(player).time, MusicPlayer.resumeTime, "at the source's position");

                MusicPlayer.resumeTime = 0.75f;
                MusicPlayer.PlayTrack(5);
                Assert.IsTrue(player.fadingUp, "fading in again");
                NativeHooks.StepFrames(60);
                MusicPlayer.FadeOutTo(true);
                NativeHooks.StepFrames(30);
                Assert.AreEqual(0.75f, MusicPlayer.resumeTime, "a forgetting fade leaves the point");
                Remove();
            }
        }

        [Test]
        public static void PlayNextFadesDownThenStartsAndWaitsWhileSilent()
        {
            using (new TestScene())
            {
                MusicPlayer player = Fresh();
                MusicPlayer.PlayNext(7);
                NativeHooks.StepFrames(10);
                Assert.AreEqual(0, MusicPlayer.CurrentTrack(), "silent: the track waits");
                Assert.AreEqual(7, player.pendingTrack, "still queued");

                MusicPlayer.PlayTrack(13);
                NativeHooks.StepFrames(60);
                MusicPlayer.PlayNext(7);
                NativeHooks.StepFrames(10);
                Assert.AreEqual(13, MusicPlayer.CurrentTrack(), "fading down from the jingle");
                NativeHooks.StepFrames(20);
                Assert.AreEqual(7, MusicPlayer.CurrentTrack(), "then the next track");
                Assert.IsTrue(player.fadingUp, "fading in");
                Assert.AreEqual(0, player.pendingTrack, "nothing queued");
                Remove();
            }
        }

        [Test]
        public static void VolumesOutsideZeroToOneChangeNothing()
        {
            using (new TestScene())
            {
                MusicPlayer player = Fresh();
                MusicPlayer.SetVolume(0.4f);
                MusicPlayer.SetVolume(1.5f);
                MusicPlayer.SetVolume(-0.1f);
                MusicPlayer.SetVolume(float.NaN);
                Assert.AreEqual(0.4f, player.maxVolume, "the volume");
                Assert.AreEqual(0.4f, Source(player).volume, "the source's volume");
                Remove();
            }
        }

        [Test]
        public static void TheStoredVolumeIsKeptToZeroToOneAndMuteFollowsSoundOff()
        {
            float[] stored = {5.0f, -2.0f, 0.3f};
            float[] kept = {1.0f, 0.0f, 0.3f};
            for (int i = 0; i < stored.Length; i++)
            {
                using (new TestScene())
                {
                    Store.Fresh();
                    SaveGame.SetMusicVolume(stored[i]);
                    SaveGame.SetSoundOn(false);
                    MusicPlayer player = MusicPlayer.Instance();
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual(kept[i], player.maxVolume, "stored " + stored[i]);
                    Assert.IsTrue(MusicPlayer.IsMuted(), "sound off mutes the music");
                    Remove();
                }
            }
        }

        [Test]
        public static void OnePlayerIsMadeAndKeptAcrossSceneLoads()
        {
            using (new TestScene())
            {
                MusicPlayer player = Fresh();
                Assert.IsTrue(MusicPlayer.Instance() == player, "asked again: the same player");
                Assert.AreEqual(MusicPlayer.kObjectName, player.gameObject.name, "its object");
                Assert.IsTrue(NativeHooks.IsKeptAcrossLoads(player.gameObject), "kept across loads");
                Assert.IsTrue(Source(player) != null, "with its audio source");
                Remove();
            }
        }

        [Test]
        public static void ALevelClockAtFifteenSecondsSwitchesToTheHurryTrackOnce()
        {
            using (TestScene scene = new TestScene())
            {
                MusicPlayer player = Fresh();
                LevelClock clock = scene.Add<LevelClock>("Clock");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(3, MusicPlayer.CurrentTrack(), "the clock's Start plays its track");
                NativeHooks.StepFrames(60);
                clock.minutes = 0;
                clock.seconds = 16;
                NativeHooks.StepFrames(1);
                Assert.IsFalse(player.hurryOn, "0:16");
                clock.seconds = 15;
                NativeHooks.StepFrames(1);
                Assert.IsTrue(player.hurryStarted, "0:15 starts the hurry");
                Assert.AreEqual(MusicPlayer.kHurryTrack, player.pendingTrack, "after the fade");
                NativeHooks.StepFrames(40);
                Assert.AreEqual(MusicPlayer.kHurryTrack, MusicPlayer.CurrentTrack(), "the hurry track");
                Assert.AreEqual(0, player.pendingTrack, "asked for once");

                clock.seconds = 20;
                MusicPlayer.PlayTrack(3);
                NativeHooks.StepFrames(1);
                Assert.IsFalse(player.hurryOn || player.hurryStarted, "cleared above 15 seconds");
                Remove();
            }
        }

        [Test]
        public static void TheHurrySwitchHoldsForTrackNineWhilePausedAndWithoutAClock()
        {
            using (TestScene scene = new TestScene())
            {
                MusicPlayer player = Fresh();
                LevelClock clock = scene.Add<LevelClock>("Clock");
                clock.musicTrack = 9;
                clock.minutes = 0;
                clock.seconds = 10;
                NativeHooks.StepFrames(5);
                Assert.IsFalse(player.hurryOn, "track 9 never hurries");

                MusicPlayer.PlayTrack(4);
                PauseClock.SetPaused(true);
                NativeHooks.StepFrames(3);
                Assert.IsFalse(player.hurryOn, "held while paused");
                PauseClock.SetPaused(false);
                NativeHooks.StepFrames(1);
                Assert.IsTrue(player.hurryOn, "and switched once running");

                // A scene without a clock (a story screen while the level track fades) leaves the switch alone.
                player.hurryOn = false;
                player.hurryStarted = false;
                Object.DestroyImmediate(clock.gameObject);
                NativeHooks.StepFrames(3);
                Assert.IsFalse(player.hurryOn, "no clock, no switch");
                Assert.AreEqual(0, scene.CountOfType(LogType.Exception), scene.LogText());
                Remove();
            }
        }
    }
}
