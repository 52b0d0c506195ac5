using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Prints the filters of the scene as it finds them ("low-pass: <cutoff> <q>", "echo: <delay> <decay> <wet>
    // <dry>", "zone: <preset> <min> <max>") and switches the reverb zone off in its frame, saying so.
    public class AudioFilterProbe : MonoBehaviour
    {
        public int switchOffFrame = 30;
        private int m_Frame;

        private void Start()
        {
            AudioLowPassFilter lowPass = (AudioLowPassFilter)FindObjectOfType(typeof(AudioLowPassFilter));
            AudioEchoFilter echo = GetComponent<AudioEchoFilter>();
            AudioReverbZone zone = GetComponent<AudioReverbZone>();
            Print(string.Format(CultureInfo.InvariantCulture, "low-pass: {0:R} {1:R}", lowPass.cutoffFrequency,
                                lowPass.lowpassResonaceQ));
            Print(string.Format(CultureInfo.InvariantCulture, "echo: {0:R} {1:R} {2:R} {3:R}", echo.delay,
                                echo.decayRatio, echo.wetMix, echo.dryMix));
            Print(string.Format(CultureInfo.InvariantCulture, "zone: {0} {1:R} {2:R}", (int)zone.reverbPreset,
                                zone.minDistance, zone.maxDistance));
        }

        private void Update()
        {
            if (++m_Frame != switchOffFrame)
                return;
            GetComponent<AudioReverbZone>().enabled = false;
            Print("zone off at frame " + Time.frameCount);
        }

        private static void Print(string line)
        {
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}
