using FenraEngine;

namespace GameTests
{
    // The sound run's script (Scenes/SoundRun.yaml): asks for the bank's arrowPlaced in frame 30 and again in frame
    // 31, where the sound player's throttle should drop the second request.
    public class SoundRunScript : MonoBehaviour
    {
        public int firstFrame = 30;

        private void Update()
        {
            int frame = Time.frameCount;
            if (frame != firstFrame && frame != firstFrame + 1)
                return;
            SoundPlayer.Play(SoundBank.instance.arrowPlaced);
            Debug.Log("arrowPlaced asked for in frame " + frame);
        }
    }
}
