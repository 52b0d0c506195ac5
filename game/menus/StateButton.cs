using FenraEngine;

// A 3D button with three alternative looks: state 1, 2 or 3 shows the renderer of that visual alone, 0 none.
public class StateButton : Button3D
{
    public Component[] stateVisuals = new Component[3];

    public void SetState(int state)
    {
        if (stateVisuals == null)
            return;
        for (int i = 0; i < stateVisuals.Length && i < 3; i++)
        {
            Component visual = stateVisuals[i];
            Renderer shown = visual != null ? visual.renderer : null;
            if (shown != null)
                shown.enabled = state == i + 1;
        }
    }
}
