using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // Logs each mouse message its game object gets as "mouse: <name> <message> <frame>".
    public class MouseMessageProbe : MonoBehaviour
    {
        private void OnMouseEnter() { Tell("Enter"); }
        private void OnMouseOver() { Tell("Over"); }
        private void OnMouseExit() { Tell("Exit"); }
        private void OnMouseDown() { Tell("Down"); }
        private void OnMouseDrag() { Tell("Drag"); }
        private void OnMouseUp() { Tell("Up"); }
        private void OnMouseUpAsButton() { Tell("UpAsButton"); }

        private void Tell(string message)
        {
            Console.Out.WriteLine("mouse: " + name + " " + message + " " + Time.frameCount);
            Console.Out.Flush();
        }
    }
}
