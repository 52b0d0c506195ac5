using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // How DrawTexture fits an image into a rectangle.
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    }

    // The record the texture core hands to the engine's GUI texture drawing.
    [StructLayout(LayoutKind.Sequential)]
    public struct InternalDrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }

    // The basic controls: each call draws on the repaint event, reacts to the pointer events of its pass and
    // returns the control's value. The text and image overloads fill the shared scratch contents, so that they
    // allocate nothing; where no style is given, the current skin's style for the kind is taken.
    public partial class GUI
    {
        private static GUISkin s_Skin;
        private static readonly int s_BoxHint = "Box".GetHashCode();
        private static readonly int s_ButtonHint = "Button".GetHashCode();
        private static readonly int s_RepeatButtonHint = "repeatButton".GetHashCode();
        private static readonly int s_ToggleHint = "Toggle".GetHashCode();
        private static readonly int s_ButtonGridHint = "ButtonGrid".GetHashCode();
        // The suffixes of a toolbar's first, middle and last segment styles.
        internal const string kFirstSegment = "left";
        internal const string kMiddleSegment = "mid";
        internal const string kLastSegment = "right";
        // The last record DrawTexture handed down, for the texture core's tests.
        internal static InternalDrawTextureArguments s_LastTextureArguments;

        public static GUISkin skin
        {
            get
            {
                GUIUtility.RequireGUIPass();
                return s_Skin;
            }
            set
            {
                GUIUtility.RequireGUIPass();
                if (object.ReferenceEquals(value, null) || !value.isLive)
                    value = GUIUtility.LoadDefaultSkin();
                s_Skin = value;
                value.SetAsCurrent();
            }
        }

        // [SECTION] Label and texture

        public static void Label(Rect position, string text)
        {
            Label(position, GUIItemContent.Scratch(text), s_Skin.label);
        }

        public static void Label(Rect position, Texture image)
        {
            Label(position, GUIItemContent.Scratch(image), s_Skin.label);
        }

        public static void Label(Rect position, GUIItemContent content)
        {
            Label(position, content, s_Skin.label);
        }

        public static void Label(Rect position, string text, GUIStyle style)
        {
            Label(position, GUIItemContent.Scratch(text), style);
        }

        public static void Label(Rect position, Texture image, GUIStyle style)
        {
            Label(position, GUIItemContent.Scratch(image), style);
        }

        public static void Label(Rect position, GUIItemContent content, GUIStyle style)
        {
            DrawLabelCore(position, content, style);
        }

        internal static void DrawLabelCore(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            Event e = Event.current;
            if (e.type == EventType.Repaint)
                style.Draw(position, content, false, false, false, false);
            if (!string.IsNullOrEmpty(content.tooltip) && position.Contains(e.mousePosition))
            {
                s_MouseTooltip = content.tooltip;
                s_CapturedTooltip = content.tooltip;
                Vector2 corner = GUIUtility.GUIPointToScreen(new Vector2(position.x, position.y));
                s_TooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        public static void DrawTexture(Rect position, Texture image)
        {
            DrawTexture(position, image, ScaleMode.StretchToFill, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend,
                                       float imageAspect)
        {
            GUIUtility.RequireGUIPass();
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            if (Event.current.type != EventType.Repaint)
                return;
            if (imageAspect == 0)
                imageAspect = (float)image.width / image.height;
            if (!TextureRectangles(position, scaleMode, imageAspect, out arguments.screenRect,
                                   out arguments.sourceRect))
                return;
            arguments.texture = image;
            arguments.color = ToBytes(s_Color);
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            s_LastTextureArguments = arguments;
            Internal_DrawTexture(ref arguments);
        }

        // Where an image of that aspect goes in the rectangle, and which part of it shows; false for a scale mode
        // outside the three.
        internal static bool TextureRectangles(Rect position, ScaleMode scaleMode, float imageAspect,
                                               out Rect screenRect, out Rect sourceRect)
        {
            float destinationAspect = position.width / position.height;
            screenRect = position;
            sourceRect = new Rect(0, 0, 1, 1);
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    return true;
                case ScaleMode.ScaleAndCrop:
                    if (imageAspect < destinationAspect)
                    {
                        float f = imageAspect / destinationAspect;
                        sourceRect = new Rect(0, (1 - f) * 0.5f, 1, f);
                    }
                    else
                    {
                        float f = destinationAspect / imageAspect;
                        sourceRect = new Rect(0.5f - f * 0.5f, 0, f, 1);
                    }
                    return true;
                case ScaleMode.ScaleToFit:
                    if (imageAspect < destinationAspect)
                    {
                        float f = imageAspect / destinationAspect;
                        screenRect = new Rect(position.x + position.width * (1 - f) * 0.5f, position.y,
                                              f * position.width, position.height);
                    }
                    else
                    {
                        float f = destinationAspect / imageAspect;
                        screenRect = new Rect(position.x, position.y + position.height * (1 - f) * 0.5f,
                                              position.width, f * position.height);
                    }
                    return true;
                default:
                    return false;
            }
        }

        internal static Color32 ToBytes(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        private static byte ToByte(float value)
        {
            return (byte)(Mathf.Clamp01(value) * 255);
        }

        // [SECTION] Box and buttons

        public static void Box(Rect position, string text)
        {
            Box(position, GUIItemContent.Scratch(text), s_Skin.box);
        }

        public static void Box(Rect position, Texture image)
        {
            Box(position, GUIItemContent.Scratch(image), s_Skin.box);
        }

        public static void Box(Rect position, GUIItemContent content)
        {
            Box(position, content, s_Skin.box);
        }

        public static void Box(Rect position, string text, GUIStyle style)
        {
            Box(position, GUIItemContent.Scratch(text), style);
        }

        public static void Box(Rect position, Texture image, GUIStyle style)
        {
            Box(position, GUIItemContent.Scratch(image), style);
        }

        public static void Box(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_BoxHint, FocusKind.Unfocusable);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        public static bool Button(Rect position, string text)
        {
            return Button(position, GUIItemContent.Scratch(text), s_Skin.button);
        }

        public static bool Button(Rect position, Texture image)
        {
            return Button(position, GUIItemContent.Scratch(image), s_Skin.button);
        }

        public static bool Button(Rect position, GUIItemContent content)
        {
            return Button(position, content, s_Skin.button);
        }

        public static bool Button(Rect position, string text, GUIStyle style)
        {
            return Button(position, GUIItemContent.Scratch(text), style);
        }

        public static bool Button(Rect position, Texture image, GUIStyle style)
        {
            return Button(position, GUIItemContent.Scratch(image), style);
        }

        // Any mouse button presses it; it is clicked when released over it.
        public static bool Button(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_ButtonHint, FocusKind.PointerOnly, position);
            Event e = Event.current;
            switch (e.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        GUIUtility.mouseControl = id;
                        e.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.mouseControl != id)
                        return false;
                    GUIUtility.mouseControl = 0;
                    e.Use();
                    return position.Contains(e.mousePosition);
                case EventType.MouseDrag:
                    if (GUIUtility.mouseControl == id)
                        e.Use();
                    return false;
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return false;
                default:
                    return false;
            }
        }

        public static bool RepeatButton(Rect position, string text)
        {
            return RepeatButtonCore(position, GUIItemContent.Scratch(text), s_Skin.button, FocusKind.PointerOnly);
        }

        public static bool RepeatButton(Rect position, Texture image)
        {
            return RepeatButtonCore(position, GUIItemContent.Scratch(image), s_Skin.button, FocusKind.PointerOnly);
        }

        public static bool RepeatButton(Rect position, GUIItemContent content)
        {
            return RepeatButtonCore(position, content, s_Skin.button, FocusKind.PointerOnly);
        }

        public static bool RepeatButton(Rect position, string text, GUIStyle style)
        {
            return RepeatButtonCore(position, GUIItemContent.Scratch(text), style, FocusKind.PointerOnly);
        }

        public static bool RepeatButton(Rect position, Texture image, GUIStyle style)
        {
            return RepeatButtonCore(position, GUIItemContent.Scratch(image), style, FocusKind.PointerOnly);
        }

        public static bool RepeatButton(Rect position, GUIItemContent content, GUIStyle style)
        {
            return RepeatButtonCore(position, content, style, FocusKind.PointerOnly);
        }

        // True on every repaint while it is held with the pointer over it.
        internal static bool RepeatButtonCore(Rect position, GUIItemContent content, GUIStyle style, FocusKind focus)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_RepeatButtonHint, focus, position);
            Event e = Event.current;
            switch (e.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        GUIUtility.mouseControl = id;
                        e.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.mouseControl != id)
                        return false;
                    GUIUtility.mouseControl = 0;
                    e.Use();
                    return position.Contains(e.mousePosition);
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return GUIUtility.mouseControl == id && position.Contains(e.mousePosition);
                default:
                    return false;
            }
        }

        // [SECTION] Toggle

        public static bool Toggle(Rect position, bool value, string text)
        {
            return Toggle(position, value, GUIItemContent.Scratch(text), s_Skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, Texture image)
        {
            return Toggle(position, value, GUIItemContent.Scratch(image), s_Skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, GUIItemContent content)
        {
            return Toggle(position, value, content, s_Skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, string text, GUIStyle style)
        {
            return Toggle(position, value, GUIItemContent.Scratch(text), style);
        }

        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style)
        {
            return Toggle(position, value, GUIItemContent.Scratch(image), style);
        }

        public static bool Toggle(Rect position, bool value, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_ToggleHint, FocusKind.PointerOnly, position);
            return ToggleCore(position, id, value, content, style);
        }

        internal static bool ToggleCore(Rect position, int id, bool value, GUIItemContent content, GUIStyle style)
        {
            Event e = Event.current;
            switch (e.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        GUIUtility.mouseControl = id;
                        e.Use();
                    }
                    return value;
                case EventType.MouseUp:
                    if (GUIUtility.mouseControl != id)
                        return value;
                    GUIUtility.mouseControl = 0;
                    e.Use();
                    if (!position.Contains(e.mousePosition))
                        return value;
                    s_Changed = true;
                    return !value;
                case EventType.MouseDrag:
                    if (GUIUtility.mouseControl == id)
                        e.Use();
                    return value;
                case EventType.Repaint:
                    style.Draw(position, content, id, value);
                    return value;
                default:
                    return value;
            }
        }

        // [SECTION] Text fields, text areas and password fields

        // The control ID of the field whose state holds the on-screen keyboard, -1 for none.
        private static int s_KeyboardField = -1;
        private static readonly GUIItemContent s_MaskedContent = new GUIItemContent();

        public static string TextField(Rect position, string text)
        {
            return TextEntry(position, text, -1, s_Skin.textField, false);
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            return TextEntry(position, text, maxLength, s_Skin.textField, false);
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            return TextEntry(position, text, -1, style, false);
        }

        // Single-line as every text field form, so that the keyboard and the focus selection agree across them.
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextEntry(position, text, maxLength, style, false);
        }

        public static string TextArea(Rect position, string text)
        {
            return TextEntry(position, text, -1, s_Skin.textArea, true);
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            return TextEntry(position, text, maxLength, s_Skin.textArea, true);
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            return TextEntry(position, text, -1, style, true);
        }

        // Multi-line as every text area form.
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextEntry(position, text, maxLength, style, true);
        }

        public static string TextArea(Rect position, GUIItemContent content, int maxLength, GUIStyle style)
        {
            int id = GUIUtility.NextControlID(FocusKind.Keyboard, position);
            GUIItemContent shown = GUIItemContent.Scratch(content.text, content.image);
            TextFieldCore(position, id, shown, true, maxLength, style, null);
            return shown.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, s_Skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, s_Skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength,
                                           GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            password = password ?? "";
            GUIItemContent shown = GUIItemContent.Scratch(MaskedPasswordText(password, maskChar));
            bool wasChanged = s_Changed;
            s_Changed = false;
            int id = GUIUtility.NextControlID(FocusKind.Keyboard);
            TextFieldCore(position, id, shown, false, maxLength, style, password, maskChar);
            string result = s_Changed ? shown.text : password;
            s_Changed = s_Changed || wasChanged;
            return result;
        }

        // What a password field shows: on the events that draw or hit it, one mask character per character.
        internal static string MaskedPasswordText(string password, char maskChar)
        {
            EventType type = Event.current.type;
            if (type == EventType.Repaint || type == EventType.MouseDown)
                return new string(maskChar, password.Length);
            return password;
        }

        private static string TextEntry(Rect position, string text, int maxLength, GUIStyle style, bool multiline)
        {
            int id = GUIUtility.NextControlID(FocusKind.Keyboard, position);
            GUIItemContent shown = GUIItemContent.Scratch(text);
            TextFieldCore(position, id, shown, multiline, maxLength, style, null);
            return shown.text;
        }

        internal static void TextFieldCore(Rect position, int id, GUIItemContent content, bool multiline,
                                           int maxLength, GUIStyle style, string secureText)
        {
            TextFieldCore(position, id, content, multiline, maxLength, style, secureText, '*');
        }

        // One pass of a text field: a press opens the on-screen keyboard on the field's text, repaints take the
        // keyboard's text until it reports done. A password field (a secure text) draws only its mask.
        internal static void TextFieldCore(Rect position, int id, GUIItemContent content, bool multiline,
                                           int maxLength, GUIStyle style, string secureText, char maskChar)
        {
            content.text = CutToLength(content.text ?? "", maxLength);
            GUIUtility.RequireGUIPass();
            GUITextEditState state = (GUITextEditState)GUIUtility.GetControlState(typeof(GUITextEditState), id);
            state.content.text = content.text;
            state.SaveBackup();
            state.position = position;
            state.style = style;
            state.multiline = multiline;
            state.controlID = id;
            state.isPassword = secureText != null;
            state.ClampPositions();

            Event e = Event.current;
            switch (e.type)
            {
                case EventType.MouseDown:
                    if (!position.Contains(e.mousePosition))
                        return;
                    GUIUtility.mouseControl = id;
                    TakeKeyboardFor(id);
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    state.keyboard = iPhoneKeyboard.Open(secureText ?? content.text, iPhoneKeyboardType.Default,
                                                         true, multiline, secureText != null);
                    e.Use();
                    return;
                case EventType.Repaint:
                    if (state.keyboard != null)
                    {
                        content.text = CutToLength(state.keyboard.text ?? "", maxLength);
                        if (state.keyboard.done)
                        {
                            state.keyboard = null;
                            s_Changed = true;
                        }
                    }
                    GUIItemContent drawn = content;
                    if (secureText != null)
                    {
                        s_MaskedContent.text = new string(maskChar, content.text.Length);
                        drawn = s_MaskedContent;
                    }
                    style.Draw(position, drawn, id, false);
                    return;
                default:
                    return;
            }
        }

        // The keyboard belongs to one field at a time: a press on another field takes it from the last one.
        private static void TakeKeyboardFor(int id)
        {
            if (s_KeyboardField != -1 && s_KeyboardField != id)
            {
                GUITextEditState other =
                    (GUITextEditState)GUIUtility.FindControlState(typeof(GUITextEditState), s_KeyboardField);
                if (other != null)
                    other.keyboard = null;
            }
            s_KeyboardField = id;
        }

        private static string CutToLength(string text, int maxLength)
        {
            if (maxLength >= 0 && text.Length > maxLength)
                return text.Substring(0, maxLength);
            return text;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawTexture(ref InternalDrawTextureArguments arguments);
    }
}
