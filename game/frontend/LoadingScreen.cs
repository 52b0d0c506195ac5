using FenraEngine;

// The loading scene's script: in its first Update it starts the asynchronous load of the scene that was asked for,
// and it spins its icon meanwhile. LoadVia is how every change of scene through the loading scene begins.
public class LoadingScreen : MonoBehaviour
{
    public const string LoadingScene = GameConstants.LoadingScene;
    private const float kBaseTurn = 3.0f;

    private static string targetScene = "";

    private bool started;

    /// Remembers the scene and loads the loading scene, which then loads it.
    public static void LoadVia(string scene)
    {
        targetScene = scene;
        Application.LoadLevel(LoadingScene);
    }

    /// The scene to load; the main menu when none was asked for.
    public static string TargetScene()
    {
        if (string.IsNullOrEmpty(targetScene))
            targetScene = SceneNames.MainMenuScene;
        return targetScene;
    }

    internal static void SetTargetForTests(string scene)
    {
        targetScene = scene;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Update()
    {
        if (!started)
        {
            string scene = TargetScene();
            if (scene.Length > 0)
                Application.LoadLevelAsync(scene);
            started = true;
        }
        transform.Rotate(new Vector3(0.0f, 0.0f, -(kBaseTurn + Time.deltaTime)));
    }
}
