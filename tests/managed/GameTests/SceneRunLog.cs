using FenraEngine;

namespace GameTests
{
    // The scene-change run's log (Scenes/SceneRun.yaml): the board cell under each touch that begins, each touch
    // that moves or ends, every click of its button, and the name of each scene as it arrives, each with the frame. It outlives its scene, so it
    // also names the loading scene and the target. A click asks for the target through the loading scene; in the
    // target it asks for a scene the build does not hold, so that the screen fades to black and stays so.
    public class SceneRunLog : MonoBehaviour
    {
        public Button3D button;
        public string target = "";
        public string missingScene = "";

        private string lastScene = "";

        private void Awake()
        {
            DontDestroyOnLoad(gameObject);
        }

        private void Start()
        {
            if (button != null)
                button.AddClick(OnClick);
            LogScene();
        }

        private void OnClick(MonoBehaviour sender)
        {
            Debug.Log("click frame " + Time.frameCount);
            SceneFader.LoadScene(target, false, true);
        }

        // After every Update, the touch input's and the loading scene's among them.
        private void LateUpdate()
        {
            if (TouchInput.Began())
                Debug.Log("touch cell " + TouchInput.HitCellX() + " " + TouchInput.HitCellZ() + " frame " +
                          Time.frameCount);
            if (TouchInput.Moved())
                Debug.Log("touch moved frame " + Time.frameCount);
            if (TouchInput.Ended())
                Debug.Log("touch ended frame " + Time.frameCount);
            if (LogScene() && Application.loadedLevelName == target && missingScene.Length > 0)
                SceneFader.LoadScene(missingScene, false, false);
        }

        /// Logs the scene when it is not the one logged last; whether it was new.
        private bool LogScene()
        {
            string scene = Application.loadedLevelName;
            if (scene == lastScene)
                return false;
            lastScene = scene;
            Debug.Log("scene " + scene + " frame " + Time.frameCount);
            return true;
        }
    }
}
