using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // How a source's volume falls off with its distance to the listener.
    public enum AudioRolloffMode
    {
        // minDistance / distance, beyond minDistance scaled by the global roll-off scale.
        Logarithmic = 0,
        // From full volume at minDistance to silence at maxDistance.
        Linear = 1,
        // The source's roll-off curve at the distance.
        Custom = 2
    }

    // When a source or listener works out its velocity for the doppler effect.
    public enum AudioVelocityUpdateMode
    {
        // Fixed steps on a game object with a rigid body, else every frame.
        Auto = 0,
        Fixed = 1,
        Dynamic = 2
    }

    // The window of the spectrum analysis, numbered as the audio kit numbers them.
    public enum FFTWindow
    {
        Rectangular = 0,
        Triangle = 1,
        Hamming = 2,
        Hanning = 3,
        Blackman = 4,
        BlackmanHarris = 5
    }

    // The output's speaker layout, numbered as the audio kit numbers them.
    public enum AudioSpeakerMode
    {
        Raw = 0,
        Mono = 1,
        Stereo = 2,
        Quad = 3,
        Surround = 4,
        Mode5point1 = 5,
        Mode7point1 = 6,
        Prologic = 7
    }

    // The output of the audio system as a whole.
    public class AudioSettings
    {
        public AudioSettings()
        {
        }

        // The speaker mode the output driver reported when the audio system started.
        public static extern AudioSpeakerMode driverCaps
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The requested speaker mode; a new one restarts the audio system, and every clip and source is set
        // up again.
        public static extern AudioSpeakerMode speakerMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Hz; 0 while the audio system is not running.
        public static extern int outputSampleRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // A sound asset. Scripts read its facts; clips come from content or from web requests.
    public class AudioClip : Object
    {
        public AudioClip()
        {
        }

        // Seconds; 0 while the clip has no sound.
        public extern float length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int samples
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int channels
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The sample rate in Hz.
        public extern int frequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // False while a clip fed by a download has too little data to start.
        public extern bool isReadyToPlay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // The ears of the scene. The static members act on all sound at once.
    public class AudioListener : Behaviour
    {
        public AudioListener()
        {
        }

        // The master volume, not clamped; it is only stored while the audio system runs.
        public static extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Pausing pauses every playing source; resuming plays exactly those again.
        public static extern bool pause
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AudioVelocityUpdateMode velocityUpdateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The latest output samples of one channel of the master mix.
        public static float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public static void GetOutputData(float[] samples, int channel)
        {
            GetOutputDataHelper(samples, channel);
        }

        // The master mix's spectrum; the kit takes power-of-two lengths from 64 to 8192 and leaves others alone.
        public static float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public static void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetOutputDataHelper(float[] samples, int channel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetSpectrumDataHelper(float[] samples, int channel, FFTWindow window);
    }

    // Plays a clip on its own channel, any number of one-shots beside it, with the playback and 3D settings it
    // carries.
    public class AudioSource : Behaviour
    {
        // Game objects made by PlayClipAtPoint.
        private const string kOneShotObjectName = "One shot audio";

        public AudioSource()
        {
        }

        // 0 to 1.
        public extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float pitch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Seconds into the clip.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Samples into the clip.
        public extern int timeSamples
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Another clip stops the source first; the same clip changes nothing.
        public extern AudioClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Starts the clip after delay samples at 44100 Hz, or resumes a paused source at once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(ulong delay);

        public void Play()
        {
            Play(0);
        }

        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Stop(AudioSource self);

        public void Pause()
        {
            INTERNAL_CALL_Pause(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Pause(AudioSource self);

        // True while a start is scheduled; false while paused.
        public extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Fires the clip on a channel of its own at the source's volume times volumeScale; a null clip does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayOneShot(AudioClip clip, float volumeScale);

        public void PlayOneShot(AudioClip clip)
        {
            PlayOneShot(clip, 1.0f);
        }

        public static void PlayClipAtPoint(AudioClip clip, Vector3 position)
        {
            PlayClipAtPoint(clip, position, 1.0f);
        }

        // Plays the clip once from a game object of its own at the position, destroyed when the clip has ended.
        public static void PlayClipAtPoint(AudioClip clip, Vector3 position, float volume)
        {
            // The length is read first: a null or destroyed clip raises here, before a game object exists that
            // nothing would ever destroy.
            float length = clip.length;
            GameObject gameObject = new GameObject(kOneShotObjectName);
            gameObject.transform.position = position;
            AudioSource source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
            source.clip = clip;
            source.volume = volume;
            source.Play();
            Destroy(gameObject, length);
        }

        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Heard at full volume whatever the listener's volume.
        public extern bool ignoreListenerVolume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool playOnAwake
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AudioVelocityUpdateMode velocityUpdateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The blend from 2D (0) to 3D (1).
        public extern float panLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Plays past the effect filters of its game object.
        public extern bool bypassEffects
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float dopplerLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Degrees, 0 to 360.
        public extern float spread
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 0 (most important) to 255.
        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool mute
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float minDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Never below minDistance.
        public extern float maxDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The 2D pan, -1 to 1.
        public extern float pan
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AudioRolloffMode rolloffMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The latest output samples of one channel of this source; nothing while it has no channel.
        public float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public void GetOutputData(float[] samples, int channel)
        {
            GetOutputDataHelper(samples, channel);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetOutputDataHelper(float[] samples, int channel);

        public float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetSpectrumDataHelper(float[] samples, int channel, FFTWindow window);

        // Retired: each access logs an error; reads give 0 and nothing is stored.
        public extern float minVolume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float maxVolume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float rolloffFactor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
