using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace FenraEngine
{
    // The base library's console output, sent to the engine console unchanged.
    public sealed class FenraLogWriter : TextWriter
    {
        public FenraLogWriter()
        {
        }

        public static void Init()
        {
            Console.SetOut(new FenraLogWriter());
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToFenraLog(value.ToString());
        }

        public override void Write(string value)
        {
            WriteStringToFenraLog(value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToFenraLog(string text);
    }

    internal static class ClassLibraryStartup
    {
        public static void Init()
        {
            FenraLogWriter.Init();
        }

        public static void SetupDomain(object arg0, object arg1)
        {
        }
    }
}
