using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace FenraEngine
{
    // The fields and files of a form to post with WWW, and the body and content-type header that carry them: a
    // URL-encoded body while it holds only text fields, a multipart body with a random boundary once it holds
    // binary data.
    public sealed class WebFormBuilder
    {
        private const int kBoundaryLength = 40;
        private static readonly byte[] s_PngSignature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
        private static readonly byte[] s_Dashes = Encoding.ASCII.GetBytes("--");
        private static readonly byte[] s_LineBreak = Encoding.ASCII.GetBytes("\r\n");
        private static readonly byte[] s_ContentTypeOpening = Encoding.ASCII.GetBytes("Content-Type: ");
        private static readonly byte[] s_DispositionOpening =
            Encoding.ASCII.GetBytes("Content-Disposition: form-data; name=\"");
        private static readonly byte[] s_FileNameOpening = Encoding.ASCII.GetBytes("; filename=\"");
        private static readonly byte[] s_Quote = Encoding.ASCII.GetBytes("\"");

        // Parallel lists: entry i of each describes field i.
        private List<byte[]> m_FormData;
        private List<string> m_FieldNames;
        private List<string> m_FileNames;
        private List<string> m_ContentTypes;
        private byte[] m_Boundary;
        private bool m_ContainsFiles;

        public WebFormBuilder()
        {
            m_FormData = new List<byte[]>();
            m_FieldNames = new List<string>();
            m_FileNames = new List<string>();
            m_ContentTypes = new List<string>();
            m_ContainsFiles = false;
            // 40 of the 62 ASCII digits and letters, from the engine's generator.
            m_Boundary = new byte[kBoundaryLength];
            for (int i = 0; i < kBoundaryLength; i++)
            {
                int r = Random.Range(48, 110);
                if (r > 57)
                    r += 7;
                if (r > 90)
                    r += 6;
                m_Boundary[i] = (byte)r;
            }
        }

        public void AddTextField(string fieldName, string value)
        {
            AddTextField(fieldName, value, Encoding.UTF8);
        }

        public void AddTextField(string fieldName, string value, Encoding encoding)
        {
            m_FieldNames.Add(fieldName);
            m_FileNames.Add(null);
            m_FormData.Add(encoding.GetBytes(value));
            m_ContentTypes.Add("text/plain; charset=\"" + encoding.WebName + "\"");
        }

        public void AddTextField(string fieldName, int i)
        {
            AddTextField(fieldName, i.ToString());
        }

        public void AddBinaryField(string fieldName, byte[] contents)
        {
            AddBinaryField(fieldName, contents, null, null);
        }

        public void AddBinaryField(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryField(fieldName, contents, fileName, null);
        }

        // Without a file name or type, PNG contents are sent as name.png of "image/png" and anything else as
        // name.dat of "application/octet-stream". The array is kept, not copied.
        public void AddBinaryField(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            m_ContainsFiles = true;
            bool isPng = IsPng(contents);
            if (fileName == null)
                fileName = fieldName + (isPng ? ".png" : ".dat");
            if (mimeType == null)
                mimeType = isPng ? "image/png" : "application/octet-stream";
            m_FieldNames.Add(fieldName);
            m_FileNames.Add(fileName);
            m_FormData.Add(contents);
            m_ContentTypes.Add(mimeType);
        }

        public Hashtable requestHeaders
        {
            get
            {
                Hashtable headers = new Hashtable();
                if (m_ContainsFiles)
                    headers["Content-Type"] =
                        "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(m_Boundary) + "\"";
                else
                    headers["Content-Type"] = "application/x-www-form-urlencoded";
                return headers;
            }
        }

        public byte[] body
        {
            get
            {
                using (MemoryStream stream = new MemoryStream(1024))
                {
                    if (m_ContainsFiles)
                        WriteMultipart(stream);
                    else
                        WriteUrlEncoded(stream);
                    return stream.ToArray();
                }
            }
        }

        private void WriteUrlEncoded(MemoryStream stream)
        {
            for (int i = 0; i < m_FormData.Count; i++)
            {
                if (i > 0)
                    stream.WriteByte((byte)'&');
                Write(stream, WebTextCodec.PercentEncode(Encoding.UTF8.GetBytes(m_FieldNames[i])));
                stream.WriteByte((byte)'=');
                Write(stream, WebTextCodec.PercentEncode(m_FormData[i]));
            }
        }

        private void WriteMultipart(MemoryStream stream)
        {
            for (int i = 0; i < m_FormData.Count; i++)
            {
                Write(stream, s_LineBreak);
                Write(stream, s_Dashes);
                Write(stream, m_Boundary);
                Write(stream, s_LineBreak);
                Write(stream, s_ContentTypeOpening);
                Write(stream, Encoding.UTF8.GetBytes(m_ContentTypes[i]));
                Write(stream, s_LineBreak);
                Write(stream, s_DispositionOpening);
                Write(stream, Encoding.UTF8.GetBytes(HeaderWord(m_FieldNames[i])));
                Write(stream, s_Quote);
                if (m_FileNames[i] != null)
                {
                    Write(stream, s_FileNameOpening);
                    Write(stream, Encoding.UTF8.GetBytes(HeaderWord(m_FileNames[i])));
                    Write(stream, s_Quote);
                }
                Write(stream, s_LineBreak);
                Write(stream, s_LineBreak);
                Write(stream, m_FormData[i]);
            }
            Write(stream, s_LineBreak);
            Write(stream, s_Dashes);
            Write(stream, m_Boundary);
            Write(stream, s_Dashes);
            Write(stream, s_LineBreak);
        }

        // A name goes into a quoted parameter of a part header: one that is not printable ASCII, that could be
        // read as an encoded word, or that holds a quote or a backslash (which would end or escape the quoted
        // text early) is sent as an RFC 2047 Q-encoded word instead.
        private static string HeaderWord(string name)
        {
            if (WebTextCodec.IsSevenBitClean(name, Encoding.UTF8) && name.IndexOf("=?", StringComparison.Ordinal) < 0 &&
                name.IndexOf('"') < 0 && name.IndexOf('\\') < 0)
                return name;
            return "=?" + Encoding.UTF8.WebName + "?Q?" + WebTextCodec.QEncode(name, Encoding.UTF8) + "?=";
        }

        private static bool IsPng(byte[] contents)
        {
            if (contents.Length <= s_PngSignature.Length)
                return false;
            for (int i = 0; i < s_PngSignature.Length; i++)
            {
                if (contents[i] != s_PngSignature[i])
                    return false;
            }
            return true;
        }

        private static void Write(MemoryStream stream, byte[] bytes)
        {
            stream.Write(bytes, 0, bytes.Length);
        }
    }
}
