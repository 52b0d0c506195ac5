using System.IO;
using FenraEngine;

// Carried by every scene: fits the screen when the scene wakes, saves a numbered screenshot into the Documents
// folder on F11, and turns the first request to quit into the exit screen.
public class AppKeys : MonoBehaviour
{
    /// The number the next screenshot tries first; numbers whose file already exists are skipped.
    public static int screenshotCount;
    /// Set once the exit screen has been shown (or its link taken): the next quit goes ahead.
    public static bool quitConfirmed;

    private void Awake()
    {
        ScreenSettings.Apply();
        useGUILayout = false;
    }

    private void Update()
    {
        ScreenSettings.Poll();
        if (Input.GetKeyDown(KeyCode.F11))
            CaptureScreenshot();
    }

    private void OnApplicationQuit()
    {
        if (quitConfirmed)
            return;
        ExitScreen.Show();
        quitConfirmed = true;
        Application.CancelQuit();
    }

    public static string ScreenshotName(int number)
    {
        return GameConstants.ScreenshotPrefix + number.ToString(System.Globalization.CultureInfo.InvariantCulture) +
               GameConstants.ScreenshotSuffix;
    }

    /// Writes the next screenshot. The counter starts at 0 in every run, so it moves past the numbers an earlier
    /// run left in the folder rather than writing over their files.
    public static void CaptureScreenshot()
    {
        int number = NextFreeScreenshot(Application.persistentDataPath, screenshotCount);
        Application.CaptureScreenshot(ScreenshotName(number));
        screenshotCount = number + 1;
    }

    /// The first number from `first` on whose screenshot the folder does not hold.
    internal static int NextFreeScreenshot(string folder, int first)
    {
        int number = first;
        if (string.IsNullOrEmpty(folder))
            return number;
        while (File.Exists(Path.Combine(folder, ScreenshotName(number))))
            number++;
        return number;
    }
}
