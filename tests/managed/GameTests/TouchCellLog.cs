using FenraEngine;

namespace GameTests
{
    // The touch scene's log for the replay tests (Scenes/TouchCells.yaml): the board cell under each touch that
    // begins, and every click of its button, each with the frame.
    public class TouchCellLog : MonoBehaviour
    {
        public Button3D button;

        private void Start()
        {
            if (button != null)
                button.AddClick(sender => Debug.Log("click frame " + Time.frameCount));
        }

        // After every Update, the touch input's among them.
        private void LateUpdate()
        {
            if (TouchInput.Began())
                Debug.Log("touch cell " + TouchInput.HitCellX() + " " + TouchInput.HitCellZ() + " frame " +
                          Time.frameCount);
        }
    }
}
