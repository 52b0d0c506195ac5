using System;

namespace FenraEngine
{
    // The controls of GUI without a rectangle: each asks the layout engine for one (recording an entry on the
    // layout event, replaying it on the event after) and runs the plain control there, so input and drawing are
    // the plain control's. Every call ends with a list of layout options, passed on unchanged.
    public static partial class GUIAutoLayout
    {
        // What the sliders and scrollbars are measured with: their styles give them their size around it.
        private const string kHorizontalSliderText = "mmmm";
        private const string kVerticalSliderText = "mmmmm";
        private const string kVerticalScrollbarText = "mmmm";

        // [SECTION] Labels, boxes and buttons

        public static void Label(Texture image, params GUIAutoLayoutOption[] options)
        {
            Label(GUIItemContent.Scratch(image), GUI.skin.label, options);
        }

        public static void Label(string text, params GUIAutoLayoutOption[] options)
        {
            Label(GUIItemContent.Scratch(text), GUI.skin.label, options);
        }

        public static void Label(GUIItemContent content, params GUIAutoLayoutOption[] options)
        {
            Label(content, GUI.skin.label, options);
        }

        public static void Label(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Label(GUIItemContent.Scratch(image), style, options);
        }

        public static void Label(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Label(GUIItemContent.Scratch(text), style, options);
        }

        public static void Label(GUIItemContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            GUI.DrawLabelCore(GUIAutoLayoutEngine.RequestRect(content, style, options), content, style);
        }

        public static void Box(Texture image, params GUIAutoLayoutOption[] options)
        {
            Box(GUIItemContent.Scratch(image), GUI.skin.box, options);
        }

        public static void Box(string text, params GUIAutoLayoutOption[] options)
        {
            Box(GUIItemContent.Scratch(text), GUI.skin.box, options);
        }

        public static void Box(GUIItemContent content, params GUIAutoLayoutOption[] options)
        {
            Box(content, GUI.skin.box, options);
        }

        public static void Box(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Box(GUIItemContent.Scratch(image), style, options);
        }

        public static void Box(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Box(GUIItemContent.Scratch(text), style, options);
        }

        public static void Box(GUIItemContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            GUI.Box(GUIAutoLayoutEngine.RequestRect(content, style, options), content, style);
        }

        public static bool Button(Texture image, params GUIAutoLayoutOption[] options)
        {
            return Button(GUIItemContent.Scratch(image), GUI.skin.button, options);
        }

        public static bool Button(string text, params GUIAutoLayoutOption[] options)
        {
            return Button(GUIItemContent.Scratch(text), GUI.skin.button, options);
        }

        public static bool Button(GUIItemContent content, params GUIAutoLayoutOption[] options)
        {
            return Button(content, GUI.skin.button, options);
        }

        public static bool Button(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return Button(GUIItemContent.Scratch(image), style, options);
        }

        public static bool Button(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return Button(GUIItemContent.Scratch(text), style, options);
        }

        public static bool Button(GUIItemContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return GUI.Button(GUIAutoLayoutEngine.RequestRect(content, style, options), content, style);
        }

        public static bool RepeatButton(Texture image, params GUIAutoLayoutOption[] options)
        {
            return RepeatButton(GUIItemContent.Scratch(image), GUI.skin.button, options);
        }

        public static bool RepeatButton(string text, params GUIAutoLayoutOption[] options)
        {
            return RepeatButton(GUIItemContent.Scratch(text), GUI.skin.button, options);
        }

        public static bool RepeatButton(GUIItemContent content, params GUIAutoLayoutOption[] options)
        {
            return RepeatButton(content, GUI.skin.button, options);
        }

        public static bool RepeatButton(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return RepeatButton(GUIItemContent.Scratch(image), style, options);
        }

        public static bool RepeatButton(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return RepeatButton(GUIItemContent.Scratch(text), style, options);
        }

        public static bool RepeatButton(GUIItemContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return GUI.RepeatButtonCore(GUIAutoLayoutEngine.RequestRect(content, style, options), content, style,
                                        FocusKind.PointerOnly);
        }

        public static bool Toggle(bool value, Texture image, params GUIAutoLayoutOption[] options)
        {
            return Toggle(value, GUIItemContent.Scratch(image), GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, string text, params GUIAutoLayoutOption[] options)
        {
            return Toggle(value, GUIItemContent.Scratch(text), GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, GUIItemContent content, params GUIAutoLayoutOption[] options)
        {
            return Toggle(value, content, GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return Toggle(value, GUIItemContent.Scratch(image), style, options);
        }

        public static bool Toggle(bool value, string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return Toggle(value, GUIItemContent.Scratch(text), style, options);
        }

        public static bool Toggle(bool value, GUIItemContent content, GUIStyle style,
                                  params GUIAutoLayoutOption[] options)
        {
            return GUI.Toggle(GUIAutoLayoutEngine.RequestRect(content, style, options), value, content, style);
        }

        // [SECTION] Text fields

        public static string TextField(string text, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, -1, false, GUI.skin.textField, options);
        }

        public static string TextField(string text, int maxLength, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, maxLength, false, GUI.skin.textField, options);
        }

        public static string TextField(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, -1, false, style, options);
        }

        // Single-line like every other text field form.
        public static string TextField(string text, int maxLength, GUIStyle style,
                                       params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, maxLength, false, style, options);
        }

        public static string TextArea(string text, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, -1, true, GUI.skin.textArea, options);
        }

        public static string TextArea(string text, int maxLength, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, maxLength, true, GUI.skin.textArea, options);
        }

        public static string TextArea(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, -1, true, style, options);
        }

        public static string TextArea(string text, int maxLength, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return TextEntry(text, maxLength, true, style, options);
        }

        // The focused field is measured with the input method's pending composition, so it grows while the user
        // composes; it draws and returns the text without it.
        private static string TextEntry(string text, int maxLength, bool multiline, GUIStyle style,
                                        GUIAutoLayoutOption[] options)
        {
            int id = GUIUtility.NextControlID(FocusKind.Keyboard);
            GUIItemContent content = GUIItemContent.Scratch(text);
            bool focused = GUIUtility.keyboardControl == id;
            if (focused)
                content.text = text + GUIUtility.compositionString;
            Rect position = GUIAutoLayoutEngine.RequestRect(content, style, options);
            if (focused)
                content.text = text;
            GUI.TextFieldCore(position, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        public static string PasswordField(string password, char maskChar, params GUIAutoLayoutOption[] options)
        {
            return PasswordField(password, maskChar, -1, GUI.skin.textField, options);
        }

        public static string PasswordField(string password, char maskChar, int maxLength,
                                           params GUIAutoLayoutOption[] options)
        {
            return PasswordField(password, maskChar, maxLength, GUI.skin.textField, options);
        }

        public static string PasswordField(string password, char maskChar, GUIStyle style,
                                           params GUIAutoLayoutOption[] options)
        {
            return PasswordField(password, maskChar, -1, style, options);
        }

        // Measured in the skin's text field style whatever style draws it.
        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                           params GUIAutoLayoutOption[] options)
        {
            GUIItemContent shown = GUIItemContent.Scratch(GUI.MaskedPasswordText(password, maskChar));
            Rect position = GUIAutoLayoutEngine.RequestRect(shown, GUI.skin.textField, options);
            return GUI.PasswordField(position, password, maskChar, maxLength, style);
        }

        // [SECTION] Toolbars and selection grids

        public static int Toolbar(int selected, string[] texts, params GUIAutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIItemContent.ContentArray(texts), GUI.skin.button, options);
        }

        public static int Toolbar(int selected, Texture[] images, params GUIAutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIItemContent.ContentArray(images), GUI.skin.button, options);
        }

        public static int Toolbar(int selected, GUIItemContent[] contents, params GUIAutoLayoutOption[] options)
        {
            return Toolbar(selected, contents, GUI.skin.button, options);
        }

        public static int Toolbar(int selected, string[] texts, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIItemContent.ContentArray(texts), style, options);
        }

        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIItemContent.ContentArray(images), style, options);
        }

        // As wide as its widest segment times the count, plus the margins around and (collapsed) between them.
        public static int Toolbar(int selected, GUIItemContent[] contents, GUIStyle style,
                                  params GUIAutoLayoutOption[] options)
        {
            GUIStyle first;
            GUIStyle middle;
            GUIStyle last;
            GUI.FindSegmentStyles(ref style, out first, out middle, out last);
            int count = contents.Length;
            float widest = 0;
            float tallest = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector2 size = SegmentStyle(i, count, style, first, middle, last).CalcSize(contents[i]);
                widest = Math.Max(widest, size.x);
                tallest = Math.Max(tallest, size.y);
            }
            int margins = SegmentStyle(0, count, style, first, middle, last).margin.left;
            for (int i = 1; i < count; ++i)
                margins += Math.Max(SegmentStyle(i - 1, count, style, first, middle, last).margin.right,
                                    SegmentStyle(i, count, style, first, middle, last).margin.left);
            if (count > 0)
                margins += SegmentStyle(count - 1, count, style, first, middle, last).margin.right;
            Rect position = GUIAutoLayoutEngine.RequestRect(widest * count + margins, tallest, style, options);
            return GUI.Toolbar(position, selected, contents, style);
        }

        private static GUIStyle SegmentStyle(int index, int count, GUIStyle style, GUIStyle first, GUIStyle middle,
                                             GUIStyle last)
        {
            if (count == 1)
                return style;
            if (index == 0)
                return first;
            return index == count - 1 ? last : middle;
        }

        public static int SelectionGrid(int selected, string[] texts, int columns,
                                        params GUIAutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIItemContent.ContentArray(texts), columns, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int columns,
                                        params GUIAutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIItemContent.ContentArray(images), columns, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, GUIItemContent[] contents, int columns,
                                        params GUIAutoLayoutOption[] options)
        {
            return SelectionGrid(selected, contents, columns, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, string[] texts, int columns, GUIStyle style,
                                        params GUIAutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIItemContent.ContentArray(texts), columns, style, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int columns, GUIStyle style,
                                        params GUIAutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIItemContent.ContentArray(images), columns, style, options);
        }

        public static int SelectionGrid(int selected, GUIItemContent[] contents, int columns, GUIStyle style,
                                        params GUIAutoLayoutOption[] options)
        {
            Rect position = GUIAutoLayoutGridSizer.RequestRect(contents, columns, style, options);
            return GUI.SelectionGrid(position, selected, contents, columns, style);
        }

        // [SECTION] Sliders and scrollbars

        public static float HorizontalSlider(float value, float leftValue, float rightValue,
                                             params GUIAutoLayoutOption[] options)
        {
            return HorizontalSlider(value, leftValue, rightValue, GUI.skin.horizontalSlider,
                                    GUI.skin.horizontalSliderThumb, options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                             GUIStyle thumb, params GUIAutoLayoutOption[] options)
        {
            Rect position =
                GUIAutoLayoutEngine.RequestRect(GUIItemContent.Scratch(kHorizontalSliderText), slider, options);
            return GUI.HorizontalSlider(position, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue,
                                           params GUIAutoLayoutOption[] options)
        {
            return VerticalSlider(value, topValue, bottomValue, GUI.skin.verticalSlider, GUI.skin.verticalSliderThumb,
                                  options);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider,
                                           GUIStyle thumb, params GUIAutoLayoutOption[] options)
        {
            Rect position =
                GUIAutoLayoutEngine.RequestRect(GUIItemContent.Scratch(kVerticalSliderText), slider, options);
            return GUI.VerticalSlider(position, value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                params GUIAutoLayoutOption[] options)
        {
            return HorizontalScrollbar(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, options);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Rect position =
                GUIAutoLayoutEngine.RequestRect(GUIItemContent.Scratch(kHorizontalSliderText), style, options);
            return GUI.HorizontalScrollbar(position, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              params GUIAutoLayoutOption[] options)
        {
            return VerticalScrollbar(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, options);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            Rect position =
                GUIAutoLayoutEngine.RequestRect(GUIItemContent.Scratch(kVerticalScrollbarText), style, options);
            return GUI.VerticalScrollbar(position, value, size, topValue, bottomValue, style);
        }

        // [SECTION] Option builders

        public static GUIAutoLayoutOption Width(float width)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.FixedWidth, width);
        }

        public static GUIAutoLayoutOption MinWidth(float minWidth)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.MinWidth, minWidth);
        }

        public static GUIAutoLayoutOption MaxWidth(float maxWidth)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.MaxWidth, maxWidth);
        }

        public static GUIAutoLayoutOption Height(float height)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.FixedHeight, height);
        }

        public static GUIAutoLayoutOption MinHeight(float minHeight)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.MinHeight, minHeight);
        }

        public static GUIAutoLayoutOption MaxHeight(float maxHeight)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.MaxHeight, maxHeight);
        }

        public static GUIAutoLayoutOption StretchWidth(bool stretch)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.StretchWidth, stretch ? 1 : 0);
        }

        public static GUIAutoLayoutOption StretchHeight(bool stretch)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOptionKind.StretchHeight, stretch ? 1 : 0);
        }
    }
}
