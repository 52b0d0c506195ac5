using System.Collections.Generic;
using System.IO;
using FenraEngine;

// The first scene: a slide show of the pictures "pic_1.png" to "pic_10.png" found in the data folder's "Slide"
// folder, each shown for three seconds after it has faded in (or until a touch), then the main menu through the
// loading scene. Without pictures the main menu follows at once.
public class SplashScreen : MonoBehaviour
{
    private const int kMaxPictures = 10;

    public string pictureFolder = "";
    /// The last name tried.
    public string pictureName = "";
    [System.NonSerialized]
    public List<WWW> pictures = new List<WWW>();
    public int pictureIndex;
    public bool advancing;
    public bool finished;
    public bool skipAll;
    public float pictureTimer;
    public float secondsPerPicture = 3.0f;

    /// A request still under way when its picture was due: applied once it is done.
    private bool applyPending;

    /// Not null: the folder the next splash screen reads instead of the data folder's (the tests' pictures).
    internal static string folderForTests;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        pictureFolder = folderForTests ?? Application.dataPath + GameConstants.SlideFolderSuffix;
        for (int n = 1; n <= kMaxPictures; n++)
        {
            pictureName = GameConstants.SlidePrefix + n.ToString(System.Globalization.CultureInfo.InvariantCulture) +
                          GameConstants.SlideSuffix;
            if (File.Exists(Path.Combine(pictureFolder, pictureName)))
                pictures.Add(new WWW(GameConstants.FileScheme + pictureFolder + "/" + pictureName));
        }
        ApplyTexture();
        if (pictures.Count == 0)
            skipAll = true;
    }

    private void Update()
    {
        if (skipAll)
        {
            SceneFader.LoadScene(SceneNames.MainMenuScene, false, true);
            skipAll = false;
            finished = true;
        }
        if (finished)
            return;
        if (applyPending)
            ApplyTexture();
        Step();
    }

    private void Step()
    {
        if (!SceneFader.IsFading())
        {
            if (Input.anyKeyDown)
                Advance();
            pictureTimer += Time.deltaTime;
            if (pictureTimer >= secondsPerPicture)
            {
                pictureTimer = 0.0f;
                Advance();
            }
        }
        // The fade to black has finished: the next picture, or the main menu after the last.
        if (!advancing || SceneFader.IsFading())
            return;
        pictureIndex++;
        if (pictureIndex > pictures.Count - 1)
        {
            SceneFader.LoadScene(SceneNames.MainMenuScene, false, true);
            finished = true;
            return;
        }
        ApplyTexture();
        advancing = false;
        SceneFader.StartFade(false);
    }

    private void Advance()
    {
        SceneFader.StartFade(true);
        advancing = true;
        pictureTimer = 0.0f;
    }

    /// The current picture onto the quad's material, once its file has been read. A file that is no picture
    /// leaves the quad's texture as it was.
    private void ApplyTexture()
    {
        applyPending = false;
        if (pictureIndex < 0 || pictureIndex >= pictures.Count || pictures[pictureIndex] == null)
            return;
        WWW request = pictures[pictureIndex];
        if (!request.isDone)
        {
            applyPending = true;
            return;
        }
        Renderer quad = renderer;
        if (quad == null)
            return;
        Texture2D picture = new Texture2D(2, 2);
        if (!string.IsNullOrEmpty(request.error) || !picture.LoadImage(request.bytes))
        {
            Debug.LogWarning("Splash picture '" + request.url + "' is not a picture; the screen keeps its picture");
            Destroy(picture);
            return;
        }
        // A picture fills the quad once: its edges are not to wrap round to the opposite side.
        picture.wrapMode = TextureWrapMode.Clamp;
        quad.material.mainTexture = picture;
    }
}
