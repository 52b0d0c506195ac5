using System.Globalization;
using FenraEngine;

// The frame-rate readout: the number of frames in each window of at least one second of game time (not divided
// by the window's length), drawn as a label of its caption and rate at the top of the screen.
public class FpsDisplay : MonoBehaviour
{
    private float frameCount;
    private float countTime;
    private float shownRate;

    public float ShownRate()
    {
        return shownRate;
    }

    public string LabelText()
    {
        return GameConstants.FrameRateCaption + shownRate.ToString(CultureInfo.InvariantCulture);
    }

    private void Awake()
    {
        // One plain label: no layout event is needed before the repaint.
        useGUILayout = false;
    }

    private void OnGUI()
    {
        GUI.Label(GameConstants.FrameRateLabelArea, LabelText());
    }

    private void Update()
    {
        countTime += Time.deltaTime;
        frameCount += 1.0f;
        if (countTime < 1.0f)
            return;
        shownRate = frameCount;
        frameCount = 0.0f;
        countTime = 0.0f;
    }
}
