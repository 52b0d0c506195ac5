using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One named cache of the download cache.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
        public string name;
        // The low 32 bits of the bytes the cache occupies.
        public int bytesUsed;
        // Seconds since 1970-01-01 UTC.
        public int expires;
    }

    // The download cache that keeps asset bundles of cached requests by URL and version.
    public sealed class Caching
    {
        public Caching()
        {
        }

        public static extern CacheIndex[] index
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern long spaceFree
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern long maximumAvailableDiskSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern long spaceOccupied
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The low 32 bits of spaceFree.
        public static extern int spaceAvailable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The low 32 bits of spaceOccupied.
        public static extern int spaceUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds an entry lives without use; at most 12960000 (150 days).
        public static extern int expirationDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // True once the scan of the cache's folder has finished.
        public static extern bool ready
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Deletes the cache's folder; false while something in it is in use.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanCache();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanNamedCache(string name);

        // Always false: single entries are not deleted.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool DeleteFromCache(string url);

        // Always -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetVersionFromCache(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsVersionCached(string url, int version);

        // Stamps the entry with the current time; false when that version is not cached.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MarkAsUsed(string url, int version);
    }
}
