using System;
using System.Text;

namespace FenraEngine
{
    // Escaping for web requests: percent-encoding for URLs and URL-encoded form bodies, the Q encoding of RFC 2047
    // for words in form part headers, their decoders, and a test for text that may stand in a header as it is.
    public static class WebTextCodec
    {
        private static readonly byte[] s_UpperCaseDigits = Encoding.ASCII.GetBytes("0123456789ABCDEF");
        // Percent escapes are written with lower-case letters; the decoders take either case.
        private static readonly byte[] s_SecondDigits = Encoding.ASCII.GetBytes("0123456789abcdef");
        private static readonly byte s_UrlEscape = (byte)'%';
        private static readonly byte s_UrlSpace = (byte)'+';
        // RFC 3986's reserved characters, and the escape byte itself.
        private static readonly byte[] s_UrlForbidden = Encoding.ASCII.GetBytes(":/?#[]@!$&'()*+,;=%");
        private static readonly byte s_QEscape = (byte)'=';
        private static readonly byte s_QSpace = (byte)'_';
        // Every printable byte but letters, digits and "!*+-/", the only ones RFC 2047 lets stand in a Q-encoded
        // word of a phrase; '=' and '_' are the escape and space bytes.
        private static readonly byte[] s_QForbidden = Encoding.ASCII.GetBytes("\"#$%&'(),.:;<=>?@[\\]^_`{|}~");

        public static string PercentEncode(string text)
        {
            return PercentEncode(text, Encoding.UTF8);
        }

        public static string PercentEncode(string text, Encoding encoding)
        {
            return Encoding.ASCII.GetString(PercentEncode(encoding.GetBytes(text)));
        }

        public static byte[] PercentEncode(byte[] bytes)
        {
            return EscapeBytes(bytes, s_UrlEscape, s_UrlSpace, s_UrlForbidden, false);
        }

        public static string QEncode(string text)
        {
            return QEncode(text, Encoding.UTF8);
        }

        public static string QEncode(string text, Encoding encoding)
        {
            return Encoding.ASCII.GetString(QEncode(encoding.GetBytes(text)));
        }

        public static byte[] QEncode(byte[] bytes)
        {
            return EscapeBytes(bytes, s_QEscape, s_QSpace, s_QForbidden, true);
        }

        // A space becomes the space byte; control bytes, bytes above 0x7E and the forbidden ones become the escape
        // byte and two hexadecimal digits; every other byte stays.
        public static byte[] EscapeBytes(byte[] input, byte escape, byte space, byte[] forbidden, bool upperCase)
        {
            byte[] digits = upperCase ? s_UpperCaseDigits : s_SecondDigits;
            // One flag per printable byte instead of a search of the forbidden set for each input byte.
            bool[] escaped = new bool[128];
            foreach (byte b in forbidden)
            {
                if (b < 128)
                    escaped[b] = true;
            }

            byte[] output = new byte[input.Length * 3];
            int length = 0;
            foreach (byte b in input)
            {
                if (b == 0x20)
                {
                    output[length++] = space;
                }
                else if (b < 0x20 || b > 0x7E || escaped[b])
                {
                    output[length] = escape;
                    output[length + 1] = digits[b >> 4];
                    output[length + 2] = digits[b & 0x0F];
                    length += 3;
                }
                else
                {
                    output[length++] = b;
                }
            }
            return Truncated(output, length);
        }

        public static byte[] ByteToHexPair(byte value, byte[] digits)
        {
            return new byte[] { digits[value >> 4], digits[value & 0x0F] };
        }

        public static string PercentDecode(string text)
        {
            return PercentDecode(text, Encoding.UTF8);
        }

        public static string PercentDecode(string text, Encoding encoding)
        {
            return encoding.GetString(PercentDecode(Encoding.ASCII.GetBytes(text)));
        }

        public static byte[] PercentDecode(byte[] bytes)
        {
            return UnescapeBytes(bytes, s_UrlEscape, s_UrlSpace);
        }

        public static string QDecode(string text)
        {
            return QDecode(text, Encoding.UTF8);
        }

        public static string QDecode(string text, Encoding encoding)
        {
            return encoding.GetString(QDecode(Encoding.ASCII.GetBytes(text)));
        }

        public static byte[] QDecode(byte[] bytes)
        {
            return UnescapeBytes(bytes, s_QEscape, s_QSpace);
        }

        // The space byte becomes a space and an escape byte with two more bytes after it becomes the byte they
        // write; an escape byte among the last two bytes is copied as it is.
        public static byte[] UnescapeBytes(byte[] input, byte escape, byte space)
        {
            byte[] output = new byte[input.Length];
            int length = 0;
            for (int i = 0; i < input.Length; i++)
            {
                byte b = input[i];
                if (b == space)
                {
                    output[length++] = 0x20;
                }
                else if (b == escape && i + 2 < input.Length)
                {
                    output[length++] = HexPairToByte(input, i + 1);
                    i += 2;
                }
                else
                {
                    output[length++] = b;
                }
            }
            return Truncated(output, length);
        }

        // The byte the two hexadecimal digits at offset write; '?' when either is not a digit.
        public static byte HexPairToByte(byte[] input, int offset)
        {
            int value = 0;
            for (int i = offset; i < offset + 2; i++)
            {
                int digit = DigitValue(input[i]);
                if (digit < 0)
                    return (byte)'?';
                value = ((value * 16) & 0xFF) + digit;
            }
            return (byte)value;
        }

        public static bool IsSevenBitClean(string text)
        {
            return IsSevenBitClean(text, Encoding.UTF8);
        }

        public static bool IsSevenBitClean(string text, Encoding encoding)
        {
            return IsSevenBitClean(encoding.GetBytes(text));
        }

        // True when every byte is printable ASCII, 0x20 to 0x7E.
        public static bool IsSevenBitClean(byte[] bytes)
        {
            foreach (byte b in bytes)
            {
                if (b < 0x20 || b > 0x7E)
                    return false;
            }
            return true;
        }

        private static int DigitValue(byte b)
        {
            if (b >= '0' && b <= '9')
                return b - '0';
            if (b >= 'A' && b <= 'F')
                return b - 'A' + 10;
            if (b >= 'a' && b <= 'f')
                return b - 'a' + 10;
            return -1;
        }

        private static byte[] Truncated(byte[] buffer, int length)
        {
            if (length == buffer.Length)
                return buffer;
            byte[] result = new byte[length];
            Buffer.BlockCopy(buffer, 0, result, 0, length);
            return result;
        }
    }
}
