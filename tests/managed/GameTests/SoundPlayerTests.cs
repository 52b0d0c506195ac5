using System;
using Object = FenraEngine.Object;
using System.IO;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The sound player's throttle at given real times, its random pick, and its settings from the saved game.
    public static class SoundPlayerTests
    {
        private static void Remove()
        {
            Object.DestroyImmediate(SoundPlayer.Instance().gameObject);
        }

        /// A fresh store and no player left by an earlier test.
        internal static void Fresh()
        {
            Store.Fresh();
            Remove();
        }

        /// A clip of silent samples at 8 kHz (16 unless told), loaded as a downloaded WAV file.
        internal static AudioClip Clip(int samples = 16)
        {
            MemoryStream stream = new MemoryStream();
            BinaryWriter writer = new BinaryWriter(stream);
            writer.Write(new char[] {'R', 'I', 'F', 'F'});
            writer.Write(36 + samples * 2);
            writer.Write(new char[] {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
            writer.Write(16);
            writer.Write((short)1);
            writer.Write((short)1);
            writer.Write(8000);
            writer.Write(16000);
            writer.Write((short)2);
            writer.Write((short)16);
            writer.Write(new char[] {'d', 'a', 't', 'a'});
            writer.Write(samples * 2);
            writer.Write(new byte[samples * 2]);
            writer.Flush();
            string path = Path.Combine(Path.GetTempPath(), "fenra-sound-" + Guid.NewGuid().ToString("N") + ".wav");
            File.WriteAllBytes(path, stream.ToArray());
            WWW request = new WWW("file://" + path);
            Frames.StepUntil(() => request.isDone);
            File.Delete(path);
            AudioClip clip = request.GetAudioClip(false);
            Assert.IsTrue(clip != null, "a clip of the download");
            return clip;
        }

        [Test]
        public static void AClipIsHeldBackUntilItsIntervalHasPassed()
        {
            using (new TestScene())
            {
                Fresh();
                SoundPlayer player = SoundPlayer.Instance();
                AudioClip clip = Clip();
                AudioClip other = Clip();
                // (interval, real time, played)
                object[][] steps = {
                    new object[] {0.1f, 10.0f, true},   new object[] {0.1f, 10.05f, false},
                    new object[] {0.1f, 10.1f, false},  new object[] {0.1f, 10.11f, true},
                    new object[] {0.0f, 10.11f, false}, new object[] {0.0f, 10.12f, true},
                    new object[] {0.2f, 10.3f, false},  new object[] {0.2f, 10.33f, true},
                };
                foreach (object[] step in steps)
                {
                    Assert.AreEqual((bool)step[2], player.PlayAt(clip, (float)step[0], (float)step[1]),
                                    "interval " + step[0] + " at " + step[1]);
                }
                Assert.IsTrue(player.PlayAt(other, 0.1f, 10.33f), "another clip has its own time");
                Assert.IsFalse(player.PlayAt(null, 0.1f, 20.0f), "no clip, no sound");
                Remove();
            }
        }

        [Test]
        public static void EachSceneGetsAFreshPlayerWithAnEmptyHistory()
        {
            using (new TestScene())
            {
                Fresh();
                AudioClip clip = Clip();
                SoundPlayer first = SoundPlayer.Instance();
                Assert.IsTrue(first.PlayAt(clip, 0.1f, 5.0f), "played");
                Assert.IsTrue(SoundPlayer.Instance() == first, "one player per scene");
                Assert.AreEqual(SoundPlayer.kObjectName, first.gameObject.name, "its object");
                Assert.IsFalse(NativeHooks.IsKeptAcrossLoads(first.gameObject), "it goes with the scene");
                Remove();
                SoundPlayer second = SoundPlayer.Instance();
                Assert.IsTrue(second != first, "a new player");
                Assert.IsTrue(second.PlayAt(clip, 0.1f, 5.0f), "that has heard nothing yet");
                Remove();
            }
        }

        [Test]
        public static void TheRandomPickReachesEveryClipOfASet()
        {
            FenraEngine.Random.seed = 71;
            int[] seen = new int[3];
            for (int i = 0; i < 300; i++)
                seen[SoundPlayer.PickIndex(3)]++;
            for (int k = 0; k < 3; k++)
                Assert.IsTrue(seen[k] > 50, "clip " + k + " was picked " + seen[k] + " times of 300");
            for (int i = 0; i < 20; i++)
                Assert.AreEqual(0, SoundPlayer.PickIndex(1), "a set of one");
        }

        [Test]
        public static void VolumeAndMuteComeFromTheSavedGameFromTheFirstEffect()
        {
            using (new TestScene())
            {
                Fresh();
                SaveGame.SetSoundVolume(0.25f);
                SaveGame.SetSoundOn(false);
                SoundPlayer player = SoundPlayer.Instance();
                Assert.AreEqual(0.25f, SoundPlayer.Volume(), "the stored volume");
                Assert.AreEqual(0.25f, player.GetComponent<AudioSource>().volume, "on the source");
                Assert.IsTrue(SoundPlayer.IsMuted(), "sound off");
                SoundPlayer.SetVolume(2.0f);
                Assert.AreEqual(0.25f, SoundPlayer.Volume(), "2 is ignored");
                Remove();

                SaveGame.SetSoundVolume(7.0f);
                SaveGame.SetSoundOn(true);
                SoundPlayer.Instance();
                Assert.AreEqual(1.0f, SoundPlayer.Volume(), "a stored 7 is kept to 1");
                Assert.IsFalse(SoundPlayer.IsMuted(), "sound on");
                Remove();
            }
        }
    }
}
