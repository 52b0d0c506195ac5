using FenraEngine;

// A tutorial level's guide: its steps shown one at a time, in order, each once the one before is done.
public class TutorialSequence : MonoBehaviour
{
    public TutorialStep[] steps = new TutorialStep[0];
    public int stepIndex = 0;
    public bool finished;
    public bool started;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Update()
    {
        if (steps == null || steps.Length == 0 || stepIndex >= steps.Length)
            return;
        if (!started)
        {
            Show(stepIndex);
            started = true;
        }
        TutorialStep step = steps[stepIndex];
        if (finished || step == null || !step.IsCompleted())
            return;
        step.SetActive(false);
        if (stepIndex + 1 >= steps.Length)
        {
            finished = true;
            return;
        }
        stepIndex += 1;
        Show(stepIndex);
    }

    private void Show(int index)
    {
        if (steps[index] != null)
            steps[index].SetActive(true);
    }
}
