using System;

namespace FenraEngine
{
    // A script needs these component types on its game object.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class ComponentDependencyAttribute : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public ComponentDependencyAttribute(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }

        public ComponentDependencyAttribute(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }

        public ComponentDependencyAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Only its presence counts.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class EditorScriptAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Field)]
    public sealed class HideInInspector : Attribute
    {
    }

    // Every non-public field of the class is serialized.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // This non-public field is serialized.
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SerializeField : Attribute
    {
    }

    // Tools may read these; the engine does not.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ScriptOrderAttribute : Attribute
    {
        private int m_Order;

        public ScriptOrderAttribute(int order)
        {
            m_Order = order;
        }

        public int order
        {
            get { return m_Order; }
        }
    }

    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ScriptGroupAttribute : Attribute
    {
        private string m_Group;

        public ScriptGroupAttribute(string group)
        {
            m_Group = group;
        }

        public string group
        {
            get { return m_Group; }
        }
    }

    public enum ScriptNoteKind
    {
        General = 0,
        Obsolete = 1,
        Experimental = 2,
    }

    [AttributeUsage(AttributeTargets.All, AllowMultiple = true)]
    public sealed class ScriptNoteAttribute : Attribute
    {
        private string m_Text;

        public ScriptNoteAttribute(string text)
        {
            m_Text = text;
        }

        public ScriptNoteAttribute(ScriptNoteKind kind)
        {
            object boxed = kind;
            m_Text = boxed.ToString();
        }

        public override string ToString()
        {
            return m_Text;
        }
    }

    // The engine asks these questions of a script class by name.
    internal static class AttributeHelperEngine
    {
        public static Type[] GetRequiredComponents(Type klass)
        {
            System.Collections.Generic.List<Type> list = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(ComponentDependencyAttribute), false);
                foreach (ComponentDependencyAttribute attribute in attributes)
                {
                    if (list == null && attributes.Length == 1 && klass.BaseType == typeof(MonoBehaviour))
                        return new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (list == null)
                        list = new System.Collections.Generic.List<Type>();
                    if (attribute.m_Type0 != null)
                        list.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        list.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        list.Add(attribute.m_Type2);
                }
                klass = klass.BaseType;
            }
            return list == null ? null : list.ToArray();
        }

        public static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                if (klass.GetCustomAttributes(typeof(EditorScriptAttribute), false).Length != 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }
}
