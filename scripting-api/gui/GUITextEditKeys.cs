using System.Collections.Generic;

namespace FenraEngine
{
    // The key strings of the text editing bindings ("#" Shift, "^" Control, "&" Alt, "%" Command). A string used
    // by both platform sets is one constant, so both sets bind the same event.
    internal static class GUITextEditKeys
    {
        internal const string ShiftLeft = "#left";
        internal const string ShiftRight = "#right";
        internal const string ShiftUp = "#up";
        internal const string ShiftDown = "#down";
        internal const string ShiftBackspace = "#backspace";

        internal const string CommandLeft = "%left";
        internal const string CommandRight = "%right";
        internal const string AltLeft = "&left";
        internal const string AltRight = "&right";
        internal const string AltUp = "&up";
        internal const string AltDown = "&down";
        internal const string ControlLeft = "^left";
        internal const string ControlRight = "^right";
        internal const string CommandUp = "%up";
        internal const string CommandDown = "%down";
        internal const string ShiftHome = "#home";
        internal const string ShiftAltEnd = "#&^end";
        internal const string ShiftCommandLeft = "#%left";
        internal const string ShiftCommandRight = "#%right";
        internal const string ShiftAltUp = "#&up";
        internal const string ShiftAltDown = "#&down";
        internal const string ShiftAltLeft = "#&left";
        internal const string ShiftAltRight = "#&right";
        internal const string ShiftCommandUp = "#%up";
        internal const string ShiftCommandDown = "#%down";
        internal const string ShiftControlLeft = "#^left";
        internal const string ShiftControlRight = "#^right";
        internal const string ShiftControlUp = "#^up";
        internal const string ShiftControlDown = "#^down";
        internal const string CommandA = "%a";
        internal const string CommandX = "%x";
        internal const string CommandC = "%c";
        internal const string CommandV = "%v";
        internal const string ControlD = "^d";
        internal const string ControlH = "^h";
        internal const string ControlB = "^b";
        internal const string ControlF = "^f";
        internal const string ControlA = "^a";
        internal const string ControlE = "^e";
        internal const string AltDelete = "&delete";
        internal const string AltBackspace = "&backspace";

        internal const string ControlUp = "^up";
        internal const string ControlDown = "^down";
        internal const string ControlDelete = "^delete";
        internal const string ControlBackspace = "^backspace";
        internal const string ControlX = "^x";
        internal const string ControlC = "^c";
        internal const string ControlV = "^v";
        internal const string ShiftDelete = "#delete";
        internal const string ControlInsert = "^insert";
        internal const string ShiftInsert = "#insert";

        private static void Add(List<KeyValuePair<string, GUITextEditAction>> rows, string key,
                                GUITextEditAction action)
        {
            rows.Add(new KeyValuePair<string, GUITextEditAction>(key, action));
        }

        // The bindings in the order they enter the table: the common rows, then the platform's set.
        internal static List<KeyValuePair<string, GUITextEditAction>> Rows(int platform)
        {
            var rows = new List<KeyValuePair<string, GUITextEditAction>>();
            Add(rows, "left", GUITextEditAction.CaretLeft);
            Add(rows, "right", GUITextEditAction.CaretRight);
            Add(rows, "up", GUITextEditAction.CaretUp);
            Add(rows, "down", GUITextEditAction.CaretDown);
            Add(rows, ShiftLeft, GUITextEditAction.ExtendLeft);
            Add(rows, ShiftRight, GUITextEditAction.ExtendRight);
            Add(rows, ShiftUp, GUITextEditAction.ExtendUp);
            Add(rows, ShiftDown, GUITextEditAction.ExtendDown);
            Add(rows, "delete", GUITextEditAction.DeleteForward);
            Add(rows, "backspace", GUITextEditAction.DeleteBackward);
            Add(rows, ShiftBackspace, GUITextEditAction.DeleteBackward);
            if (platform == 2 || platform == 5 || platform == 7)
                AddDesktopRows(rows);
            else
                AddDeviceRows(rows);
            return rows;
        }

        private static void AddDeviceRows(List<KeyValuePair<string, GUITextEditAction>> rows)
        {
            Add(rows, CommandLeft, GUITextEditAction.CaretToVisualLineStart);
            Add(rows, CommandRight, GUITextEditAction.CaretToVisualLineEnd);
            Add(rows, AltLeft, GUITextEditAction.CaretToPrevSeparator);
            Add(rows, AltRight, GUITextEditAction.CaretToNextSeparator);
            Add(rows, AltUp, GUITextEditAction.CaretToPrevParagraph);
            Add(rows, AltDown, GUITextEditAction.CaretToNextParagraph);
            Add(rows, ControlLeft, GUITextEditAction.CaretToVisualLineStart);
            Add(rows, ControlRight, GUITextEditAction.CaretToVisualLineEnd);
            Add(rows, CommandUp, GUITextEditAction.CaretToTextStart);
            Add(rows, CommandDown, GUITextEditAction.CaretToTextEnd);
            Add(rows, ShiftHome, GUITextEditAction.ExtendToTextStart);
            Add(rows, ShiftAltEnd, GUITextEditAction.ExtendToTextEnd);
            Add(rows, ShiftCommandLeft, GUITextEditAction.GrowToVisualLineStart);
            Add(rows, ShiftCommandRight, GUITextEditAction.GrowToVisualLineEnd);
            Add(rows, ShiftAltUp, GUITextEditAction.ExtendToPrevParagraph);
            Add(rows, ShiftAltDown, GUITextEditAction.ExtendToNextParagraph);
            Add(rows, ShiftAltLeft, GUITextEditAction.ExtendToPrevSeparator);
            Add(rows, ShiftAltRight, GUITextEditAction.ExtendToNextSeparator);

            Add(rows, ShiftCommandUp, GUITextEditAction.ExtendToPrevParagraph);
            Add(rows, ShiftCommandDown, GUITextEditAction.ExtendToNextParagraph);
            Add(rows, ShiftControlLeft, GUITextEditAction.GrowToVisualLineStart);
            Add(rows, ShiftControlRight, GUITextEditAction.GrowToVisualLineEnd);
            Add(rows, ShiftControlUp, GUITextEditAction.ExtendToTextStart);
            Add(rows, ShiftControlDown, GUITextEditAction.ExtendToTextEnd);
            Add(rows, CommandA, GUITextEditAction.SelectEverything);
            Add(rows, CommandX, GUITextEditAction.CutSelection);
            Add(rows, CommandC, GUITextEditAction.CopySelection);
            Add(rows, CommandV, GUITextEditAction.PasteText);
            Add(rows, ControlD, GUITextEditAction.DeleteForward);
            Add(rows, ControlH, GUITextEditAction.DeleteBackward);
            Add(rows, ControlB, GUITextEditAction.CaretLeft);
            Add(rows, ControlF, GUITextEditAction.CaretRight);
            Add(rows, ControlA, GUITextEditAction.CaretToLineStart);
            Add(rows, ControlE, GUITextEditAction.CaretToLineEnd);
            Add(rows, AltDelete, GUITextEditAction.DeleteWordForward);
            Add(rows, AltBackspace, GUITextEditAction.DeleteWordBackward);
        }

        private static void AddDesktopRows(List<KeyValuePair<string, GUITextEditAction>> rows)
        {
            Add(rows, "home", GUITextEditAction.CaretToVisualLineStart);
            Add(rows, "end", GUITextEditAction.CaretToVisualLineEnd);
            Add(rows, ControlLeft, GUITextEditAction.CaretToPrevSeparator);
            Add(rows, ControlRight, GUITextEditAction.CaretToNextSeparator);
            Add(rows, CommandUp, GUITextEditAction.CaretToPrevParagraph);
            Add(rows, CommandDown, GUITextEditAction.CaretToNextParagraph);
            Add(rows, CommandLeft, GUITextEditAction.CaretToWordStart);
            Add(rows, CommandRight, GUITextEditAction.CaretToWordEnd);
            Add(rows, ControlUp, GUITextEditAction.CaretToPrevParagraph);
            Add(rows, ControlDown, GUITextEditAction.CaretToNextParagraph);
            Add(rows, ShiftCommandLeft, GUITextEditAction.ExtendToWordStart);
            Add(rows, ShiftCommandRight, GUITextEditAction.ExtendToWordEnd);
            Add(rows, ShiftAltUp, GUITextEditAction.ExtendToPrevParagraph);
            Add(rows, ShiftAltDown, GUITextEditAction.ExtendToNextParagraph);
            Add(rows, ShiftHome, GUITextEditAction.ExtendToVisualLineStart);

            Add(rows, ShiftAltEnd, GUITextEditAction.ExtendToVisualLineEnd);
            Add(rows, ControlDelete, GUITextEditAction.DeleteWordForward);
            Add(rows, ControlBackspace, GUITextEditAction.DeleteWordBackward);
            Add(rows, ControlA, GUITextEditAction.SelectEverything);
            Add(rows, ControlX, GUITextEditAction.CutSelection);
            Add(rows, ControlC, GUITextEditAction.CopySelection);
            Add(rows, ControlV, GUITextEditAction.PasteText);
            Add(rows, ShiftDelete, GUITextEditAction.CutSelection);
            Add(rows, ControlInsert, GUITextEditAction.CopySelection);
            Add(rows, ShiftInsert, GUITextEditAction.PasteText);
        }
    }
}
