using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One web request (HTTP, HTTPS or a file). m_Ptr holds one reference to the engine's request and is 0 once the
    // request was disposed. A coroutine may yield it to resume when the transfer has finished.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public WWW(string url)
            : this(url, null, null)
        {
        }

        public WWW(string url, byte[] postData)
            : this(url, postData, null)
        {
        }

        // Post data of at least one byte makes a POST with the headers; otherwise the request is a GET and the
        // headers are not sent.
        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        // A request for an asset bundle served from the download cache when it holds the URL at this version, else
        // downloaded and stored into it. Its only product is assetBundle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern WWW(string url, int version);

        public static WWW LoadCached(string url, int version)
        {
            return new WWW(url, version);
        }

        // Name, value, name, value, ... in the table's order.
        private static string[] FlattenHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flattened = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    flattened[i++] = entries.Key.ToString();
                    flattened[i++] = entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flattened;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitWWW(string url, byte[] postData, string[] headers);

        // Aborts an unfinished transfer when cancel is set, then gives the request back; nothing once disposed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DestroyWWW(bool cancel);

        public void Dispose()
        {
            DestroyWWW(true);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        // True once the transfer has finished, with or without an error.
        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float uploadProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Null without an error.
        public extern string error
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string url
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The bytes received once the transfer has finished; an empty array before.
        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 until the transfer has finished.
        public extern int size
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string responseHeadersString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A new texture decoded from the bytes (PNG or JPEG) at each read; the 8 x 8 error picture for anything else
        // and before the transfer has finished.
        public extern Texture2D texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Decodes the bytes into the texture, replacing its size and format; nothing before the transfer has
        // finished.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);

        // A new clip that plays the download, its kind taken from the URL's extension; null for a kind this
        // platform cannot stream.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClip GetAudioClip(bool threeD, bool stream);

        public AudioClip GetAudioClip(bool threeD)
        {
            return GetAudioClip(threeD, false);
        }

        public AudioClip audioClip
        {
            get { return GetAudioClip(true); }
        }

        // Ogg streams do not play on this platform: always null, with an error.
        public extern AudioClip oggVorbis
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The bundle the download holds (or, for a cached request, the one from the cache); null before the
        // transfer has finished.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
