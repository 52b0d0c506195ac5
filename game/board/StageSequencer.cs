using System.Collections.Generic;
using FenraEngine;

// Plays a multi-stage level: the stages below it, numbered 0, 1, 2 by their names, one after another, each laid out
// in the frame after the one before is done. After the last the level clock gets its final time limit and the goal,
// hidden until then, opens. A stage whose name is no number is reported and left out; a gap in the numbers stalls the
// sequence there. One sequencer a level: the sequence is class-level.
public class StageSequencer : MonoBehaviour
{
    public Goal goal;
    public List<Stage> stages = new List<Stage>();
    public int finalMinutes = 0;
    public int finalSeconds = 15;
    public int lastStage;
    public bool finished;

    public static int currentStage;
    public static bool stagePending;
    /// The frame in which a stage was last done: the next is laid out from the frame after it, whichever of the
    /// sequencer and the stage updates first.
    public static int completedFrame = -1;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Collect();
        lastStage = 0;
        foreach (Stage stage in stages)
        {
            if (stage.Number() > lastStage)
                lastStage = stage.Number();
        }
        stagePending = true;
        currentStage = 0;
        completedFrame = -1;
        Goal.SetActive(goal, false);
    }

    /// The numbered stages below the sequencer now; those destroyed since the last look have dropped out.
    private void Collect()
    {
        stages.Clear();
        foreach (Component found in GetComponentsInChildren(typeof(Stage)))
        {
            Stage stage = (Stage)found;
            if (stage.HasNumber())
                stages.Add(stage);
        }
    }

    private void Update()
    {
        if (!stagePending || Time.frameCount == completedFrame)
            return;
        Collect();
        if (currentStage > lastStage)
        {
            Finish();
            return;
        }
        bool laid = false;
        foreach (Stage stage in stages)
        {
            if (stage.Number() == currentStage)
            {
                stage.Activate();
                laid = true;
            }
        }
        if (laid)
            stagePending = false;
    }

    public void Finish()
    {
        if (finished)
            return;
        ClockDisplay.SetMinutes(finalMinutes);
        ClockDisplay.SetSeconds(finalSeconds);
        finished = true;
        if (goal != null)
            goal.Open();
    }
}
