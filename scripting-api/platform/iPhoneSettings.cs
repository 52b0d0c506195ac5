using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public enum iPhoneScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        // As a request: follow the device's own orientation.
        AutoRotation = 5,
    }

    // The device generation from the hardware model; Unknown for every model not listed, this machine included.
    public enum iPhoneGeneration
    {
        Unknown = 0,
        iPhone = 1,
        iPhone3G = 2,
        iPhone3GS = 3,
        iPodTouch1Gen = 4,
        iPodTouch2Gen = 5,
        iPodTouch3Gen = 6,
        iPad1Gen = 7,
        iPhone4 = 8,
        iPodTouch4Gen = 9,
        iPad2Gen = 10,
    }

    public enum LocationServiceStatus
    {
        Stopped = 0,
        Initializing = 1,
        Running = 2,
        Failed = 3,
    }

    public enum iPhoneNetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    }

    // Device facts, screen orientation and dimming, reachability and the location service.
    public sealed class iPhoneSettings
    {
        // Setting records a request that the shell applies after the frame.
        public static extern iPhoneScreenOrientation screenOrientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // True while the screen is portrait; setting turns it to portrait or to landscape left at once.
        public static extern bool verticalOrientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool screenCanDarken
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string uniqueIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string model
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string systemName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string systemVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern iPhoneNetworkReachability internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern iPhoneGeneration generation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern LocationServiceStatus locationServiceStatus
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool locationServiceEnabledByUser
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Metres. A start while the service runs only keeps the settings for the next start.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartLocationServiceUpdates(float desiredAccuracyInMeters,
                                                              float updateDistanceInMeters);

        public static void StartLocationServiceUpdates(float desiredAccuracyInMeters)
        {
            StartLocationServiceUpdates(desiredAccuracyInMeters, 10.0f);
        }

        public static void StartLocationServiceUpdates()
        {
            StartLocationServiceUpdates(10.0f, 10.0f);
        }

        // Stops a running service only.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopLocationServiceUpdates();
    }
}
