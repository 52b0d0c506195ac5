using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // A name field of at most eight characters and a password field, each logging the value it changed to.
    public class TextFieldProbe : MonoBehaviour
    {
        public static readonly Rect kNameField = new Rect(20, 20, 200, 30);
        public static readonly Rect kPasswordField = new Rect(20, 70, 200, 30);
        private string m_Name = "";
        private string m_Password = "";

        private void OnGUI()
        {
            string name = GUI.TextField(kNameField, m_Name, 8);
            if (name != m_Name)
                Print("name " + name);
            m_Name = name;
            string password = GUI.PasswordField(kPasswordField, m_Password, '*');
            if (password != m_Password)
                Print("pw " + password);
            m_Password = password;
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine("text fields: " + line);
            Console.Out.Flush();
        }
    }

    // A text edited by key strings alone, drawn by the editing state with its selection: the caret goes to the
    // end and the selection back over the last word.
    public class TextEditorProbe : MonoBehaviour
    {
        public static readonly Rect kEditor = new Rect(20, 200, 240, 30);
        private static readonly string[] s_Keys = {"%down", "#&left"};

        private bool m_Ready;

        private void OnGUI()
        {
            int id = GUIUtility.NextControlID(FocusKind.Keyboard);
            GUITextEditState state = (GUITextEditState)GUIUtility.GetControlState(typeof(GUITextEditState), id);
            if (!m_Ready)
            {
                // Focus first: gaining it selects the whole text of a single-line state.
                m_Ready = true;
                GUIUtility.keyboardControl = id;
                state.content.text = "pick a word";
                state.position = kEditor;
                state.style = GUI.skin.textField;
                state.controlID = id;
                foreach (string key in s_Keys)
                {
                    if (!state.HandleKey(Event.FromKeyString(key)))
                        Print("unbound " + key);
                }
                Print("selected " + state.selectedText + " " + state.caretIndex + " " + state.selectIndex);
                MoveThroughLines();
            }
            if (Event.current.type == EventType.Repaint)
                state.DrawEditor(state.content.text);
        }

        // Vertical and visual-line moves measure with the skin's font: down from the first line, to its visual
        // end, up again and to the visual start.
        private static void MoveThroughLines()
        {
            GUITextEditState area = new GUITextEditState();
            area.content.text = "one\ntwo";
            area.multiline = true;
            area.style = GUI.skin.textArea;
            area.position = new Rect(20, 240, 240, 60);
            area.caretIndex = area.selectIndex = 1;
            string line = "lines";
            foreach (string key in new string[] {"down", "%right", "up", "%left"})
            {
                area.HandleKey(Event.FromKeyString(key));
                line += " " + area.caretIndex + "/" + area.selectIndex;
            }
            Print(line);
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine("text editor: " + line);
            Console.Out.Flush();
        }
    }
}
