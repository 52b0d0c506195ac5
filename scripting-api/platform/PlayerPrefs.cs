using System;
using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // Raised by the PlayerPrefs setters when the store refuses a value.
    public class PlayerPrefsWriteException : Exception
    {
        public PlayerPrefsWriteException(string error) : base(error)
        {
        }
    }

    // Short values kept between runs under string keys. A value keeps the kind it was written with: reading it as
    // another kind gives the default. Values reach the disk on Save, when the player pauses and when it quits.
    public sealed class PlayerPrefs
    {
        private const string kRefusedWrite = "Could not store the preference value: the preferences store refused it.";

        public PlayerPrefs()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TrySetInt(string key, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TrySetFloat(string key, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TrySetSetString(string key, string value);

        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PlayerPrefsWriteException(kRefusedWrite);
        }

        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PlayerPrefsWriteException(kRefusedWrite);
        }

        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PlayerPrefsWriteException(kRefusedWrite);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetInt(string key, int defaultValue);

        public static int GetInt(string key)
        {
            return GetInt(key, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetFloat(string key, float defaultValue);

        public static float GetFloat(string key)
        {
            return GetFloat(key, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetString(string key, string defaultValue);

        public static string GetString(string key)
        {
            return GetString(key, string.Empty);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Save();
    }
}
