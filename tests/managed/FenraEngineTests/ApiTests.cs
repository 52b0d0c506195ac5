using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using FenraEngine;

namespace FenraEngineTests
{
    [ComponentDependency(typeof(Camera))]
    public class NeedsOne : MonoBehaviour
    {
    }

    [ComponentDependency(typeof(Camera))]
    [ComponentDependency(typeof(Collider), typeof(BoxCollider))]
    public class NeedsTwo : MonoBehaviour
    {
    }

    public class ScriptBase : MonoBehaviour
    {
    }

    [ComponentDependency(typeof(Camera))]
    public class NeedsOneOverBase : ScriptBase
    {
    }

    [EditorScript]
    public class EditorBase : MonoBehaviour
    {
    }

    public class EditorDerived : EditorBase
    {
    }

    public class InvokeTarget
    {
        public string lastCall = "";

        private void Hidden(int value)
        {
            lastCall = "Hidden " + value;
        }

        public void Plain()
        {
            lastCall = "Plain";
        }

        private static string Twice(string text)
        {
            return text + text;
        }
    }

    public static class ApiTests
    {
        private static readonly Assembly s_Engine = typeof(FenraEngine.Object).Assembly;

        private static object CallInternal(string typeName, string method, params object[] args)
        {
            MethodInfo info = s_Engine.GetType(typeName).GetMethod(method, BindingFlags.Public | BindingFlags.NonPublic |
                                                                               BindingFlags.Static);
            try
            {
                return info.Invoke(null, args);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        [Test]
        public static void RequiredComponents()
        {
            Type[] one = (Type[])CallInternal("FenraEngine.AttributeHelperEngine", "GetRequiredComponents", typeof(NeedsOne));
            Assert.AreEqual(3, one.Length, "one attribute on a direct script: all three fields");
            Assert.AreEqual(typeof(Camera), one[0], "the named type first");
            Assert.AreEqual(null, one[1], "then nulls");
            Assert.AreEqual(null, one[2], "then nulls");

            Type[] two = (Type[])CallInternal("FenraEngine.AttributeHelperEngine", "GetRequiredComponents", typeof(NeedsTwo));
            Assert.AreEqual(3, two.Length, "two attributes: only the non-null types");
            Assert.IsTrue(Array.IndexOf(two, typeof(Camera)) >= 0 && Array.IndexOf(two, typeof(BoxCollider)) >= 0 &&
                          Array.IndexOf(two, null) < 0, "the three named types");

            Type[] derived = (Type[])CallInternal("FenraEngine.AttributeHelperEngine", "GetRequiredComponents", typeof(NeedsOneOverBase));
            Assert.AreEqual(1, derived.Length, "a base script in between: only the non-null types");
            Assert.AreEqual(typeof(Camera), derived[0], "the named type");

            Assert.AreEqual(null, CallInternal("FenraEngine.AttributeHelperEngine", "GetRequiredComponents", typeof(InvokeTarget)),
                            "no attribute gives null");
        }

        [Test]
        public static void EditorScripts()
        {
            Assert.AreEqual(true, CallInternal("FenraEngine.AttributeHelperEngine", "CheckIsEditorScript", typeof(EditorDerived)),
                            "the attribute on a base counts");
            Assert.AreEqual(false, CallInternal("FenraEngine.AttributeHelperEngine", "CheckIsEditorScript", typeof(NeedsOne)),
                            "no attribute");
        }

        [Test]
        public static void InvokeMemberAndStatic()
        {
            InvokeTarget target = new InvokeTarget();
            CallInternal("FenraEngine.SetupCoroutine", "InvokeMember", target, "Plain", null);
            Assert.AreEqual("Plain", target.lastCall, "null data invokes a method without parameters");
            CallInternal("FenraEngine.SetupCoroutine", "InvokeMember", target, "Hidden", 7);
            Assert.AreEqual("Hidden 7", target.lastCall, "data invokes a non-public one-parameter method");
            Assert.AreEqual("abab", CallInternal("FenraEngine.SetupCoroutine", "InvokeStatic", typeof(InvokeTarget), "Twice", "ab"),
                            "static methods by class");
            Assert.Throws<MissingMethodException>(() => CallInternal("FenraEngine.SetupCoroutine", "InvokeMember", target, "Nope", null),
                                                  "a missing method throws the base library's exception");
        }

        private sealed class Handle : NativeRefObject
        {
            public Handle(long pointer)
            {
                typeof(NativeRefObject).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance)
                    .SetValue(this, new IntPtr(pointer));
            }
        }

        [Test]
        public static void NativeRefObjectEquality()
        {
            Handle empty = new Handle(0);
            Handle a = new Handle(0x1000);
            Handle b = new Handle(0x1000);
            Assert.IsTrue(empty == null, "a zero native pointer equals null");
            Assert.IsFalse(empty, "and converts to false");
            Assert.IsTrue(a == b && a.Equals(b), "two handles of one record are equal");
            Assert.IsTrue(a != null && a, "a handle with a record is set");
            Assert.IsFalse(a.Equals("text"), "something that is no handle counts as null");
            Assert.AreEqual(new IntPtr(0x1000).GetHashCode(), a.GetHashCode(), "the hash is the pointer's");
        }

        [Test]
        public static void LayerMaskConversions()
        {
            LayerMask mask = 1 << 5;
            Assert.AreEqual(32, mask.value, "int to mask");
            mask.value = -5;
            int back = mask;
            Assert.AreEqual(-5, back, "mask to int");
        }

        [Test]
        public static void EngineExceptions()
        {
            Exception[] all = { new FenraException(), new AbsentComponentException(), new UnassignedFieldException(),
                                new DestroyedObjectException() };
            foreach (Exception e in all)
            {
                Assert.AreEqual(unchecked((int)0x80004003), e.HResult, e.GetType().Name + " HResult");
                Assert.AreEqual(all[0].Message, e.Message, e.GetType().Name + " shares the default message");
                Assert.IsTrue(e is SystemException, e.GetType().Name + " is a system exception");
            }
            FenraException inner = new FenraException("with inner", new InvalidOperationException());
            Assert.AreEqual("with inner", inner.Message, "the message constructor");
            Assert.IsTrue(inner.InnerException is InvalidOperationException, "the inner exception");
        }

        [Test]
        public static void TextAttribute()
        {
            Assert.AreEqual("as given", new ScriptNoteAttribute("as given").ToString(), "text stored unchanged");
            Assert.AreEqual("Obsolete", new ScriptNoteAttribute(ScriptNoteKind.Obsolete).ToString(), "an enum value's text");
            Assert.AreEqual(4, new ScriptOrderAttribute(4).order, "one-value attribute");
            Assert.AreEqual("ui", new ScriptGroupAttribute("ui").group, "one-value attribute");
        }

        private static T RoundTrip<T>(T value)
        {
            BinaryFormatter formatter = new BinaryFormatter();
            formatter.SurrogateSelector = new GenericCollectionSurrogateSelector();
            using (MemoryStream stream = new MemoryStream())
            {
                formatter.Serialize(stream, value);
                stream.Position = 0;
                return (T)formatter.Deserialize(stream);
            }
        }

        [Test]
        public static void GenericCollectionsSurviveTheFormatter()
        {
            List<int> list = RoundTrip(new List<int> { 3, 1, 2 });
            Assert.AreEqual("3,1,2", string.Join(",", list), "a list keeps its elements in order");
            Assert.AreEqual(0, RoundTrip(new List<string>()).Count, "an empty list");

            Dictionary<string, int> dictionary = RoundTrip(new Dictionary<string, int> { { "a", 1 }, { "b", 2 } });
            Assert.AreEqual(2, dictionary.Count, "a dictionary keeps its pairs");
            Assert.AreEqual(2, dictionary["b"], "values by key");
            Assert.AreEqual(0, RoundTrip(new Dictionary<string, int>()).Count, "an empty dictionary");

            ISurrogateSelector next;
            Assert.AreEqual(null, new GenericCollectionSurrogateSelector().GetSurrogate(typeof(string), new StreamingContext(), out next),
                            "other types get no surrogate");
        }

        [Test]
        public static void KeyboardControlRoundTrips()
        {
            CallInternal("FenraEngine.GUIUtility", "Internal_SetKeyboardControl", 42);
            Assert.AreEqual(42, CallInternal("FenraEngine.GUIUtility", "Internal_GetKeyboardControl"), "set then get");
            CallInternal("FenraEngine.GUIUtility", "Internal_SetKeyboardControl", 0);
        }

        [Test]
        public static void ScriptHandleStartsUnlinked()
        {
            NeedsOne script = new NeedsOne();
            Assert.AreEqual(0, script.GetInstanceID(), "a script constructed by code has no engine object yet");
        }
    }
}
