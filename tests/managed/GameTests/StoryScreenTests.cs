using System;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A story and its pictures at 50 frames a second; the level that follows is left pending.
    public static class StoryScreenTests
    {
        private static void WithStory(Action<TestScene> test)
        {
            SceneFader.ForgetRequests();
            StoryScreen.chapterLevel = 1;
            ClockScene.Run(test, () => {
                SceneFader.ForgetRequests();
                MusicPlayer.forgetPosition = false;
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
            });
        }

        private static StoryPicture MakePicture(TestScene scene, string name, Action<StoryPicture> settings)
        {
            GameObject square = Bank.Square(scene, name);
            square.active = false;
            StoryPicture picture = square.AddComponent<StoryPicture>();
            if (settings != null)
                settings(picture);
            square.active = true;
            return picture;
        }

        private static StoryScreen MakeStory(TestScene scene, float startDelay, params StoryPicture[] pictures)
        {
            GameObject holder = Bank.Asleep(scene, "Story");
            StoryScreen story = holder.AddComponent<StoryScreen>();
            story.storyPictures = pictures;
            story.startDelay = startDelay;
            holder.active = true;
            return story;
        }

        private static float Alpha(StoryPicture picture)
        {
            return picture.renderer.material.GetColor(GameConstants.TintProperty).a;
        }

        /// Steps until the story has finished; the seconds it took.
        private static float TimeToFinish(StoryScreen story)
        {
            int frames = Frames.StepUntil(() => story.storyFinished);
            return frames * 0.02f;
        }

        private static void Touch(int finger)
        {
            DeviceHooks.Finger(0, finger, 100.0f, 100.0f);
            NativeHooks.StepFrames(1);
            DeviceHooks.Finger(3, finger, 100.0f, 100.0f);
            NativeHooks.StepFrames(1);
        }

        [Test]
        public static void ATouchInTheFirstThreeSecondsIsIgnoredAndOneAfterThemGoesToTheLevel()
        {
            WithStory(scene => {
                StoryScreen story = MakeStory(scene, 100.0f);
                NativeHooks.StepFrames(1);
                Touch(80);
                NativeHooks.StepFrames(100);
                Touch(81);
                Assert.IsFalse(story.storyFinished, "ignored at 2 s");
                NativeHooks.StepFrames(50);
                Touch(82);
                Assert.IsTrue(story.storyFinished, "taken after 3 s");
                Assert.AreEqual("load Board-1 via", SceneFader.PendingState(), "the chapter's level");
                Assert.IsTrue(MusicPlayer.forgetPosition, "the music faded and its position forgotten");
            });
        }

        [Test]
        public static void APictureFadesInToHalfOverASecondAndOutFromItsShowDuration()
        {
            WithStory(scene => {
                StoryPicture picture = MakePicture(scene, "Picture", p => p.fadeOutAfterShow = true);
                NativeHooks.StepFrames(1);
                Assert.IsFalse(picture.renderer.enabled, "hidden until shown");
                picture.SetShown(true);
                Assert.IsTrue(picture.renderer.enabled && Alpha(picture) == 0.0f, "shown clear");
                NativeHooks.StepFrames(25);
                Near.Equal(0.25f, Alpha(picture), 0.011f, "half way at 0.5 s");
                NativeHooks.StepFrames(25);
                Near.Equal(0.5f, Alpha(picture), 1e-5f, "0.5 at 1 s");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0.5f, Alpha(picture), "and no further");
                NativeHooks.StepFrames(49);
                Assert.AreEqual(0.5f, Alpha(picture), "held until 2 s");
                NativeHooks.StepFrames(25);
                Near.Equal(0.25f, Alpha(picture), 0.021f, "half way out at 2.5 s");
                NativeHooks.StepFrames(27);
                Assert.AreEqual(0.0f, Alpha(picture), "gone by 3 s");
                NativeHooks.StepFrames(10);
                Assert.AreEqual(0.0f, Alpha(picture), "and stays gone");
            });
        }

        [Test]
        public static void DriftAndGrowthStopWhenTheirTimesRunOut()
        {
            WithStory(scene => {
                StoryPicture picture = MakePicture(scene, "Picture", p => {
                    p.driftVelocity = new Vector3(1.0f, 0.0f, -2.0f);
                    p.driftTime = 0.5f;
                    p.growRate = 1.0f;
                    p.growTime = 0.3f;
                });
                NativeHooks.StepFrames(1);
                picture.SetShown(true);
                NativeHooks.StepFrames(100);
                Near.Equal(new Vector3(0.5f, 0.0f, -1.0f), picture.transform.position, 0.061f, "drifted for 0.5 s");
                Near.Equal(new Vector3(1.3f, 1.3f, 1.3f), picture.transform.localScale, 0.036f, "grew for 0.3 s");
            });
        }

        [Test]
        public static void APictureFlipsItsMeshesOnlyWithAPositiveMinimumInterval()
        {
            WithStory(scene => {
                Mesh a = new Mesh();
                Mesh b = new Mesh();
                Action<StoryPicture> meshes = p => {
                    p.meshA = a;
                    p.meshB = b;
                    p.swapIntervalMax = 0.1f;
                };
                StoryPicture still = MakePicture(scene, "Still", meshes);
                StoryPicture flipping = MakePicture(scene, "Flipping", p => {
                    meshes(p);
                    p.swapIntervalMin = 0.1f;
                });
                MeshFilter stillFilter = (MeshFilter)still.GetComponent(typeof(MeshFilter));
                MeshFilter flippingFilter = (MeshFilter)flipping.GetComponent(typeof(MeshFilter));
                NativeHooks.StepFrames(1);
                still.SetShown(true);
                flipping.SetShown(true);
                bool sawA = false;
                bool sawB = false;
                for (int frame = 0; frame < 100; frame++)
                {
                    NativeHooks.StepFrames(1);
                    Assert.IsTrue(stillFilter.sharedMesh == null, "minimum 0: never flipped");
                    sawA |= flippingFilter.sharedMesh == a;
                    sawB |= flippingFilter.sharedMesh == b;
                }
                Assert.IsTrue(sawA && sawB, "a positive minimum flips between both");
            });
        }

        [Test]
        public static void AStoryEndsOneShowDurationAfterItsLastPicture()
        {
            WithStory(scene => {
                StoryPicture first = MakePicture(scene, "First", p => p.showDuration = 0.5f);
                StoryPicture second = MakePicture(scene, "Second", p => p.showDuration = 1.0f);
                StoryScreen story = MakeStory(scene, 0.2f, first, second);
                int toSecond = Frames.StepUntil(() => second.shown);
                Assert.IsTrue(first.shown, "the first before");
                float afterSecond = TimeToFinish(story);
                // Each wait ends in the frame after its timer ran out.
                Near.Equal(1.0f, afterSecond, 0.05f, "one show duration after the last picture");
                Near.Equal(1.7f, toSecond * 0.02f + afterSecond, 0.15f, "0.2 s of delay, then 0.5 s and 1 s");
                Assert.AreEqual("load Board-1 via", SceneFader.PendingState(), "then the level");
            });
        }

        [Test]
        public static void AStoryWithoutPicturesEndsWithItsStartDelayAndFinishesOnce()
        {
            WithStory(scene => {
                StoryScreen story = MakeStory(scene, 0.5f);
                Near.Equal(0.5f, TimeToFinish(story), 0.05f, "when the delay runs out");
                Assert.AreEqual("load Board-1 via", SceneFader.PendingState(), "the level");
                SceneFader.ForgetRequests();
                story.Finish();
                NativeHooks.StepFrames(5);
                Assert.AreEqual("", SceneFader.PendingState(), "once only");
            });
        }

        [Test]
        public static void TheStoryJumpsItsMusicToFiveSecondsInOnItsFirstFrame()
        {
            // A running audio kit, so that the track's clip has samples and its channel a position.
            Assert.IsTrue(AudioHooks.StartAudio(44100), "the audio kit starts");
            AudioClip track = null;
            try
            {
                WithStory(scene => {
                    MusicBank bank = scene.Add<MusicBank>("Music");
                    track = SoundPlayerTests.Clip(8 * 8000);
                    bank.track14 = track;
                    MusicPlayer.PlayTrack(14);
                    AudioSource source = MusicPlayer.Instance().GetComponent<AudioSource>();
                    NativeHooks.StepFrames(1);
                    Assert.IsTrue(source.isPlaying, "the story's track plays");
                    Assert.IsTrue(source.time < 1.0f, "from its beginning");
                    MakeStory(scene, 100.0f);
                    NativeHooks.StepFrames(1);
                    Near.Equal(GameConstants.StoryMusicStart, source.time, 0.1f, "5 s in once the story runs");
                    Assert.AreEqual(14, MusicPlayer.CurrentTrack(), "the same track, not another");
                });
            }
            finally
            {
                if (track != null)
                    Object.DestroyImmediate(track);
                AudioHooks.RemoveAudio();
            }
        }
    }
}
