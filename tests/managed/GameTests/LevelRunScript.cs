using FenraEngine;

namespace GameTests
{
    // The script of the level-end run's scene: in its 30th frame it counts three of three walkers saved and reports
    // the level won, as the board's goal does when the last walker arrives.
    public class LevelRunScript : MonoBehaviour
    {
        public int winFrame = 30;

        private int frames;

        private void Update()
        {
            frames++;
            if (frames != winFrame || winFrame <= 0)
                return;
            LevelDirector director = LevelDirector.Instance;
            director.walkerTotal = 3;
            director.walkersSaved = 3;
            LevelMenu.instance.Win();
            Debug.Log("level won in frame " + frames);
        }
    }
}
