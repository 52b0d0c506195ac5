using System;

namespace FenraEngine
{
    // The local date and time the GUI's held presses are timed by. It runs on the engine's real-time clock from the
    // moment the GUI first asks, so a player on its fixed frame clock repeats the same scroll steps on every run.
    public static class GUIClock
    {
        private static readonly DateTime s_Origin = DateTime.Now;
        private static readonly double s_OriginRealtime = Time.realtimeSinceStartup;
        // Stands in for the clock where tests drive the timing themselves.
        internal static Func<DateTime> s_Override;

        public static DateTime now
        {
            get
            {
                if (s_Override != null)
                    return s_Override();
                return s_Origin.AddSeconds(Time.realtimeSinceStartup - s_OriginRealtime);
            }
        }
    }
}
