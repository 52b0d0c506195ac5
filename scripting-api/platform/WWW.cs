using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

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

        // Posts the form: its content-type header and its body.
        public WWW(string url, WebFormBuilder form)
        {
            string[] headers = FlattenHeaders(form.requestHeaders);
            InitWWW(url, form.body, headers);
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

        // The bytes as text in the charset that the response's content type names; UTF-8 when it names none, or
        // one this runtime does not know.
        public string text
        {
            get
            {
                if (!isDone)
                    throw new FenraException("WWW is not ready downloading yet");
                byte[] received = bytes;
                return DecodeText(received, responseHeaders);
            }
        }

        // The received bytes as text, by the charset of the parsed headers' content type.
        internal static string DecodeText(byte[] received, Dictionary<string, string> headers)
        {
            Encoding encoding = null;
            string contentType;
            if (headers.TryGetValue(kContentTypeKey, out contentType))
            {
                string charset = CharsetOf(contentType);
                if (charset != null)
                {
                    try
                    {
                        encoding = Encoding.GetEncoding(charset);
                    }
                    catch (ThreadAbortException)
                    {
                        throw;
                    }
                    catch (Exception)
                    {
                        encoding = null;
                    }
                }
            }
            if (encoding == null)
                encoding = Encoding.UTF8;
            return encoding.GetString(received);
        }

        public string data
        {
            get { return text; }
        }

        public extern string responseHeadersString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The response headers by upper-case name.
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new FenraException("WWW is not finished downloading yet");
                return ParseResponseHeaders(responseHeadersString);
            }
        }

        // The content-type header as ParseResponseHeaders stores it.
        private const string kContentTypeKey = "CONTENT-TYPE";

        // One header per line, "Name: value". The name is upper-cased (in the invariant culture, so that lookups
        // by the usual names work under every culture) and the value starts two characters after the colon; a
        // later line of the same name replaces the earlier one, and a line without a colon is skipped.
        public static Dictionary<string, string> ParseResponseHeaders(string headers)
        {
            if (headers == null)
                throw new ArgumentException("The response header text is null", "headers");
            Dictionary<string, string> parsed = new Dictionary<string, string>();
            using (StringReader reader = new StringReader(headers))
            {
                string line;
                while ((line = reader.ReadLine()) != null)
                {
                    int colon = line.IndexOf(':');
                    if (colon < 0)
                        continue;
                    string name = line.Substring(0, colon).ToUpperInvariant();
                    // A line that ends at or right after its colon has an empty value.
                    string value = colon + 2 <= line.Length ? line.Substring(colon + 2) : "";
                    parsed[name] = value;
                }
            }
            return parsed;
        }

        // The charset parameter of a content type ("text/html; charset=iso-8859-1", quoted or not); null without
        // one.
        private static string CharsetOf(string contentType)
        {
            string[] parts = contentType.Split(';');
            for (int i = 1; i < parts.Length; i++)
            {
                string parameter = parts[i].Trim();
                int equals = parameter.IndexOf('=');
                if (equals < 0 || !string.Equals(parameter.Substring(0, equals).Trim(), "charset",
                                                 StringComparison.OrdinalIgnoreCase))
                    continue;
                string value = parameter.Substring(equals + 1).Trim();
                if (value.Length >= 2 && value[0] == '"' && value[value.Length - 1] == '"')
                    value = value.Substring(1, value.Length - 2);
                return value.Length > 0 ? value : null;
            }
            return null;
        }

        public static string EscapeURL(string s)
        {
            return EscapeURL(s, Encoding.UTF8);
        }

        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            return WebTextCodec.PercentEncode(s, e);
        }

        public static string UnescapeURL(string s)
        {
            return UnescapeURL(s, Encoding.UTF8);
        }

        // A text with nothing to unescape is returned as it is, the same instance.
        public static string UnescapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') < 0 && s.IndexOf('+') < 0)
                return s;
            return WebTextCodec.PercentDecode(s, e);
        }

        // A new texture decoded from the bytes (PNG or JPEG) at each read; the 8 x 8 error picture for anything else
        // and before the transfer has finished.
        public extern Texture2D texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The texture of a new request for the URL, read at once: the request has not finished yet, so it has no
        // image.
        public static Texture2D FetchTexture(string url)
        {
            return new WWW(url).texture;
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
