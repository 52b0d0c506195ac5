using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public enum iPhoneMovieControlMode
    {
        Full = 0,
        Minimal = 1,
        CancelOnTouch = 2,
        Hidden = 3,
    }

    public enum iPhoneMovieScalingMode
    {
        None = 0,
        AspectFit = 1,
        AspectFill = 2,
        Fill = 3,
    }

    // Full-screen movies and vibration. This platform plays no movies (a request logs a warning and returns) and
    // has nothing to vibrate.
    public sealed class iPhoneUtils
    {
        // A path that does not start with "/" is taken inside the application's "Data/Raw/" folder.
        public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode,
                                     iPhoneMovieScalingMode scalingMode)
        {
            INTERNAL_CALL_PlayMovie(path, ref bgColor, controlMode, scalingMode);
        }

        public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode)
        {
            PlayMovie(path, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit);
        }

        public static void PlayMovie(string path, Color bgColor)
        {
            PlayMovie(path, bgColor, iPhoneMovieControlMode.Full, iPhoneMovieScalingMode.AspectFit);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_PlayMovie(string path, ref Color bgColor,
                                                           iPhoneMovieControlMode controlMode,
                                                           iPhoneMovieScalingMode scalingMode);

        public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode,
                                        iPhoneMovieScalingMode scalingMode)
        {
            INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode);
        }

        public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode)
        {
            PlayMovieURL(url, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit);
        }

        public static void PlayMovieURL(string url, Color bgColor)
        {
            PlayMovieURL(url, bgColor, iPhoneMovieControlMode.Full, iPhoneMovieScalingMode.AspectFit);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_PlayMovieURL(string url, ref Color bgColor,
                                                              iPhoneMovieControlMode controlMode,
                                                              iPhoneMovieScalingMode scalingMode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();
    }
}
