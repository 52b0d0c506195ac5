using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Passed on to the keyboard unchanged; Default is 0.
    public enum iPhoneKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
    }

    // The opening arguments as the engine reads them: the flags are 1 for true and 0 for false.
    [StructLayout(LayoutKind.Sequential)]
    public struct iPhoneKeyboard_InternalConstructorHelperArguments
    {
        public string text;
        public string textPlaceholder;
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;
    }

    // A script's use of the one on-screen keyboard. Every object keeps its own opening arguments; text, active and
    // done are the shared keyboard's. After Destroy the object answers as if there were no keyboard.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class iPhoneKeyboard
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void iPhoneKeyboard_InternalConstructorHelper(
            ref iPhoneKeyboard_InternalConstructorHelperArguments arguments);

        private iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
                               bool secure, bool alert, string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments =
                new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.textPlaceholder = textPlaceholder;
            arguments.keyboardType = (uint)keyboardType;
            arguments.autocorrection = autocorrection ? 1u : 0u;
            arguments.multiline = multiline ? 1u : 0u;
            arguments.secure = secure ? 1u : 0u;
            arguments.alert = alert ? 1u : 0u;
            iPhoneKeyboard_InternalConstructorHelper(ref arguments);
        }

        ~iPhoneKeyboard()
        {
            Destroy();
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline, bool secure, bool alert)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false);
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline)
        {
            return Open(text, keyboardType, autocorrection, multiline, false);
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection)
        {
            return Open(text, keyboardType, autocorrection, false);
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType)
        {
            return Open(text, keyboardType, true);
        }

        public static iPhoneKeyboard Open(string text)
        {
            return Open(text, iPhoneKeyboardType.Default);
        }

        // Gives the engine's record of this object back; a second call does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Destroy();

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool hideInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Setting true reopens the keyboard with this object's arguments, false closes it.
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the user finished editing.
        public extern bool done
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool autorotateToPortrait
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToPortraitUpsideDown
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToLandscapeLeft
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToLandscapeRight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The screen area the keyboard covers; empty while it is hidden.
        public static extern Rect area
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // False before any keyboard was opened.
        public static extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
