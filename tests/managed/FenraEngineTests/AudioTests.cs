using System;
using System.Collections.Generic;
using System.IO;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Audio as scripts drive it, heard through the kit's loopback output: clips come from web requests over file
    // addresses, and the tests render the mix themselves and look for the samples.
    public static class AudioTests
    {
        private const int kClipRate = 44100;

        // The clips a test made; they go with its audio manager.
        private static readonly List<AudioClip> s_Clips = new List<AudioClip>();

        // Runs the body with a fresh audio manager at the output rate (0: the kit never starts); the body's game
        // objects go before the manager does.
        private static void WithAudio(int outputRate, Action<TestScene> body)
        {
            Assert.IsTrue(AudioHooks.StartAudio(outputRate), "the audio kit starts at " + outputRate + " Hz");
            try
            {
                using (TestScene scene = new TestScene())
                    body(scene);
            }
            finally
            {
                foreach (AudioClip clip in s_Clips)
                    if (clip != null)
                        Object.DestroyImmediate(clip);
                s_Clips.Clear();
                AudioHooks.RemoveAudio();
            }
        }

        // A mono 16-bit WAV file of the samples at kClipRate.
        private static byte[] Wav(float[] samples)
        {
            MemoryStream stream = new MemoryStream();
            BinaryWriter writer = new BinaryWriter(stream);
            int dataBytes = samples.Length * 2;
            writer.Write(new char[] { 'R', 'I', 'F', 'F' });
            writer.Write(36 + dataBytes);
            writer.Write(new char[] { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
            writer.Write(16);
            writer.Write((short)1);
            writer.Write((short)1);
            writer.Write(kClipRate);
            writer.Write(kClipRate * 2);
            writer.Write((short)2);
            writer.Write((short)16);
            writer.Write(new char[] { 'd', 'a', 't', 'a' });
            writer.Write(dataBytes);
            foreach (float sample in samples)
                writer.Write((short)Math.Round(sample * 32767.0f));
            writer.Flush();
            return stream.ToArray();
        }

        private static float[] Constant(int frames, float value)
        {
            float[] samples = new float[frames];
            for (int i = 0; i < frames; i++)
                samples[i] = value;
            return samples;
        }

        private static float[] Sine(int frames, float hertz)
        {
            float[] samples = new float[frames];
            for (int i = 0; i < frames; i++)
                samples[i] = 0.5f * (float)Math.Sin(2.0 * Math.PI * hertz * i / kClipRate);
            return samples;
        }

        // A finished request for a file of those bytes, named with the extension.
        private static WWW Download(byte[] bytes, string extension)
        {
            string path = Path.Combine(Path.GetTempPath(), "fenra-audio-" + Guid.NewGuid().ToString("N") + extension);
            File.WriteAllBytes(path, bytes);
            WWW request = new WWW("file://" + path);
            Frames.StepUntil(() => request.isDone);
            File.Delete(path);
            return request;
        }

        private static AudioClip Clip(float[] samples)
        {
            AudioClip clip = Download(Wav(samples), ".wav").GetAudioClip(false);
            Assert.IsTrue(clip != null, "a clip of the download");
            s_Clips.Add(clip);
            Assert.IsTrue(clip.isReadyToPlay, "the finished download plays");
            return clip;
        }

        private static AudioSource Source(TestScene scene, AudioClip clip)
        {
            AudioSource source = scene.Add<AudioSource>("Speaker");
            source.playOnAwake = false;
            source.clip = clip;
            return source;
        }

        private static float Peak(float[] stereo)
        {
            float peak = 0.0f;
            foreach (float sample in stereo)
                peak = Math.Max(peak, Math.Abs(sample));
            return peak;
        }

        private static int LoudestBin(float[] spectrum)
        {
            int loudest = 0;
            for (int i = 1; i < spectrum.Length; i++)
                if (spectrum[i] > spectrum[loudest])
                    loudest = i;
            return loudest;
        }

        [Test]
        public static void PlayScalesItsDelayFromSamplesAt44100ToTheOutputRate()
        {
            int[,] cases = { { 22050, 44100, 22050 }, { 24000, 44100, 24000 }, { 48000, 44100, 48000 }, { 22050, 1, 0 } };
            for (int c = 0; c < cases.GetLength(0); c++)
            {
                int rate = cases[c, 0];
                ulong delay = (ulong)cases[c, 1];
                long expected = cases[c, 2];
                WithAudio(rate, scene =>
                {
                    Assert.AreEqual(rate, AudioSettings.outputSampleRate, "the output rate");
                    AudioSource source = Source(scene, Clip(Constant(4410, 0.5f)));
                    AudioHooks.RenderAudio(1024);
                    source.Play(delay);
                    Assert.IsTrue(source.isPlaying, "a scheduled source counts as playing");
                    long clock = AudioHooks.Clock();
                    AudioHooks.UpdateAudio();
                    Assert.AreEqual(expected, AudioHooks.RenderUntilSound(65536) - clock,
                                    "Play(" + delay + ") at " + rate + " Hz starts that many output samples later");
                });
            }
        }

        [Test]
        public static void PlayWithoutADelayNeverAsksTheOutputRate()
        {
            WithAudio(22050, scene =>
            {
                AudioSource source = Source(scene, Clip(Constant(4410, 0.5f)));
                AudioHooks.FailNextKitCall("GetSoftwareFormat");
                source.Play();
                Assert.AreEqual(0, AudioSettings.outputSampleRate, "the failure was still waiting for its call");
                Assert.AreEqual(22050, AudioSettings.outputSampleRate, "and was used up by it");
                long clock = AudioHooks.Clock();
                AudioHooks.UpdateAudio();
                Assert.AreEqual(clock, AudioHooks.RenderUntilSound(1024), "heard from the update on");
            });
        }

        [Test]
        public static void WithoutARunningKitNothingIsStoredAndADelayedPlayRaisesNothing()
        {
            WithAudio(0, scene =>
            {
                Assert.AreEqual(0, AudioSettings.outputSampleRate, "no rate without a kit");
                AudioListener.volume = 2.0f;
                Assert.AreEqual(1.0f, AudioListener.volume, "the listener volume is not stored");
                AudioSource source = scene.Add<AudioSource>("Speaker");
                source.Play(44100);
                Assert.IsFalse(source.isPlaying, "nothing to play on");
            });
            WithAudio(44100, scene =>
            {
                AudioListener.volume = 2.0f;
                Assert.AreEqual(2.0f, AudioListener.volume, "stored unclamped while the kit runs");
                Assert.AreEqual(AudioSpeakerMode.Stereo, AudioSettings.speakerMode, "the requested mode");
                Assert.AreEqual(AudioSpeakerMode.Stereo, AudioSettings.driverCaps, "the driver's mode");
            });
        }

        [Test]
        public static void TheTimeOfAStoppedSourceIsItsStoredSamplePosition()
        {
            WithAudio(44100, scene =>
            {
                AudioSource source = Source(scene, Clip(Constant(44100, 0.5f)));
                source.timeSamples = 22050;
                Assert.AreEqual(0.5f, source.time, "22050 samples of a 44100 Hz clip");
                source.time = 0.25f;
                Assert.AreEqual(11025, source.timeSamples, "seconds times the clip's rate");
            });
        }

        [Test]
        public static void BadPositionsAreRefusedOrStartAtTheBeginning()
        {
            WithAudio(44100, scene =>
            {
                AudioSource source = Source(scene, Clip(Constant(4410, 0.5f)));
                source.timeSamples = 1000000;
                source.Play();
                AudioHooks.UpdateAudio();
                Assert.IsTrue(Peak(AudioHooks.RenderAudio(256)) > 0.0f, "a start beyond the clip starts at 0");
                int position = source.timeSamples;
                Assert.IsTrue(position > 0 && position <= 512, "from the beginning: " + position);
                source.timeSamples = -5;
                Assert.AreEqual(position, source.timeSamples, "a negative position is refused by the kit");
                source.time = -1.0f;
                Assert.AreEqual(position, source.timeSamples, "and so is a negative time");
            });
        }

        [Test]
        public static void TheSameClipKeepsPlayingAndAnotherOneStops()
        {
            WithAudio(44100, scene =>
            {
                AudioClip clip = Clip(Constant(44100, 0.5f));
                AudioSource source = Source(scene, clip);
                source.Play();
                source.clip = clip;
                Assert.IsTrue(source.isPlaying, "the same clip");
                Assert.IsTrue(source.clip == clip, "reads back");
                source.clip = Clip(Constant(100, 0.25f));
                Assert.IsFalse(source.isPlaying, "another clip stops the source");
                source.clip = null;
                Assert.IsTrue(source.clip == null, "null clears it");
            });
        }

        [Test]
        public static void ADestroyedSourceRaisesExceptForAOneShotWithoutAClip()
        {
            WithAudio(44100, scene =>
            {
                AudioClip clip = Clip(Constant(100, 0.5f));
                AudioSource source = Source(scene, clip);
                Object.DestroyImmediate(source);
                source.PlayOneShot(null);
                Assert.Throws<NullReferenceException>(() => source.PlayOneShot(clip), "a one-shot with a clip");
                Assert.Throws<NullReferenceException>(() => source.Play(), "Play");
                Assert.Throws<NullReferenceException>(() => source.Stop(), "Stop");
                Assert.Throws<NullReferenceException>(() => { float v = source.volume; }, "a setting");
            });
        }

        [Test]
        public static void RetiredMembersLogTheirErrorAtTheirLineAndReadZero()
        {
            WithAudio(44100, scene =>
            {
                AudioSource source = scene.Add<AudioSource>("Speaker");
                AudioSource destroyed = scene.Add<AudioSource>("Gone");
                Object.DestroyImmediate(destroyed);
                string[] names = { "minVolume", "maxVolume", "rolloffFactor" };
                int[] getLines = { 484, 497, 510 };
                int[] setLines = { 491, 504, 517 };
                Func<AudioSource, float>[] getters = { s => s.minVolume, s => s.maxVolume, s => s.rolloffFactor };
                Action<AudioSource, float>[] setters = { (s, v) => s.minVolume = v, (s, v) => s.maxVolume = v,
                                                         (s, v) => s.rolloffFactor = v };
                for (int i = 0; i < names.Length; i++)
                {
                    string message = names[i] + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
                    scene.Log.Clear();
                    DeviceHooks.BeginConsoleCapture();
                    setters[i](source, 0.5f);
                    float read = getters[i](source);
                    float readDestroyed = getters[i](destroyed);
                    string console = DeviceHooks.EndConsoleCapture();
                    Assert.AreEqual(0.0f, read, names[i] + " reads 0 after a write");
                    Assert.AreEqual(0.0f, readDestroyed, names[i] + " never looks at the source");
                    Assert.AreEqual(3, scene.Count(message), names[i] + ": one error per access");
                    Assert.AreEqual(3, scene.CountOfType(LogType.Error), names[i] + ": errors");
                    string path = "(Filename: Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass Line: ";
                    Assert.IsTrue(console.Contains(path + getLines[i] + ")"), names[i] + " get line: " + console);
                    Assert.IsTrue(console.Contains(path + setLines[i] + ")"), names[i] + " set line: " + console);
                }
            });
        }

        [Test]
        public static void SettingsReachTheirOwnMembers()
        {
            WithAudio(44100, scene =>
            {
                AudioSource source = scene.Add<AudioSource>("Speaker");
                source.pitch = 1.5f;
                source.loop = true;
                source.mute = true;
                source.ignoreListenerVolume = true;
                source.bypassEffects = true;
                source.playOnAwake = false;
                source.priority = 7;
                source.dopplerLevel = 2.5f;
                source.minDistance = 3.0f;
                source.maxDistance = 30.0f;
                source.pan = 0.25f;
                source.panLevel = 0.5f;
                source.spread = 90.0f;
                source.rolloffMode = AudioRolloffMode.Custom;
                source.velocityUpdateMode = AudioVelocityUpdateMode.Fixed;
                source.volume = 1.5f;
                object[,] expected = {
                    { 1.5f, source.pitch, "pitch" }, { true, source.loop, "loop" }, { true, source.mute, "mute" },
                    { true, source.ignoreListenerVolume, "ignoreListenerVolume" },
                    { true, source.bypassEffects, "bypassEffects" }, { false, source.playOnAwake, "playOnAwake" },
                    { 7, source.priority, "priority" }, { 2.5f, source.dopplerLevel, "dopplerLevel" },
                    { 3.0f, source.minDistance, "minDistance" }, { 30.0f, source.maxDistance, "maxDistance" },
                    { 0.25f, source.pan, "pan" }, { 0.5f, source.panLevel, "panLevel" },
                    { 90.0f, source.spread, "spread" }, { AudioRolloffMode.Custom, source.rolloffMode, "rolloffMode" },
                    { AudioVelocityUpdateMode.Fixed, source.velocityUpdateMode, "velocityUpdateMode" },
                    { 1.0f, source.volume, "volume, clamped" },
                };
                for (int i = 0; i < expected.GetLength(0); i++)
                    Assert.AreEqual(expected[i, 0], expected[i, 1], (string)expected[i, 2]);
                source.spread = 720.0f;
                Assert.AreEqual(360.0f, source.spread, "spread clamped");
                source.maxDistance = 1.0f;
                Assert.AreEqual(3.0f, source.maxDistance, "maxDistance never below minDistance");

                AudioListener listener = scene.Add<AudioListener>("Ears");
                listener.velocityUpdateMode = AudioVelocityUpdateMode.Dynamic;
                Assert.AreEqual(AudioVelocityUpdateMode.Dynamic, listener.velocityUpdateMode, "the listener's mode");
            });
        }

        [Test]
        public static void PlayClipAtPointPlaysAtFullVolumeUntilTheClipsLengthHasPassed()
        {
            WithAudio(44100, scene =>
            {
                AudioClip clip = Clip(Constant(4410, 0.5f));
                Assert.AreEqual(0.1f, clip.length, "the clip's length");
                Vector3 where = new Vector3(1.0f, 2.0f, 3.0f);
                float started = Time.time;
                AudioSource.PlayClipAtPoint(clip, where);
                GameObject made = GameObject.Find("One shot audio");
                Assert.IsTrue(made != null, "a game object plays it");
                AudioSource source = made.GetComponent<AudioSource>();
                Assert.AreEqual(1.0f, source.volume, "at full volume");
                Assert.IsTrue(source.isPlaying, "playing");
                Assert.IsTrue(source.clip == clip, "the clip");
                Assert.AreEqual(where, made.transform.position, "at the point");
                // Time of the last frame that still had the object.
                float lastAlive = started;
                Frames.StepUntil(() =>
                {
                    if (made != null)
                        lastAlive = Time.time;
                    return made == null;
                });
                float lived = Time.time - started;
                // The delayed destroy is due at a float time, so at the frame where the length has just passed the
                // clock may still read a hair below it: allow that rounding, not a frame.
                Assert.IsTrue(lived > clip.length - 0.0001f, "not gone before the clip's length: " + lived);
                Assert.IsTrue(lastAlive - started < clip.length + 0.0001f,
                              "gone once the clip's length has passed: still there at " + (lastAlive - started));
            });
        }

        [Test]
        public static void PlayClipAtPointWithoutAClipRaisesBeforeMakingAnything()
        {
            WithAudio(44100, scene =>
            {
                Assert.Throws<NullReferenceException>(() => AudioSource.PlayClipAtPoint(null, Vector3.zero),
                                                      "a null clip");
                Assert.IsTrue(GameObject.Find("One shot audio") == null, "no game object is left behind");
                AudioClip clip = Clip(Constant(100, 0.5f));
                Object.DestroyImmediate(clip);
                Assert.Throws<NullReferenceException>(() => AudioSource.PlayClipAtPoint(clip, Vector3.zero),
                                                      "a destroyed clip");
                Assert.IsTrue(GameObject.Find("One shot audio") == null, "nothing for a destroyed clip either");
            });
        }

        [Test]
        public static void ListenerPauseResumesExactlyTheSourcesThatWerePlaying()
        {
            WithAudio(44100, scene =>
            {
                // A clip of a download streams it: one clip for each source that plays at the same time.
                AudioSource first = Source(scene, Clip(Constant(44100, 0.5f)));
                AudioSource second = Source(scene, Clip(Constant(44100, 0.25f)));
                AudioSource stopped = Source(scene, Clip(Constant(44100, 0.5f)));
                first.Play();
                second.Play();
                AudioHooks.UpdateAudio();
                Assert.IsTrue(first.isPlaying && second.isPlaying, "two sources play");
                AudioListener.pause = true;
                Assert.IsTrue(AudioListener.pause, "paused");
                Assert.IsFalse(first.isPlaying || second.isPlaying, "every source is paused");
                Assert.AreEqual(0.0f, Peak(AudioHooks.RenderAudio(512)), "silence");
                AudioListener.pause = false;
                Assert.IsFalse(AudioListener.pause, "resumed");
                Assert.IsTrue(first.isPlaying, "the first playing source plays again");
                Assert.IsTrue(second.isPlaying, "the second playing source plays again");
                Assert.IsFalse(stopped.isPlaying, "the stopped one stays stopped");
                Assert.IsTrue(Peak(AudioHooks.RenderAudio(512)) > 0.0f, "heard again");
            });
        }

        [Test]
        public static void OutputAndSpectrumOfASinePeakInItsBin()
        {
            WithAudio(44100, scene =>
            {
                AudioSource source = Source(scene, Clip(Sine(44100, 1000.0f)));
                float[] untouched = { 7.0f, 7.0f, 7.0f };
                source.GetOutputData(untouched, 0);
                Assert.AreEqual(7.0f, untouched[0], "no channel: the array is left alone");
                source.Play();
                AudioHooks.UpdateAudio();
                AudioHooks.RenderAudio(8192);
                // 1024 values cover 2048 frames: bins of 44100 / 2048 Hz.
                int bin = (int)Math.Round(1000.0 / (44100.0 / 2048.0));
                Assert.AreEqual(bin, LoudestBin(source.GetSpectrumData(1024, 0, FFTWindow.Hanning)), "the source");
                Assert.AreEqual(bin, LoudestBin(AudioListener.GetSpectrumData(1024, 0, FFTWindow.Hanning)),
                                "the master mix");
                Assert.IsTrue(Peak(source.GetOutputData(256, 0)) > 0.4f, "the source's samples");
                Assert.IsTrue(Peak(AudioListener.GetOutputData(256, 1)) > 0.1f, "the master's samples");

                float[] odd = new float[100];
                for (int i = 0; i < odd.Length; i++)
                    odd[i] = 7.0f;
                source.GetSpectrumData(odd, 0, FFTWindow.Hanning);
                AudioListener.GetSpectrumData(odd, 0, FFTWindow.Hanning);
                foreach (float value in odd)
                    Assert.AreEqual(7.0f, value, "an unsupported length leaves the array");
                Assert.Throws<OverflowException>(() => AudioListener.GetOutputData(-1, 0), "a negative count");
            });
        }

        [Test]
        public static void ClipsFromWebRequestsByTheirExtension()
        {
            WithAudio(44100, scene =>
            {
                WWW wav = Download(Wav(Constant(2205, 0.5f)), ".wav");
                AudioClip clip = wav.GetAudioClip(false, false);
                Assert.IsTrue(clip != null, "a .wav address gives a clip");
                s_Clips.Add(clip);
                object[,] facts = { { 2205, clip.samples, "samples" }, { 1, clip.channels, "channels" },
                                    { kClipRate, clip.frequency, "frequency" }, { 0.05f, clip.length, "length" } };
                for (int i = 0; i < facts.GetLength(0); i++)
                    Assert.AreEqual(facts[i, 0], facts[i, 1], (string)facts[i, 2]);
                AudioSource source = Source(scene, clip);
                source.Play();
                AudioHooks.UpdateAudio();
                Assert.IsTrue(AudioHooks.RenderUntilSound(1024) >= 0, "it plays");

                scene.Log.Clear();
                Assert.IsTrue(wav.oggVorbis == null, "oggVorbis is always null");
                WWW ogg = Download(new byte[] { 79, 103, 103, 83 }, ".ogg");
                Assert.IsTrue(ogg.GetAudioClip(true) == null, "an .ogg address gives none");
                Assert.AreEqual(2, scene.Count("Streaming of 'ogg' on this platform is not supported"), scene.LogText());

                WWW cached = new WWW("file:///nothing/here.wav", 1);
                scene.Log.Clear();
                Assert.IsTrue(cached.audioClip == null, "a cached request gives no clip");
                Assert.AreEqual(1, scene.Count("WWWCached data can only be accessed using the assetBundle property!"),
                                scene.LogText());
                cached.Dispose();

                Object.DestroyImmediate(clip);
                Assert.Throws<NullReferenceException>(() => { int n = clip.samples; }, "a destroyed clip");
            });
        }
    }
}
