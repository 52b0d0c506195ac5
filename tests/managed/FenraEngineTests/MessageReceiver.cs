using System.Globalization;
using System.Text;
using FenraEngine;

// The receiver of queued script messages in Runtime/Scripting/ScriptMessageArgumentToManagedTests.cpp: it writes
// down what arrived, so the native test can compare the whole value at once.
namespace FenraEngineTests.Scripts
{
    public class MessageReceiver : MonoBehaviour
    {
        public static string s_Received = "";

        void Receive(object value)
        {
            if (s_Received.Length > 0)
                s_Received += "; ";
            s_Received += Describe(value);
        }

        void ReceiveNothing()
        {
            s_Received += "nothing";
        }

        static string Describe(object value)
        {
            if (value == null)
                return "null";
            object[] array = value as object[];
            if (array != null)
            {
                StringBuilder builder = new StringBuilder("[");
                for (int i = 0; i < array.Length; ++i)
                {
                    if (i > 0)
                        builder.Append(", ");
                    builder.Append(Describe(array[i]));
                }
                return builder.Append("]").ToString();
            }
            if (value is int)
                return "int " + ((int)value).ToString(CultureInfo.InvariantCulture);
            if (value is float)
                return "float " + ((float)value).ToString(CultureInfo.InvariantCulture);
            string text = value as string;
            if (text != null)
                return "\"" + text + "\"";
            return value.GetType().FullName;
        }
    }
}
