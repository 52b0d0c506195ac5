using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // A field that a clip of the object's own animation drives; prints it after each frame with the state's time,
    // as "driven: <state time> <speed>".
    public class FieldDrivenProbe : MonoBehaviour
    {
        public float speed;
        public string stateName = "Drive";

        private void LateUpdate()
        {
            AnimationState state = GetComponent<Animation>()[stateName];
            string line = string.Format(CultureInfo.InvariantCulture, "driven: {0:R} {1:R}",
                                        state != null ? state.time : -1f, speed);
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}
