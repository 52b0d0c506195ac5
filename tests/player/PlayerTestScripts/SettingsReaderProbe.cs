using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Prints the settings asset its field names, as "settings: <count> <scale> <title> <steps> <icon> <width>",
    // then makes a settings object of its own at run time ("created: <count> <name>") and destroys it, which the
    // next frame sees ("destroyed: True").
    public class SettingsReaderProbe : MonoBehaviour
    {
        public SettingsAsset settings;
        private SettingsAsset m_Created;
        private int m_Frame;

        private void Start()
        {
            if (settings == null)
            {
                Print("settings: missing");
                return;
            }
            string icon = settings.icon != null ? settings.icon.name : "none";
            int width = settings.icon != null ? settings.icon.width : 0;
            Print(string.Format(CultureInfo.InvariantCulture, "settings: {0} {1:R} {2} {3} {4} {5}", settings.count,
                                settings.scale, settings.title, string.Join(",", settings.steps.ConvertAll(s => s.ToString()).ToArray()),
                                icon, width));
            m_Created = ScriptableObject.CreateInstance<SettingsAsset>();
            m_Created.count = settings.count + 1;
            m_Created.name = "made";
            Print("created: " + m_Created.count + " " + m_Created.name);
            Destroy(m_Created);
        }

        private void Update()
        {
            if (++m_Frame == 2)
                Print("destroyed: " + (m_Created == null));
        }

        private static void Print(string line)
        {
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}
