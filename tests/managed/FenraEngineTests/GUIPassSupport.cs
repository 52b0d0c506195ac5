using System;
using System.Collections.Generic;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // A behaviour with OnGUI, only for its control-ID list: tests open passes on that list themselves.
        public class GUIListOwner : MonoBehaviour
        {
            void OnGUI()
            {
            }
        }
    }

    // The GUI pass's engine-only members, reached as the engine reaches them, and a pass that tests open and close
    // around their own GUI calls.
    internal static class GUIPass
    {
        private const BindingFlags kStatics = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;

        public static object Call(Type type, string method, params object[] args)
        {
            MethodInfo info = null;
            foreach (MethodInfo candidate in type.GetMethods(kStatics))
            {
                if (candidate.Name == method && candidate.GetParameters().Length == args.Length)
                    info = candidate;
            }
            try
            {
                return info.Invoke(null, args);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        public static object Field(Type type, string name)
        {
            return type.GetField(name, kStatics).GetValue(null);
        }

        public static void SetField(Type type, string name, object value)
        {
            type.GetField(name, kStatics).SetValue(null, value);
        }

        public static void Begin(Event e, IDList list, int instanceID)
        {
            // The pass starts with the game skin, or a skin of this class where the data holds none.
            NativeHooks.MakeGUISkinScript();
            Call(typeof(GUIUtility), "BeginGUI", e, 0, instanceID, false, list);
        }

        public static GUISkin NewSkin()
        {
            NativeHooks.MakeGUISkinScript();
            return ScriptableObject.CreateInstance<GUISkin>();
        }

        public static void End(IDList list)
        {
            Call(typeof(GUIUtility), "EndGUI", false, false, list);
        }

        public static bool EndFromException(Exception exception)
        {
            return (bool)Call(typeof(GUIUtility), "EndGUIFromException", exception);
        }

        public static bool Inside
        {
            get { return (bool)typeof(GUIUtility).GetProperty("insidePass", kStatics).GetValue(null, null); }
        }

        public static IDList CurrentList
        {
            get { return (IDList)typeof(GUIUtility).GetProperty("currentIDList", kStatics).GetValue(null, null); }
        }

        public static void SetKeyboardControlQuietly(int id)
        {
            Call(typeof(GUIUtility), "Internal_SetKeyboardControl", id);
        }

        public static Event MakeEvent(EventType type, float x, float y)
        {
            Event e = new Event();
            e.type = type;
            e.mousePosition = new Vector2(x, y);
            return e;
        }

        // The IDs the handler asks for in one pass over the list on an event of the type.
        public static List<int> Run(IDList list, EventType type, Action<List<int>> handler)
        {
            List<int> ids = new List<int>();
            Begin(MakeEvent(type, 0, 0), list, 1);
            try
            {
                handler(ids);
            }
            finally
            {
                End(list);
            }
            return ids;
        }
    }

    // A state object that writes what it hears of keyboard focus into the journal.
    public class FocusProbe : IKeyboardFocusHandler
    {
        public string name = "?";

        public void FocusGained()
        {
            Journal.Add(name, "gained");
        }

        public void FocusLost()
        {
            Journal.Add(name, "lost");
        }
    }
}
